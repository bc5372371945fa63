/*
 * Reads the password resources out of a loaded module and rewrites the password in a program file
 * on disk. ReadStoredPin hands the password out as it is stored, while WriteStoredPin takes it
 * plain and scrambles it itself. Both waits on a busy file run through RetryWithin.
 */
#include "installer/PasswordUtils.h"

#include "installer/qorfunction.h"
#include "resources/payload.h"
#include "winapp/errors.h"
#include "winapp/handles.h"
#include "winapp/programresources.h"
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

std::wstring ReadStoredPin(HMODULE module) {
    try {
        winapp::ResourceStream resource(module, payload::kPassword);
        std::wstring pin(size_t(resource.Size() / 2), L'\0');
        resource.Read(pin.data(), pin.size() * 2);
        return pin;
    } catch (const winapp::EResNotFound&) {
        return {};
    }
}

bool ReadModifyAllowed(HMODULE module) { return winapp::ResourceFlag(module, payload::kPasswordChangeAllowed); }

int WriteStoredPin(const std::wstring& path, const std::wstring& pin) {
    // The installer that started the change may still be running, and its program file cannot be
    // opened for writing until it has ended.
    if (!RetryWithin([&] { return CanOpenReadWrite(path); }, kWriteAccessLimitMs, WaitLimit::MoreThan)) return 0;
    std::wstring stored = ScramblePin(pin);
    if (stored.empty())
        return winapp::RemoveProgramResource(path, MAKEINTRESOURCEW(10) /* RT_RCDATA */, payload::kPassword, kNeutral)
                   ? 1
                   : 0;

    const auto* bytes = reinterpret_cast<const uint8_t*>(stored.data());
    const winapp::ProgramResource resource{MAKEINTRESOURCEW(10) /* RT_RCDATA */, payload::kPassword, kNeutral,
                                           std::vector<uint8_t>(bytes, bytes + stored.size() * 2)};
    return winapp::UpdateProgramResources(path, {resource}) ? 1 : 0;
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
