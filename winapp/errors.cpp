/*
 * Formats message texts, fetches the system's wording for error codes and converts text to
 * integers. StrToInt reports bad input by throwing EConvertError with a text built by Format, so a
 * failed conversion reaches the caller as an exception and not as a value.
 */
#include "winapp/errors.h"

#include "winapp/handles.h"

#include <windows.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace winapp {

std::string Format(const char* pattern, ...) {
    va_list args;
    va_start(args, pattern);
    va_list again;
    // The measuring pass uses up args, so the writing pass needs a copy of its own.
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, pattern, args);
    va_end(args);
    std::string text(length > 0 ? size_t(length) : 0, '\0');
    // The extra byte lets vsnprintf put its terminating null on the one that the string already
    // keeps.
    if (length > 0) std::vsnprintf(text.data(), text.size() + 1, pattern, again);
    va_end(again);
    return text;
}

std::string SystemErrorText(unsigned long code) {
    LocalMemory<char> buffer;
    const DWORD n =
        FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<LPSTR>(buffer.put()), 0, nullptr);
    std::string text(buffer ? buffer.get() : "", n);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return text;
}

int StrToInt(const std::string& text) {
    // Decimal with an optional sign and leading blanks, as users write window handles;
    // also "$" or "0x" hexadecimal, which the platform's conversion has always taken.
    const char* p = text.c_str();
    while (*p == ' ') ++p;
    bool negative = false;
    if (*p == '-' || *p == '+') negative = *p++ == '-';
    int base = 10;
    if (*p == '$') {
        base = 16;
        ++p;
    } else if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        base = 16;
        p += 2;
    }
    const char* digits = p;
    long long value = 0;
    bool ok = *digits != '\0';
    for (; *p; ++p) {
        int d;
        if (*p >= '0' && *p <= '9') d = *p - '0';
        else if (base == 16 && *p >= 'a' && *p <= 'f') d = *p - 'a' + 10;
        else if (base == 16 && *p >= 'A' && *p <= 'F') d = *p - 'A' + 10;
        else {
            ok = false;
            break;
        }
        value = value * base + d;
        // Stopping here keeps value far below the limit of long long, however many digits follow.
        if (value > 0xFFFFFFFFLL) {
            ok = false;
            break;
        }
    }
    if (ok) {
        if (negative) value = -value;
        // The sign is already applied, so -2147483648 passes and 2147483648 does not. Hexadecimal
        // skips this test, and $FFFFFFFF comes out as -1.
        if (base == 10 && (value < INT32_MIN || value > INT32_MAX)) ok = false;
    }
    if (!ok) throw EConvertError(Format("'%s' is not a valid integer value", text.c_str()));
    return int(uint32_t(value));
}

}  // namespace winapp
