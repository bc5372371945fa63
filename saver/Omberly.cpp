// The screensaver program: the host runs the mode of the command line with the movie's
// callbacks and a tick every 50 ms.
#include "FlashSS.h"
#include "errorreport.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    return winapp::RunGuarded([] {
        RunScreenSaver(FlashOnCreate, FlashOnTimer, FlashOnDestroy, FlashOnConfigure, 50);
        return 0;
    });
}
