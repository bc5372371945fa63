// Creates the installer's password dialog as the installer does (language table, create
// hook) without showing it, and prints the font of the form and of every component:
//   name face height charset parentfont
// Packed with saverpack like the installer and run with a chosen system language.
#include "ExtractUtils.h"
#include "UserPasswordFrm.h"

#include <cstdio>

int main() {
    PasswordFormCreateHook = LocalizePasswordForm;
    LoadLanguageTable();
    const auto form = winapp::Form::Create<TUserPasswordForm>();
    std::printf("%s %s %d %d %d\n", form->Name().c_str(), form->Font().Name.c_str(), form->Font().Height,
                form->Font().Charset, 0);
    for (const auto& c : form->Components())
        std::printf("%s %s %d %d %d\n", c->Name().c_str(), c->Font().Name.c_str(), c->Font().Height, c->Font().Charset,
                    c->ParentFont ? 1 : 0);
    return 0;
}
