#include "ExtractUtils.h"

#include "UserPasswordFrm.h"
#include "errors.h"
#include "qorfunction.h"
#include "streams.h"
#include "text.h"
#include "textconv.h"

#include <windows.h>

namespace {

constexpr size_t kTitleBytes = 512;

HMODULE OwnModule() { return GetModuleHandleA(nullptr); }

// Whether a file name names something other than a file in the folder it is put into.
bool LeavesFolder(const std::wstring& name) {
    if (name.find_first_of(L"\\/:") != std::wstring::npos) return true;
    return name == L"..";
}

} // namespace

std::wstring ReadTitle() {
    wchar_t buffer[kTitleBytes / 2] = {};
    {
        winapp::ResourceStream title(OwnModule(), "TITLE");
        title.Read(buffer, kTitleBytes);
    }
    size_t length = 0;
    while (length < kTitleBytes / 2 && buffer[length] != 0) ++length;
    return std::wstring(buffer, length);
}

void ExtractScreenSaver(const std::string& path) {
    winapp::ResourceStream screenSaver(OwnModule(), "SCR");
    winapp::FileStream file(path, winapp::FileStream::Create);
    file.WriteBuffer(screenSaver.Data(), size_t(screenSaver.Size()));
}

std::string InstalledFilePath(const std::wstring& title) {
    const std::string path = winapp::WideToAnsi(winapp::AnsiToWide(GetWindowsDir()) + title + L".SCR");
    // The name is checked as the file system will read it: a character that the code page
    // lacks may turn into a separator on the way (a full-width backslash into "\").
    if (LeavesFolder(title) || LeavesFolder(winapp::AnsiToWide(winapp::WideToAnsi(title))))
        throw winapp::EFCreateError(winapp::format("Cannot create file \"%s\". %s", path.c_str(),
                                                   winapp::systemErrorText(ERROR_INVALID_NAME).c_str()));
    return path;
}

// ---- language table and fonts --------------------------------------------------------------

std::unique_ptr<TValueStringList> LanguageTable;

std::string PinModifySuccessText = "Password modified successfully!";
std::string PinModifyFailText = "Password modify failed!";
std::string InstallTitleText = "Install screen saver";
std::string AskInstallText = "Install screen saver \"%s\"?";

void LoadLanguageTable() {
    if (LanguageTable) return;
    std::unique_ptr<winapp::ResourceStream> stream;
    try {
        stream = std::make_unique<winapp::ResourceStream>(GetModuleHandleA(nullptr), "MULTILANG");
    } catch (const winapp::Error&) {
        return; // no table: the English texts stay
    }
    LanguageTable = std::make_unique<TValueStringList>();
    LanguageTable->LoadFromStream(*stream);
    LanguageTable->Sort();
}

std::string LangText(const std::string& key) { return LanguageTable ? LanguageTable->ValueOf(key) : std::string(); }

std::string GetLanguageName() { return LanguageTable ? LanguageTable->ValueOf("LangId") : "English"; }

void LoadInstallerTexts() {
    if (!LanguageTable) return;
    PinModifySuccessText = LangText("RUI_Player_PinModifySuccess");
    PinModifyFailText = LangText("RUI_Player_PinModifyFail");
    InstallTitleText = LangText("RUI_SS_Install");
    AskInstallText = LangText("RUI_SS_AskInstall");
}

void LocalizePasswordForm(TUserPasswordForm& form, winapp::Control&) {
    ApplyLanguageFonts(form);
    if (!LanguageTable) return;
    ModifyPinText = LangText("CUI_Player_ModifyPin");
    OldPinText = LangText("CUI_Player_OldPin");
    ReturnText = LangText("CUI_Player_Return");
    EnterPinText = LangText("CUI_Player_EnterPin");
    InvalidPinText = LangText("CUI_Player_InvalidPin");
    form.SetCaption(LangText("CUI_Player_PinCaption"));
    form.lblOld.SetCaption(EnterPinText);
    form.Label2.SetCaption(LangText("CUI_Player_NewPin"));
    form.btnModify.SetCaption(ModifyPinText);
    form.Button2.SetCaption(LangText("CUI_TBaseUI3Form_btnOkMe"));
    form.Button1.SetCaption(LangText("CUI_TBaseUI3Form_btnCancelMe"));
}

void ApplyLanguageFonts(winapp::Control& target) {
    auto* form = dynamic_cast<winapp::Form*>(&target);
    if (!form) return;
    const std::string name = "Tahoma";
    BYTE charset = DEFAULT_CHARSET;
    switch (GetSystemDefaultLangID()) {
    case 0x0409: // English (United States): the designed font stays
        return;
    case 0x0411: // Japanese
        charset = SHIFTJIS_CHARSET;
        break;
    case 0x0412: // Korean
        charset = HANGEUL_CHARSET;
        break;
    case 0x0419: // Russian
        charset = RUSSIAN_CHARSET;
        break;
    case 0x0804: // Chinese (PRC): only a table that names itself Chinese switches the font
        if (!winapp::SameText(GetLanguageName(), "Chinese")) return;
        charset = DEFAULT_CHARSET;
        break;
    default:
        break;
    }
    form->SetFontName(name);
    form->SetFontCharset(charset);
    // Controls with a font of their own do not follow the form's; they get the same.
    const size_t count = form->Components().size();
    for (size_t i = 0; i < count; ++i) {
        winapp::Control& control = *form->Components()[i];
        if (control.ParentFont) continue;
        control.SetFontName(name);
        control.SetFontCharset(charset);
    }
}
