#include "installer/UserPasswordFrm.h"

#include "installer/ExtractUtils.h"
#include "installer/PinChange.h"
#include "installer/qorfunction.h"
#include "winapp/application.h"
#include "winapp/text.h"
#include "winapp/textconv.h"

std::string ModifyPinText = "Modify password";
std::string OldPinText = "Old password:";
std::string ReturnText = "Return";
std::string EnterPinText = "Enter password:";
std::string InvalidPinText = "Invalid password!";

TPasswordFormCreateHook PasswordFormCreateHook = nullptr;

TUserPasswordForm::TUserPasswordForm()
    : Form("TUSERPASSWORDFORM", {{"FormCreate", [this](winapp::Control& s) { FormCreate(s); }},
                                 {"Button2Click", [this](winapp::Control& s) { Button2Click(s); }},
                                 {"btnModifyClick", [this](winapp::Control& s) { btnModifyClick(s); }}}) {}

TUserPasswordForm::~TUserPasswordForm() = default;

void TUserPasswordForm::FormCreate(winapp::Control& sender) {
    if (PasswordFormCreateHook) PasswordFormCreateHook(*this, sender);
}

void TUserPasswordForm::btnModifyClick(winapp::Control&) {
    if (pnlNewPin.Visible()) {
        pnlNewPin.SetVisible(false);
        btnModify.SetCaption(ModifyPinText);
        lblOld.SetCaption(EnterPinText);
    } else {
        pnlNewPin.SetVisible(true);
        btnModify.SetCaption(ReturnText);
        lblOld.SetCaption(OldPinText);
    }
}

void TUserPasswordForm::Button2Click(winapp::Control&) {
    std::string typed = edtPin.Text();
    std::wstring entered = winapp::AnsiToWide(typed);
    winapp::Wipe(typed);
    if (!FPin || !FPin->Matches(entered)) {
        winapp::Wipe(entered);
        AppMessageBox(InvalidPinText, 1, 4, 1);
        // As the system's own password boxes do: the wrong entry is selected, so that the
        // next try replaces it instead of adding to it.
        SendMessageA(edtPin.Handle(), EM_SETSEL, 0, -1);
        SetFocus(edtPin.Handle());
        return;
    }
    if (pnlNewPin.Visible()) {
        std::string typedNew = edtNew.Text();
        std::wstring newPin = winapp::AnsiToWide(typedNew);
        winapp::Wipe(typedNew);
        const bool started = StartPinChange(entered, newPin);
        winapp::Wipe(newPin);
        winapp::Wipe(entered);
        // A change that cannot even start (no temporary folder, no room for the copy) is
        // reported here; a started one reports when the installer starts again.
        if (!started) AppMessageBox(PinModifyFailText, 1, 1, 1);
        // This process ends: the modal loop takes the quit message as a cancel.
        PostQuitMessage(0);
        return;
    }
    winapp::Wipe(entered);
    SetModalResult(winapp::mrOk);
}

bool AskPassword(const StoredPin& pin, bool allowModify) {
    const auto form = winapp::Form::Create<TUserPasswordForm>();
    form->SetPin(pin);
    form->btnModify.SetVisible(allowModify);
    return form->ShowModal(winapp::Application::Instance().Handle()) == winapp::mrOk;
}
