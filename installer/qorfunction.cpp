#include "installer/qorfunction.h"

#include "winapp/application.h"
#include "winapp/errors.h"
#include "winapp/handles.h"
#include "winapp/systemtext.h"
#include "winapp/textconv.h"

#include <objbase.h>
#include <shellapi.h>

namespace {

// Any involution of the byte values below 128 would do; XOR with a constant below 128 is
// one, and it keeps printable passwords from standing in the file as typed.
constexpr wchar_t kScrambleMask = 0x35;

// The flag of code 1 to 4 from the table; any other code counts as 1.
UINT PickFlag(int code, const UINT (&flags)[4]) { return code >= 1 && code <= 4 ? flags[code - 1] : flags[0]; }

template <class Text>
Text WithTrailingBackslash(Text path) {
    // The test for empty comes first because back() must not be called on an empty string.
    if (!path.empty() && path.back() != '\\') path += '\\';
    return path;
}

}  // namespace

std::string AddTrailingBackslash(const std::string& path) { return WithTrailingBackslash(path); }
std::wstring AddTrailingBackslash(const std::wstring& path) { return WithTrailingBackslash(path); }

UINT AppMessageBoxFlags(int buttons, int icon, int defaultButton) {
    // The codes are not the flag values: button code 3 is MB_YESNO (4), 4 is MB_YESNOCANCEL (3).
    static const UINT kButtons[4] = {MB_OK, MB_OKCANCEL, MB_YESNO, MB_YESNOCANCEL};
    static const UINT kIcons[4] = {MB_ICONINFORMATION, MB_ICONQUESTION, MB_ICONERROR, MB_ICONWARNING};
    static const UINT kDefaults[4] = {MB_DEFBUTTON1, MB_DEFBUTTON2, MB_DEFBUTTON3, MB_DEFBUTTON4};
    // The groups use separate bits, so adding works like combining them: codes 3, 1, 1 give 0x4 +
    // 0x40 + 0 + 0x40000 = 0x40044.
    return PickFlag(buttons, kButtons) + PickFlag(icon, kIcons) + PickFlag(defaultButton, kDefaults) + MB_TOPMOST;
}

int AppMessageBox(const std::string& text, int buttons, int icon, int defaultButton) {
    auto& application = winapp::Application::Instance();
    return application.ShowMessageBox(text, application.Title(), AppMessageBoxFlags(buttons, icon, defaultButton));
}

void DropLastChars(std::string& text, int count) {
    // The length test keeps the subtraction from wrapping: movie.scr with 4 keeps 9 - 4 = 5
    // characters, while a count of 10 changes nothing.
    if (count >= 1 && size_t(count) <= text.size()) text.erase(text.size() - size_t(count));
}

std::wstring GetTempDir() { return winapp::TemporaryFolder(); }

std::wstring GetWindowsDir() {
    return AddTrailingBackslash(
        winapp::SystemText([](wchar_t* buffer, DWORD size) { return DWORD(GetWindowsDirectoryW(buffer, size)); }));
}

std::wstring GetShortPath(const std::wstring& path) {
    return winapp::SystemText(
        [&](wchar_t* buffer, DWORD size) { return GetShortPathNameW(path.c_str(), buffer, size); });
}

std::string NewGuidString() {
    GUID guid{};  // stays all zero when no GUID can be made
    CoCreateGuid(&guid);
    // StringFromCLSID allocates the text and leaves freeing it to the caller, so a holder receives
    // it.
    winapp::CoTaskMemory<wchar_t> text;
    const HRESULT hr = StringFromCLSID(guid, text.put());
    if (FAILED(hr)) throw winapp::EOleError(winapp::SystemErrorText(DWORD(hr)), hr);
    return winapp::WideToAnsi(text.get());
}

std::wstring MakeTempFileName(const std::wstring& extension) {
    return GetTempDir() + winapp::AnsiToWide(NewGuidString()) + extension;
}

bool ShellOpen(const std::wstring& file, const std::wstring& parameters, int showCommand) {
    const std::wstring quoted = L"\"" + file + L"\"";
    // Values above 32 mean success; the cast is the documented way to read them.
    return reinterpret_cast<INT_PTR>(
               ShellExecuteW(nullptr, L"open", quoted.c_str(), parameters.c_str(), nullptr, showCommand)) > 32;
}

void InstallScreenSaverFile(const std::wstring& path) {
    const std::wstring program = winapp::SystemFolder() + L"\\rundll32.exe";
    // CreateProcessW may write into its command line, so this has to be a modifiable string and
    // not a literal.
    std::wstring commandLine = L"rundll32.exe desk.cpl,InstallScreenSaver \"" + GetShortPath(path) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // Without this flag the system ignores wShowWindow, and the program would not start hidden.
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return;
    const winapp::ProcessHandles started(process);  // nobody waits for it
}

std::wstring ScramblePin(const std::wstring& text) {
    std::wstring result = text;
    // The letter A, 0x41, becomes 0x74, and a second pass turns 0x74 back into 0x41. The mask is
    // below 128, so changed units stay below 128 and the second pass finds the same ones. An empty
    // text stays empty, which RunNormalMode takes as no password.
    for (auto& unit : result)
        if (unit < 128) unit = wchar_t(unit ^ kScrambleMask);
    return result;
}
