// The stored password of an installer file: its two resources, SWFPIN (StoredPin.h says what
// it holds) and SWFMODIFYPIN (one byte, nonzero when the password may be changed), and the
// waits on files that a password change needs.
#pragma once

#include "installer/StoredPin.h"

#include <windows.h>

#include <functional>
#include <string>

// SWFPIN of the module; no password when there is none. A damaged resource (its size reaching
// past the module, or a hash out of range) raises EReadError: a damaged build must not lose
// its password.
StoredPin ReadStoredPin(HMODULE module);
// Whether SWFMODIFYPIN's first byte is nonzero; false when it is missing or empty. A damaged
// resource raises EReadError.
bool ReadModifyAllowed(HMODULE module);

// Stores the hash of the password in the installer file at path as SWFPIN (language neutral),
// or removes SWFPIN when the password is empty; every other resource stays as it is. Waits
// for write access first, for a little over 3 seconds. The new file is made beside the old
// one, checked (it loads as a program and its SWFPIN matches the password) and moved over
// it in one step: on any failure the file stays byte for byte as it was. 1 when the file was
// rewritten, else 0.
int WriteStoredPin(const std::wstring& path, const std::wstring& pin);

// Whether the existing file can be opened now for reading and writing with no sharing.
bool CanOpenReadWrite(const std::wstring& path);

// Deletes a file, trying for 5 seconds while it is in use; a file that stays in use is left.
// Returns at once when there is no file at path (a folder is no file).
void DeleteFileWait(const std::wstring& path);

// The rhythm of both waits: the first try at once, then one try every 200 ms, until a try
// succeeds or the time is up. Elapsed time is the unsigned 32-bit difference of two tick
// counts, so a wrap of the counter does not stretch the wait. The clock is a parameter so
// that the rhythm can be checked without waiting.
struct WaitClock {
    std::function<DWORD()> ticks;
    std::function<void(DWORD)> sleep;
};
const WaitClock& SystemClock();
enum class WaitLimit {
    MoreThan,  // give up once more than the limit has passed
    AtLeast,   // give up once the limit or more has passed
};
bool RetryWithin(const std::function<bool()>& attempt, DWORD limitMs, WaitLimit rule,
                 const WaitClock& clock = SystemClock());
