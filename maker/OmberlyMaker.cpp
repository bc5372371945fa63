// OmberlyMaker: the window in which an author makes a screensaver and its installer from a
// movie. Every choice is an option of saverpack, which it runs for each step.
#include "maker/MakerForm.h"
#include "maker/makertexts.h"
#include "winapp/dllsearch.h"
#include "winapp/errorreport.h"

#include <ole2.h>
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    winapp::LoadDllsFromSystemFolderOnly();
    if (FAILED(OleInitialize(nullptr))) return 1;
    const int code = winapp::RunGuarded([] {
        maker::LoadTexts();
        const auto form = winapp::Form::Create<TMakerForm>();
        form->ShowModal(nullptr);
        return 0;
    });
    OleUninitialize();
    return code;
}
