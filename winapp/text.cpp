/*
 * Compares, wipes, splits and formats strings, with no state kept between calls. Both SameText
 * overloads go through one template, so narrow and wide text follow the same rule, whatever the
 * locale.
 */
#include "winapp/text.h"

#include "winapp/errors.h"

#include <windows.h>

namespace winapp {

namespace {

template <class Text>
bool SameAsciiText(const Text& a, const Text& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto x = a[i], y = b[i];
        // Only A to Z is folded; other characters, accented letters included, must match exactly.
        if (x >= 'A' && x <= 'Z') x = decltype(x)(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = decltype(y)(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

}  // namespace

bool SameText(const std::string& a, const std::string& b) { return SameAsciiText(a, b); }
bool SameText(const std::wstring& a, const std::wstring& b) { return SameAsciiText(a, b); }

void Wipe(std::string& text) {
    // The compiler may not drop SecureZeroMemory as it may a plain memset. It must run before
    // clear, which sets the size to 0.
    SecureZeroMemory(text.data(), text.size());
    text.clear();
}

void Wipe(std::wstring& text) {
    SecureZeroMemory(text.data(), text.size() * sizeof(wchar_t));
    text.clear();
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    // "a\r\n\nb\n" gives "a", "" and "b"; after the last break start equals the size and the loop
    // ends. An empty text gives no lines.
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

}  // namespace winapp

namespace winapp {

std::string FormatOneString(const std::string& pattern, const std::string& argument) {
    std::string text;
    bool used = false;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') {
            text += pattern[i];
            continue;
        }
        // A "%" at the very end yields a null character here and so reaches the throw.
        const char directive = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
        if (directive == '%') {
            text += '%';
        } else if (directive == 's' && !used) {
            // The argument is appended without being scanned, so a "%" inside it stays as it is.
            text += argument;
            used = true;
        } else {
            throw EConvertError("Format '" + pattern + "' invalid or incompatible with argument");
        }
        ++i;
    }
    return text;
}

}  // namespace winapp
