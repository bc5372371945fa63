#include "installer/PasswordUtils.h"

#include "resources/payload.h"
#include "winapp/errors.h"
#include "winapp/handles.h"
#include "winapp/programresources.h"
#include "winapp/replacementfile.h"
#include "winapp/streams.h"

namespace {

constexpr DWORD kWriteAccessLimitMs = 3000;
constexpr DWORD kDeleteLimitMs = 5000;
constexpr DWORD kPauseMs = 200;
constexpr WORD kNeutral = MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL);

}  // namespace

const WaitClock& SystemClock() {
    static const WaitClock clock{[] { return GetTickCount(); }, [](DWORD ms) { Sleep(ms); }};
    return clock;
}

// The limit is tested only after a failed attempt, so even a limit of 0 gives one try. If attempts
// take no time and sleeps are exact, MoreThan with 3000 ms still tries at 3000 and last at 3200,
// 17 tries; AtLeast with 5000 ms tries last at 5000, 26 tries.
bool RetryWithin(const std::function<bool()>& attempt, DWORD limitMs, WaitLimit rule, const WaitClock& clock) {
    const DWORD start = clock.ticks();
    for (;;) {
        if (attempt()) return true;
        const DWORD elapsed = clock.ticks() - start;
        if (rule == WaitLimit::MoreThan ? elapsed > limitMs : elapsed >= limitMs) return false;
        clock.sleep(kPauseMs);
    }
}

StoredPin ReadStoredPin(HMODULE module) {
    std::vector<uint8_t> bytes;
    try {
        winapp::ResourceStream resource(module, payload::kPassword);
        bytes.resize(size_t(resource.Size()));
        resource.Read(bytes.data(), bytes.size());
    } catch (const winapp::EResNotFound&) {
        return {};
    }
    StoredPin pin = StoredPin::FromResource(bytes);
    SecureZeroMemory(bytes.data(), bytes.size());
    return pin;
}

bool ReadModifyAllowed(HMODULE module) { return winapp::ResourceFlag(module, payload::kPasswordChangeAllowed); }

int WriteStoredPin(const std::wstring& path, const std::wstring& pin) {
    // A read-only file is refused at once: waiting cannot make it writable.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY)) return 0;
    if (!RetryWithin([&] { return CanOpenReadWrite(path); }, kWriteAccessLimitMs, WaitLimit::MoreThan)) return 0;
    winapp::ReplacementFile file(path);
    if (!file.CopyTarget()) return 0;
    const StoredPin stored = StoredPin::Hash(pin);
    const bool written =
        stored.Present()
            ? winapp::UpdateProgramResources(
                  file.Path(), {{MAKEINTRESOURCEW(10) /* RT_RCDATA */, payload::kPassword, kNeutral, stored.Bytes()}})
            : winapp::RemoveProgramResource(file.Path(), MAKEINTRESOURCEW(10), payload::kPassword, kNeutral);
    if (!written) return 0;
    {
        const winapp::Module image = winapp::LoadResourceImage(file.Path());
        if (!image) return 0;
        try {
            const StoredPin check = ReadStoredPin(image.get());
            if (pin.empty() ? check.Present() : !check.Matches(pin)) return 0;
        } catch (const winapp::Error&) {
            return 0;  // a resource table the update damaged
        }
    }
    return file.Commit() ? 1 : 0;
}

bool CanOpenReadWrite(const std::wstring& path) {
    // The temporary handle closes at the end of this statement, so the probe itself does not block
    // the update that follows.
    return bool(winapp::FileHandle(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                               FILE_ATTRIBUTE_NORMAL, nullptr)));
}

void DeleteFileWait(const std::wstring& path) {
    // Checked first because DeleteFileW would fail on a missing file at each try and use up the
    // whole wait.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return;
    RetryWithin([&] { return DeleteFileW(path.c_str()) != FALSE; }, kDeleteLimitMs, WaitLimit::AtLeast);
}
