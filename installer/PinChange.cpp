#include "installer/PinChange.h"

#include "installer/ExtractUtils.h"
#include "installer/PasswordUtils.h"
#include "installer/PrivateCopy.h"
#include "installer/qorfunction.h"
#include "winapp/application.h"
#include "winapp/errors.h"
#include "winapp/handles.h"
#include "winapp/systemtext.h"
#include "winapp/text.h"
#include "winapp/textconv.h"

#include <windows.h>

#include <cstring>

namespace {

constexpr char kRequestMagic[4] = {'T', 'P', 'C', 'R'};
constexpr uint8_t kRequestVersion = 1;
constexpr size_t kHeaderSize = sizeof kRequestMagic + 1;

// The text "12" becomes the bytes 02 00 00 00 31 00 32 00: the count is in code units, not bytes.
void PutString(std::vector<uint8_t>& out, const std::wstring& text) {
    const uint32_t units = uint32_t(text.size());
    for (int shift = 0; shift < 32; shift += 8) out.push_back(uint8_t(units >> shift));
    for (wchar_t unit : text) {
        out.push_back(uint8_t(unit));
        out.push_back(uint8_t(unit >> 8));
    }
}

// Reads at the offset and moves it past what was read. The offset must not exceed the size, or the
// subtraction would wrap; both checks keep it so for the next call.
bool TakeString(const std::vector<uint8_t>& in, size_t& at, std::wstring& text) {
    if (in.size() - at < 4) return false;
    uint32_t units = 0;
    for (int i = 0; i < 4; ++i) units |= uint32_t(in[at + i]) << (8 * i);
    at += 4;
    // Halving the rest instead of doubling the count avoids overflow: 0x80000000 units doubled
    // would be 0 in 32 bits and pass. It also bounds the allocation below by the bytes really
    // present.
    if (units > (in.size() - at) / 2) return false;
    text.resize(units);
    for (uint32_t i = 0; i < units; ++i, at += 2) text[i] = wchar_t(in[at] | (in[at + 1] << 8));
    return true;
}

void WipeBytes(std::vector<uint8_t>& bytes) {
    // Must come before clear(), which only sets the size to 0 and leaves the password bytes in
    // memory.
    SecureZeroMemory(bytes.data(), bytes.size());
    bytes.clear();
}

// The standard input up to its end, when it is a pipe and holds at most the largest
// request; false when it cannot be read whole.
bool ReadRequestBytes(std::vector<uint8_t>& bytes) {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (!input || input == INVALID_HANDLE_VALUE || GetFileType(input) != FILE_TYPE_PIPE) return false;
    // One byte more than the limit tells a full request from one too long: 65536 bytes are
    // accepted, while a 65537th fills the buffer and is refused.
    bytes.assign(kMaxChangeRequest + 1, 0);
    size_t got = 0;
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(input, bytes.data() + got, DWORD(bytes.size() - got), &n, nullptr)) {
            // A closed write end is reported as ERROR_BROKEN_PIPE, which is the normal end of the
            // request. Any other error pushes the count over the limit, so the check after the
            // loop wipes and refuses what came.
            if (GetLastError() != ERROR_BROKEN_PIPE) got = bytes.size();  // not read whole
            break;
        }
        if (n == 0) break;
        got += n;
        if (got == bytes.size()) break;  // longer than any request
    }
    if (got > kMaxChangeRequest) {
        WipeBytes(bytes);
        return false;
    }
    bytes.resize(got);
    return true;
}

