#include "installer/StoredPin.h"

#include "installer/qorfunction.h"
#include "winapp/errors.h"
#include "winapp/text.h"
#include "winapp/textconv.h"

#include <windows.h>

#include <bcrypt.h>

#include <cstring>

namespace {

constexpr uint8_t kMagic[8] = {'P', 'B', 'K', 'D', 'F', '2', 0, 1};
constexpr size_t kSaltBytes = 16, kHashBytes = 32;
constexpr size_t kHashedSize = sizeof kMagic + 4 + kSaltBytes + kHashBytes;

[[noreturn]] void Fail(const char* what, NTSTATUS status) {
    throw winapp::Error(winapp::Format("%s (status 0x%08lX)", what, static_cast<unsigned long>(status)));
}

class HmacSha256 {
public:
    HmacSha256() {
        const NTSTATUS status =
            BCryptOpenAlgorithmProvider(&alg_, BCRYPT_SHA256_ALGORITHM, nullptr, BCRYPT_ALG_HANDLE_HMAC_FLAG);
        if (!BCRYPT_SUCCESS(status)) Fail("Cannot use the system's SHA-256", status);
    }
    ~HmacSha256() { BCryptCloseAlgorithmProvider(alg_, 0); }
    HmacSha256(const HmacSha256&) = delete;
    HmacSha256& operator=(const HmacSha256&) = delete;
    BCRYPT_ALG_HANDLE get() const { return alg_; }

private:
    BCRYPT_ALG_HANDLE alg_ = nullptr;
};

std::vector<uint8_t> Derive(const std::wstring& pin, const std::vector<uint8_t>& salt, uint32_t iterations) {
    std::string utf8 = winapp::WideToUtf8(pin);
    std::vector<uint8_t> out(kHashBytes);
    HmacSha256 hmac;
    const NTSTATUS status = BCryptDeriveKeyPBKDF2(hmac.get(), reinterpret_cast<PUCHAR>(utf8.data()), ULONG(utf8.size()),
                                                  const_cast<PUCHAR>(salt.data()), ULONG(salt.size()), iterations,
                                                  out.data(), ULONG(out.size()), 0);
    winapp::Wipe(utf8);
    if (!BCRYPT_SUCCESS(status)) Fail("Cannot hash the password", status);
    return out;
}

uint32_t ReadUint32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

}  // namespace

StoredPin StoredPin::FromResource(const std::vector<uint8_t>& bytes) {
    StoredPin pin;
    if (bytes.size() >= sizeof kMagic && std::memcmp(bytes.data(), kMagic, sizeof kMagic) == 0) {
        const uint8_t* at = bytes.data() + sizeof kMagic;
        pin.iterations_ = bytes.size() == kHashedSize ? ReadUint32(at) : 0;
        if (pin.iterations_ == 0 || pin.iterations_ > kMaxIterations)
            throw winapp::EReadError("Resource SWFPIN is damaged");
        pin.salt_.assign(at + 4, at + 4 + kSaltBytes);
        pin.hash_.assign(at + 4 + kSaltBytes, bytes.data() + bytes.size());
        return pin;
    }
    // The older form: whole UTF-16 code units (an odd last byte is ignored), substituted.
    std::wstring units(bytes.size() / 2, L'\0');
    for (size_t i = 0; i < units.size(); ++i) units[i] = wchar_t(bytes[2 * i] | bytes[2 * i + 1] << 8);
    pin.legacy_ = ScramblePin(units);
    winapp::Wipe(units);
    return pin;
}

StoredPin StoredPin::Hash(const std::wstring& pin) {
    StoredPin stored;
    if (pin.empty()) return stored;
    stored.salt_.resize(kSaltBytes);
    const NTSTATUS status =
        BCryptGenRandom(nullptr, stored.salt_.data(), ULONG(kSaltBytes), BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    if (!BCRYPT_SUCCESS(status)) Fail("Cannot make a random salt", status);
    stored.iterations_ = kIterations;
    stored.hash_ = Derive(pin, stored.salt_, stored.iterations_);
    return stored;
}

StoredPin::~StoredPin() { winapp::Wipe(legacy_); }

bool StoredPin::Matches(const std::wstring& typed) const {
    if (!legacy_.empty()) return typed == legacy_;
    if (hash_.empty()) return false;
    const std::vector<uint8_t> candidate = Derive(typed, salt_, iterations_);
    // Every byte is compared, so that the time taken does not tell how many were right.
    uint8_t difference = 0;
    for (size_t i = 0; i < kHashBytes; ++i) difference |= uint8_t(candidate[i] ^ hash_[i]);
    return difference == 0;
}

std::vector<uint8_t> StoredPin::Bytes() const {
    std::vector<uint8_t> out;
    if (hash_.empty()) return out;
    out.assign(kMagic, kMagic + sizeof kMagic);
    for (int shift = 0; shift < 32; shift += 8) out.push_back(uint8_t(iterations_ >> shift));
    out.insert(out.end(), salt_.begin(), salt_.end());
    out.insert(out.end(), hash_.begin(), hash_.end());
    return out;
}
