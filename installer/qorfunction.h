// General helpers of the installer: its message box, string and path helpers, the two
// process starters, and the password's scrambling. Texts are 8-bit strings in the ANSI code
// page; paths are UTF-16, so that folders the code page cannot name work too. The helpers
// keep no state.
#pragma once

#include <windows.h>

#include <string>

// The flags of an AppMessageBox. Each code picks one group: buttons 1 OK, 2 OK and Cancel,
// 3 Yes and No, 4 Yes, No and Cancel; icon 1 information, 2 question, 3 error, 4 warning;
// default button 1 to 4. Any other code counts as 1. MB_TOPMOST is always added.
UINT AppMessageBoxFlags(int buttons, int icon, int defaultButton);

// A message box with those flags, owned by the application window and captioned with the
// application's title. Returns the chosen button's id, or 0 when no box could be shown.
int AppMessageBox(const std::string& text, int buttons, int icon, int defaultButton);

// The path with one backslash at its end; an empty path stays empty. Only the last code
// unit counts, also when it is the second byte of a double-byte character.
std::string AddTrailingBackslash(const std::string& path);
std::wstring AddTrailingBackslash(const std::wstring& path);
// Removes the last count characters when 1 <= count <= the text's length; else nothing.
void DropLastChars(std::string& text, int count);

// The system's temporary directory as it gives it (normally with a trailing backslash),
// however long it is.
std::wstring GetTempDir();
// The Windows directory with a trailing backslash; empty when the system gives none.
std::wstring GetWindowsDir();
// The short (8.3) form of an existing path, however long; empty when there is none.
std::wstring GetShortPath(const std::wstring& path);
// A new GUID in its registry form, "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
std::string NewGuidString();
// The temporary directory, a new GUID and the extension (with its dot), joined.
std::wstring MakeTempFileName(const std::wstring& extension);

// Opens a file through the shell (verb "open", no owner) and does not wait for it; false
// when the shell could not start it.
bool ShellOpen(const std::wstring& file, const std::wstring& parameters, int showCommand);
// Hands a screensaver file to the Display control panel's installation, hidden, through
// "rundll32.exe desk.cpl,InstallScreenSaver" and the file's quoted short path; no wait.
// The program started is the rundll32.exe of the system folder, by its full path: an
// elevated installer must never run one that lies in its own or the current folder.
void InstallScreenSaverFile(const std::wstring& path);

// Turns a plain password into its stored form and back: the same routine serves both ways.
// Each code unit below 128 is put through a fixed byte substitution that is its own
// inverse; every other code unit stays as it is.
std::wstring ScramblePin(const std::wstring& text);
