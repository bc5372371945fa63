// The screensaver program: the application object with its hidden window is made first, as
// every program of ours starts; then the host runs the mode of the command line with the
// movie's callbacks and a tick every 50 ms.
#include "saver/FlashSS.h"
#include "winapp/application.h"
#include "winapp/dllsearch.h"
#include "winapp/errorreport.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    winapp::LoadDllsFromSystemFolderOnly();
    const int code = winapp::RunGuarded([] {
        winapp::Application::Instance();
        RunScreenSaver(FlashOnCreate, FlashOnTimer, FlashOnDestroy, FlashOnConfigure, 50);
        return 0;
    });
    // A movie's player thread that did not answer its stop request may still run: the system
    // ends every other thread before anything of the program is torn down, whereas returning
    // would run the program's own clean-up beside it.
    ExitProcess(UINT(code));
}
