// Tarvel, the installer: each start runs one mode, chosen from the command line, and ends.
//   (anything else)                 the user's start: password, question, installation
//   ModifyPin "installer"           the temporary copy of a password change
//   ModifiedPin "copy" 1|0          the installer started again after a password change
#include "installer/ExtractUtils.h"
#include "installer/PasswordUtils.h"
#include "installer/PinChange.h"
#include "installer/qorfunction.h"
#include "installer/UserPasswordFrm.h"
#include "winapp/application.h"
#include "winapp/commandline.h"
#include "winapp/dllsearch.h"
#include "winapp/errorreport.h"
#include "winapp/text.h"
#include "winapp/textconv.h"

#include <windows.h>

namespace {

std::wstring ScreenSaverTitle;
std::wstring TargetPath;

void RunNormalMode() {
    LoadLanguageTable();
    LoadInstallerTexts();
    winapp::Application::Instance().SetTitle(InstallTitleText);

    const HMODULE self = GetModuleHandleA(nullptr);
    const StoredPin stored = ReadStoredPin(self);
    const bool allowModify = ReadModifyAllowed(self);
    if (stored.Present() && !AskPassword(stored, allowModify)) return;

    ScreenSaverTitle = ReadTitle();
    const std::string question = winapp::FormatOneString(AskInstallText, winapp::WideToAnsi(ScreenSaverTitle));
    if (AppMessageBox(question, 3, 1, 1) != IDYES) return;
    TargetPath = InstalledFilePath(ScreenSaverTitle);
    ExtractScreenSaver(TargetPath);
    InstallScreenSaverFile(TargetPath);
}

int Run() {
    PasswordFormCreateHook = LocalizePasswordForm;
    // Paths in the arguments may hold characters that the ANSI code page lacks.
    const std::vector<std::wstring> args = winapp::CommandLineArguments(GetCommandLineW());
    if (args.size() == 2 && winapp::SameText(args[0], L"ModifyPin")) {
        RunModifyPinMode(args[1]);
    } else if (args.size() == 3 && winapp::SameText(args[0], L"ModifiedPin")) {
        LoadLanguageTable();
        LoadInstallerTexts();
        winapp::Application::Instance().SetTitle(InstallTitleText);
        RunModifiedPinMode(args[1], args[2]);
    } else {
        RunNormalMode();
    }
    return 0;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    winapp::LoadDllsFromSystemFolderOnly();
    return winapp::RunGuarded(Run);
}
