// The password change by self-copy. A running program file cannot be rewritten, so the
// installer copies itself to the temporary directory and starts the copy with "ModifyPin";
// the copy rewrites the installer file's password and starts it again with "ModifiedPin",
// and that instance deletes the copy and reports the outcome. Neither password ever stands
// on a command line: they travel through a pipe on the copy's standard input.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The change request on the pipe: "TPCR" and a format version byte, then for the current
// and the new password a 32-bit little-endian count of UTF-16 code units and the units.
struct ChangeRequest {
    std::wstring currentPin;
    std::wstring newPin;
    ~ChangeRequest();
};
constexpr size_t kMaxChangeRequest = 64 * 1024;
std::vector<uint8_t> EncodeChangeRequest(const ChangeRequest& request);
// False unless bytes are exactly one whole request of at most kMaxChangeRequest bytes.
bool DecodeChangeRequest(const std::vector<uint8_t>& bytes, ChangeRequest& request);

// Where the copy goes: a new folder in the temporary directory named by a GUID text, and in
// it the copy named by the same GUID text and ".exe".
std::wstring NewTemporaryCopyPath();
// Whether a path has that form (the temporary directory, "{GUID}\{GUID}.exe" with the same
// GUID text twice), ignoring case.
bool IsTemporaryCopyPath(const std::wstring& path);

// Starts the change from the first instance: copies this program into a private folder,
// starts the copy hidden with "ModifyPin" and hands it the request. False, with no copy left,
// when it could not start; the caller reports that and ends either way.
bool StartPinChange(const std::wstring& currentPin, const std::wstring& newPin);

// The temporary copy: reads the request from the standard input, checks it against the
// installer file, writes the new password and starts the installer file with "ModifiedPin".
// When the installer file cannot be started, the copy reports the outcome itself and has
// its file removed at the next start of the system.
void RunModifyPinMode(const std::wstring& installerPath);

// The restarted instance: deletes the temporary copy and its folder and reports the outcome.
void RunModifiedPinMode(const std::wstring& copyPath, const std::wstring& result);
