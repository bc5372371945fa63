// Creates the installer's password dialog as the installer does (language table, create
// hook) and prints the font of the form and of every component:
//   name face height charset parentfont
// then shows it and prints the font that each real window answers WM_GETFONT with:
//   window|name|face|height|charset
// Packed with saverpack like the installer and run with a chosen system language.
#include "installer/ExtractUtils.h"
#include "installer/UserPasswordFrm.h"

#include <cstdio>

namespace {

TUserPasswordForm* shown = nullptr;

void printWindowFont(const std::string& name, HWND window) {
    LOGFONTA font{};
    const auto handle = reinterpret_cast<HFONT>(SendMessageA(window, WM_GETFONT, 0, 0));
    if (!handle || !GetObjectA(handle, sizeof font, &font)) {
        std::printf("window|%s|none|0|0\n", name.c_str());
        return;
    }
    std::printf("window|%s|%s|%ld|%d\n", name.c_str(), font.lfFaceName, font.lfHeight, font.lfCharSet);
}

// Runs inside the dialog's modal loop, once its windows exist.
void CALLBACK PrintWindowFonts(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    printWindowFont(shown->Name(), shown->Handle());
    for (const auto& c : shown->Components()) printWindowFont(c->Name(), c->Handle());
    shown->SetModalResult(winapp::mrCancel);
}

}  // namespace

int main() {
    PasswordFormCreateHook = LocalizePasswordForm;
    LoadLanguageTable();
    const auto form = winapp::Form::Create<TUserPasswordForm>();
    std::printf("%s %s %d %d %d\n", form->Name().c_str(), form->Font().Name.c_str(), form->Font().Height,
                form->Font().Charset, 0);
    for (const auto& c : form->Components())
        std::printf("%s %s %d %d %d\n", c->Name().c_str(), c->Font().Name.c_str(), c->Font().Height, c->Font().Charset,
                    c->ParentFont ? 1 : 0);
    shown = form.get();
    SetTimer(nullptr, 0, 10, PrintWindowFonts);
    form->ShowModal(nullptr);
    return 0;
}