bool IsHex(wchar_t c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
bool IsGuidText(const std::wstring& text) {
    static const char kShape[] = "{########-####-####-####-############}";
    // The terminating zero is not counted, which leaves 38 characters, braces included.
    if (text.size() != sizeof kShape - 1) return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (kShape[i] == '#' ? !IsHex(text[i]) : text[i] != wchar_t(kShape[i])) return false;
    return true;
}

bool SameTextIgnoringCase(const std::wstring& a, const std::wstring& b) {
    // An ordinal comparison does not depend on the user's locale, as suits file paths.
    return CompareStringOrdinal(a.c_str(), int(a.size()), b.c_str(), int(b.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace

// Runs on each way out of the scope that holds the request, so a request decoded only in part is
// wiped too.
ChangeRequest::~ChangeRequest() {
    winapp::Wipe(currentPin);
    winapp::Wipe(newPin);
}

std::vector<uint8_t> EncodeChangeRequest(const ChangeRequest& request) {
    std::vector<uint8_t> out(kRequestMagic, kRequestMagic + sizeof kRequestMagic);
    out.push_back(kRequestVersion);
    PutString(out, request.currentPin);
    PutString(out, request.newPin);
    return out;
}

bool DecodeChangeRequest(const std::vector<uint8_t>& bytes, ChangeRequest& request) {
    // The size tests come first because the magic and version tests read the first five bytes.
    if (bytes.size() > kMaxChangeRequest || bytes.size() < kHeaderSize ||
        std::memcmp(bytes.data(), kRequestMagic, sizeof kRequestMagic) != 0 || bytes[4] != kRequestVersion)
        return false;
    size_t at = kHeaderSize;
    // The last test refuses trailing bytes. The shortest valid request has 13 bytes: the header of
    // 5 and two zero counts of 4 each.
    return TakeString(bytes, at, request.currentPin) && TakeString(bytes, at, request.newPin) && at == bytes.size();
}

std::wstring NewTemporaryCopyPath() {
    const std::wstring guid = winapp::AnsiToWide(NewGuidString());
    return GetTempDir() + guid + L"\\" + guid + L".exe";
}

// Splits "T\{G}\{G}.exe" into "T\", "{G}" and "{G}.exe". The first part keeps its backslash
// because GetTempDir is joined without a separator in NewTemporaryCopyPath.
bool IsTemporaryCopyPath(const std::wstring& path) {
    const size_t slash = path.find_last_of(L'\\');
    // With a backslash at 0 there is no folder part, and slash - 1 below would wrap.
    if (slash == std::wstring::npos || slash == 0) return false;
    const size_t folderSlash = path.find_last_of(L'\\', slash - 1);
    if (folderSlash == std::wstring::npos) return false;
    const std::wstring temp = path.substr(0, folderSlash + 1);
    const std::wstring folder = path.substr(folderSlash + 1, slash - folderSlash - 1);
    const std::wstring name = path.substr(slash + 1);
    return SameTextIgnoringCase(temp, GetTempDir()) && IsGuidText(folder) &&
           SameTextIgnoringCase(name, folder + L".exe");
}

bool StartPinChange(const std::wstring& currentPin, const std::wstring& newPin) {
    const std::wstring path = NewTemporaryCopyPath();
    const size_t slash = path.find_last_of(L'\\');
    PrivateCopy copy(path.substr(0, slash), path.substr(slash + 1), winapp::ProgramPath());
    if (!copy.ok()) return false;

    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    winapp::KernelHandle readEnd, writeEnd;
    // Only the read end goes to the copy: a copy that inherited the write end would wait
    // for the end of its input for ever.
    if (!CreatePipe(readEnd.put(), writeEnd.put(), &inheritable, 0) ||
        !SetHandleInformation(writeEnd.get(), HANDLE_FLAG_INHERIT, 0)) {
        copy.Discard();
        return false;
    }

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    startup.hStdInput = readEnd.get();
    std::wstring commandLine = L"\"" + copy.path() + L"\" ModifyPin \"" + winapp::ProgramPath() + L"\"";
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(copy.path().c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &process)) {
        copy.Discard();
        return false;
    }
    const winapp::ProcessHandles started(process);  // nobody waits for it
    // Without our read end, a write to a copy that has ended fails instead of blocking.
    readEnd.reset();

    ChangeRequest request{currentPin, newPin};
    std::vector<uint8_t> bytes = EncodeChangeRequest(request);
    DWORD written = 0;
    WriteFile(writeEnd.get(), bytes.data(), DWORD(bytes.size()), &written, nullptr);
    WipeBytes(bytes);
    return true;
}

void RunModifyPinMode(const std::wstring& installerPath) {
    int result = 0;
    std::vector<uint8_t> bytes;
    ChangeRequest request;
    if (ReadRequestBytes(bytes) && DecodeChangeRequest(bytes, request)) {
        bool accepted = false;
        {
            const winapp::Module image = winapp::LoadResourceImage(installerPath);
            if (image) {
                try {
                    const StoredPin stored = ReadStoredPin(image.get());
                    accepted = ReadModifyAllowed(image.get()) && stored.Present() && stored.Matches(request.currentPin);
                } catch (const winapp::Error&) {
                    // A damaged installer file is refused like a wrong request; the outcome is still shown.
                }
            }
        }
        if (accepted) result = WriteStoredPin(installerPath, request.newPin);
    }
    WipeBytes(bytes);
    if (ShellOpen(installerPath, L"ModifiedPin \"" + winapp::ProgramPath() + L"\" " + std::to_wstring(result), SW_SHOW))
        return;
    // Nobody else is left to report or to remove this copy: a running program cannot delete
    // its own file, so the system does it at its next start (the copy runs elevated).
    LoadLanguageTable();
    LoadInstallerTexts();
    winapp::Application::Instance().SetTitle(InstallTitleText);
    AppMessageBox(result == 1 ? PinModifySuccessText : PinModifyFailText, 1, 1, 1);
    const std::wstring self = winapp::ProgramPath();
    MoveFileExW(self.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    MoveFileExW(self.substr(0, self.find_last_of(L'\\')).c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

void RunModifiedPinMode(const std::wstring& copyPath, const std::wstring& result) {
    // The path comes from the command line, so only one of the expected form is deleted; the
    // message appears either way. The copy may still be ending, and the message waits for the
    // removal.
    if (IsTemporaryCopyPath(copyPath)) RemovePrivateCopy(copyPath);
    AppMessageBox(result == L"1" ? PinModifySuccessText : PinModifyFailText, 1, 1, 1);
}
