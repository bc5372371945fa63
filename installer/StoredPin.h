// The password as an installer file keeps it in its SWFPIN resource. A build stores a salted,
// slow hash, from which a typed password can be checked but the password cannot be read back:
//   "PBKDF2" 00 01 | iterations (32-bit little-endian) | 16 bytes of salt |
//   32 bytes of PBKDF2-HMAC-SHA256 over the password's UTF-8 form
// computed by the system's CNG provider (bcrypt.dll). Installers built before stored the
// password itself, substituted (UTF-16 little-endian code units, see ScramblePin); they still
// open with their password, and a password change stores the hash.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class StoredPin {
public:
    // What a SWFPIN resource holds (empty: no password). A hash whose fields are out of
    // range raises EReadError, as a damaged resource does.
    static StoredPin FromResource(const std::vector<uint8_t>& bytes);
    // The hash of pin with a new random salt; an empty pin gives no password.
    static StoredPin Hash(const std::wstring& pin);
    ~StoredPin();

    bool Present() const { return !hash_.empty() || !legacy_.empty(); }
    // Whether the typed password is the stored one (capitals and blanks count).
    bool Matches(const std::wstring& typed) const;
    // The resource's bytes of a hash (empty for no password; only hashes are ever written).
    std::vector<uint8_t> Bytes() const;

    // Iterations of a new hash: about 100 ms on a current machine. A stored count above the
    // limit is refused, so that a damaged file cannot hold the installer for hours.
    static constexpr uint32_t kIterations = 600000;
    static constexpr uint32_t kMaxIterations = 20000000;

private:
    std::vector<uint8_t> salt_, hash_;
    uint32_t iterations_ = 0;
    std::wstring legacy_;  // an older build's password, in plain text
};
