// The password dialog: asks for the installer's password and, when the build allows it,
// starts a change of the password.
#pragma once

#include "installer/StoredPin.h"
#include "winapp/forms.h"

#include <string>

// The dialog's texts, English until the language table replaces them at dialog creation.
extern std::string ModifyPinText;   // btnModify while the new-password panel is hidden
extern std::string OldPinText;      // lblOld while the new-password panel is shown
extern std::string ReturnText;      // btnModify while the new-password panel is shown
extern std::string EnterPinText;    // lblOld while the new-password panel is hidden
extern std::string InvalidPinText;  // the message for a wrong password

class TUserPasswordForm;

// Called with the form and the sender when a password dialog is created; null at start.
using TPasswordFormCreateHook = void (*)(TUserPasswordForm& form, winapp::Control& sender);
extern TPasswordFormCreateHook PasswordFormCreateHook;

class TUserPasswordForm : public winapp::Form {
public:
    // Loads the stored layout TUSERPASSWORDFORM; use Form::Create, which runs FormCreate.
    TUserPasswordForm();
    ~TUserPasswordForm() override;

    winapp::Panel& Panel1 = Find<winapp::Panel>("Panel1");
    winapp::Label& lblOld = Find<winapp::Label>("lblOld");
    winapp::Edit& edtPin = Find<winapp::Edit>("edtPin");
    winapp::Panel& pnlNewPin = Find<winapp::Panel>("pnlNewPin");
    winapp::Label& Label2 = Find<winapp::Label>("Label2");
    winapp::Edit& edtNew = Find<winapp::Edit>("edtNew");
    winapp::Panel& Panel3 = Find<winapp::Panel>("Panel3");
    winapp::Button& Button1 = Find<winapp::Button>("Button1");
    winapp::Button& Button2 = Find<winapp::Button>("Button2");
    winapp::Button& btnModify = Find<winapp::Button>("btnModify");

    void SetPin(const StoredPin& pin) { FPin = &pin; }

private:
    void FormCreate(winapp::Control& sender);
    void Button2Click(winapp::Control& sender);
    void btnModifyClick(winapp::Control& sender);

    const StoredPin* FPin = nullptr;  // the stored password the typed one is checked against
};

// Runs the dialog for the stored password pin; allowModify offers btnModify. True when the
// right password was entered and OK pressed.
bool AskPassword(const StoredPin& pin, bool allowModify);
