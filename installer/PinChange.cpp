#include "PinChange.h"

#include "ExtractUtils.h"
#include "PasswordUtils.h"
#include "commandline.h"
#include "errors.h"
#include "handles.h"
#include "qorfunction.h"
#include "text.h"

#include <windows.h>

#include <cstring>

namespace {

constexpr char kRequestMagic[4] = {'T', 'P', 'C', 'R'};
constexpr uint8_t kRequestVersion = 1;
constexpr size_t kHeaderSize = sizeof kRequestMagic + 1;

struct Handle {
    HANDLE h = nullptr;
    Handle() = default;
    explicit Handle(HANDLE handle) : h(handle) {}
    ~Handle() { Close(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    void Close() {
        if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
        h = nullptr;
    }
};

void PutString(std::vector<uint8_t>& out, const std::wstring& text) {
    const uint32_t units = uint32_t(text.size());
    for (int shift = 0; shift < 32; shift += 8) out.push_back(uint8_t(units >> shift));
    for (wchar_t unit : text) {
        out.push_back(uint8_t(unit));
        out.push_back(uint8_t(unit >> 8));
    }
}

bool TakeString(const std::vector<uint8_t>& in, size_t& at, std::wstring& text) {
    if (in.size() - at < 4) return false;
    uint32_t units = 0;
    for (int i = 0; i < 4; ++i) units |= uint32_t(in[at + i]) << (8 * i);
    at += 4;
    if (units > (in.size() - at) / 2) return false;
    text.resize(units);
    for (uint32_t i = 0; i < units; ++i, at += 2) text[i] = wchar_t(in[at] | (in[at + 1] << 8));
    return true;
}

void WipeBytes(std::vector<uint8_t>& bytes) {
    SecureZeroMemory(bytes.data(), bytes.size());
    bytes.clear();
}

// The standard input up to its end, when it is a pipe and holds at most the largest
// request; false when it cannot be read whole.
bool ReadRequestBytes(std::vector<uint8_t>& bytes) {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (!input || input == INVALID_HANDLE_VALUE || GetFileType(input) != FILE_TYPE_PIPE) return false;
    bytes.assign(kMaxChangeRequest + 1, 0);
    size_t got = 0;
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(input, bytes.data() + got, DWORD(bytes.size() - got), &n, nullptr)) {
            if (GetLastError() != ERROR_BROKEN_PIPE) got = bytes.size(); // not read whole
            break;
        }
        if (n == 0) break;
        got += n;
        if (got == bytes.size()) break; // longer than any request
    }
    if (got > kMaxChangeRequest) {
        WipeBytes(bytes);
        return false;
    }
    bytes.resize(got);
    return true;
}

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

} // namespace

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
    if (bytes.size() > kMaxChangeRequest || bytes.size() < kHeaderSize ||
        std::memcmp(bytes.data(), kRequestMagic, sizeof kRequestMagic) != 0 || bytes[4] != kRequestVersion)
        return false;
    size_t at = kHeaderSize;
    return TakeString(bytes, at, request.currentPin) && TakeString(bytes, at, request.newPin) && at == bytes.size();
}

bool IsTemporaryCopyPath(const std::string& path) {
    const size_t slash = path.find_last_of('\\');
    if (slash == std::string::npos) return false;
    const std::string folder = path.substr(0, slash + 1), name = path.substr(slash + 1);
    if (lstrcmpiA(folder.c_str(), GetTempDir().c_str()) != 0) return false;
    // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}.exe
    static const char kShape[] = "{########-####-####-####-############}";
    if (name.size() != sizeof kShape - 1 + 4 || !winapp::SameText(name.substr(sizeof kShape - 1), ".exe"))
        return false;
    for (size_t i = 0; i + 1 < sizeof kShape; ++i)
        if (kShape[i] == '#' ? !IsHex(name[i]) : name[i] != kShape[i]) return false;
    return true;
}

void StartPinChange(const std::wstring& currentPin, const std::wstring& newPin) {
    const std::string copy = MakeTempFileName(".exe");
    const std::string installer = winapp::ProgramPath();
    CopyFileA(installer.c_str(), copy.c_str(), FALSE);

    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    Handle readEnd, writeEnd;
    if (!CreatePipe(&readEnd.h, &writeEnd.h, &inheritable, 0)) return;
    // Only the read end goes to the copy.
    SetHandleInformation(writeEnd.h, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    startup.hStdInput = readEnd.h;
    std::string commandLine = "\"" + copy + "\" " + winapp::format("ModifyPin \"%s\"", installer.c_str());
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(copy.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &process))
        return;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // Without our read end, a write to a copy that has ended fails instead of blocking.
    readEnd.Close();

    ChangeRequest request{currentPin, newPin};
    std::vector<uint8_t> bytes = EncodeChangeRequest(request);
    DWORD written = 0;
    WriteFile(writeEnd.h, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    WipeBytes(bytes);
}

void RunModifyPinMode(const std::string& installerPath) {
    int result = 0;
    std::vector<uint8_t> bytes;
    ChangeRequest request;
    if (ReadRequestBytes(bytes) && DecodeChangeRequest(bytes, request)) {
        bool accepted = false;
        {
            const winapp::Module image = winapp::LoadResourceImage(installerPath);
            if (image) {
                std::wstring stored = ScramblePin(ReadStoredPin(image.get()));
                accepted = ReadModifyAllowed(image.get()) && !stored.empty() && request.currentPin == stored;
                winapp::Wipe(stored);
            }
        }
        if (accepted) result = WriteStoredPin(installerPath, request.newPin);
    }
    WipeBytes(bytes);
    ShellOpen(installerPath, winapp::format("ModifiedPin \"%s\" %d", winapp::ProgramPath().c_str(), result), SW_SHOW);
}

void RunModifiedPinMode(const std::string& copyPath, const std::string& result) {
    if (IsTemporaryCopyPath(copyPath)) DeleteFileWait(copyPath);
    AppMessageBox(result == "1" ? PinModifySuccessText : PinModifyFailText, 1, 1, 1);
}
