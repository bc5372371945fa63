#include "installer/ExtractUtils.h"

#include "installer/qorfunction.h"
#include "installer/UserPasswordFrm.h"
#include "resources/payload.h"
#include "winapp/errors.h"
#include "winapp/streams.h"
#include "winapp/text.h"
#include "winapp/textconv.h"

#include <windows.h>

namespace {

constexpr size_t kTitleBytes = 512;

HMODULE OwnModule() { return GetModuleHandleA(nullptr); }

// The names Windows gives its devices in every folder: a file name whose part before the
// first dot is one of them, blanks and dots after it aside, opens the device.
bool IsDeviceName(const std::wstring& title) {
    std::wstring base = title.substr(0, title.find(L'.'));
    base.erase(base.find_last_not_of(L' ') + 1);
    static const wchar_t* const kDevices[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
    for (const wchar_t* device : kDevices)
        if (winapp::SameText(base, device)) return true;
    // COM1 to COM9 and LPT1 to LPT9, and with the superscript digits 1 to 3 that Windows
    // takes for them too.
    if (base.size() != 4) return false;
    const std::wstring port = base.substr(0, 3);
    const wchar_t digit = base[3];
    return (winapp::SameText(port, L"COM") || winapp::SameText(port, L"LPT")) &&
           ((digit >= L'1' && digit <= L'9') || digit == L'\u00B9' || digit == L'\u00B2' || digit == L'\u00B3');
}

}  // namespace

std::wstring ReadTitle() {
    wchar_t buffer[kTitleBytes / 2] = {};
    {
        winapp::ResourceStream title(OwnModule(), payload::kTitle);
        title.Read(buffer, kTitleBytes);
    }
    size_t length = 0;
    while (length < kTitleBytes / 2 && buffer[length] != 0) ++length;
    return std::wstring(buffer, length);
}

void ExtractScreenSaver(const std::wstring& path) {
    winapp::ResourceStream screenSaver(OwnModule(), payload::kSaver);
    try {
        winapp::FileStream file(path, winapp::FileStream::Create);
        file.WriteBuffer(screenSaver.Data(), size_t(screenSaver.Size()));
    } catch (const winapp::EWriteError&) {
        // A screensaver cut short must not stay where the Display control panel finds it.
        DeleteFileW(path.c_str());
        throw;
    }
}

std::string TitleFileNameProblem(const std::wstring& title) {
    for (wchar_t c : title) {
        if (c < 32) return "it holds a control character, which a file name cannot take";
        if (std::wstring(L"<>:\"/\\|?*").find(c) != std::wstring::npos)
            return winapp::Format("it holds the character %c, which a file name cannot take", char(c));
    }
    if (IsDeviceName(title)) return "it is the name of a device (such as NUL, CON, AUX, PRN, COM1 or LPT1)";
    return {};
}

std::wstring InstalledFilePath(const std::wstring& title) {
    const std::wstring path = GetWindowsDir() + title + L".SCR";
    if (!TitleFileNameProblem(title).empty())
        throw winapp::EFCreateError(winapp::Format("Cannot create file \"%s\". %s", winapp::WideToAnsi(path).c_str(),
                                                   winapp::SystemErrorText(ERROR_INVALID_NAME).c_str()));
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
        stream = std::make_unique<winapp::ResourceStream>(GetModuleHandleA(nullptr), payload::kLanguageTable);
    } catch (const winapp::Error&) {
        return;  // no table: the English texts stay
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
    case 0x0409:  // English (United States): the designed font stays
        return;
    case 0x0411:  // Japanese
        charset = SHIFTJIS_CHARSET;
        break;
    case 0x0412:  // Korean
        charset = HANGEUL_CHARSET;
        break;
    case 0x0419:  // Russian
        charset = RUSSIAN_CHARSET;
        break;
    case 0x0804:  // Chinese (PRC): only a table that names itself Chinese switches the font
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
