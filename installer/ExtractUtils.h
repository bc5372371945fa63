// The installer's payload: the screensaver's title (resource TITLE) and the screensaver
// program itself (resource SCR), both raw-data resources of the running program, and the
// file that the installation writes; the language table with the installer's texts and the
// password dialog's texts and fonts.
#pragma once

#include "installer/qorClasses.h"

#include <memory>
#include <string>

namespace winapp {
class Control;
}
class TUserPasswordForm;

// The title: TITLE's UTF-16 code units up to the first zero unit, at most 256 of them.
// Raises EResNotFound "Resource TITLE not found" when the resource is missing.
std::wstring ReadTitle();

// Writes SCR byte for byte to the file at path (created or emptied, no sharing).
// Raises EResNotFound when SCR is missing and EReadError when its size reaches past the
// program (no file is touched then), EFCreateError "Cannot create file \"%s\". %s" when
// the file cannot be made, and EWriteError "Stream write error" when it takes fewer bytes;
// the half-written file is removed then.
void ExtractScreenSaver(const std::wstring& path);

// Why a title cannot name the installed file: a character that a file name cannot take
// (which may also lead out of the Windows directory) or a device's name (NUL, CON, COM1
// and the like, in any case, also with blanks, dots or an extension after it), which would
// send the screensaver to the device. Empty when the title can name a file. saverpack asks
// the same when it packs, so that no build carries a title its installer refuses.
std::string TitleFileNameProblem(const std::wstring& title);

// The installed file of a title: the Windows directory, the title and ".SCR". A title with
// a problem above raises EFCreateError "Cannot create file \"%s\". %s" with that path.
std::wstring InstalledFilePath(const std::wstring& title);

// ---- language table and fonts --------------------------------------------------------------

// The table from the resource "MULTILANG", sorted by name; null when the build has none.
extern std::unique_ptr<TValueStringList> LanguageTable;

// The installer's texts, English until LoadInstallerTexts replaces them from the table.
extern std::string PinModifySuccessText;  // "RUI_Player_PinModifySuccess"
extern std::string PinModifyFailText;     // "RUI_Player_PinModifyFail"
extern std::string InstallTitleText;      // "RUI_SS_Install": the application's title
extern std::string AskInstallText;        // "RUI_SS_AskInstall": the question, "%s" the title

// Loads the table once per process; no resource means no table, without a message.
void LoadLanguageTable();
// The table's text for a key, ignoring case; empty without a table or without the key.
std::string LangText(const std::string& key);
// The table's "LangId"; "English" without a table.
std::string GetLanguageName();
// With a table, every installer text becomes the table's, empty for a missing key.
void LoadInstallerTexts();
// The password dialog's create hook: fonts always, texts and captions with a table.
void LocalizePasswordForm(TUserPasswordForm& form, winapp::Control& sender);
// Switches a form to "Tahoma" with a character set chosen by the system's default language.
void ApplyLanguageFonts(winapp::Control& target);
