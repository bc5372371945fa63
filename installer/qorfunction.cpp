#include "qorfunction.h"

namespace {

// Any involution of the byte values below 128 would do; XOR with a constant below 128 is
// one, and it keeps printable passwords from standing in the file as typed.
constexpr wchar_t kScrambleMask = 0x35;

} // namespace

std::wstring ScramblePin(const std::wstring& text) {
    std::wstring result = text;
    for (auto& unit : result)
        if (unit < 128) unit = wchar_t(unit ^ kScrambleMask);
    return result;
}
