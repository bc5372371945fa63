/*
 * Converts between UTF-16 and a code page by asking the system for the length first and then
 * filling a string of that size. The plain conversions accept substitutes for characters the code
 * page lacks. The exact ones refuse them, using the system's own report where the code page allows
 * it and a conversion back in every case that gets that far.
 */
#include "winapp/textconv.h"

#include <windows.h>

namespace winapp {

namespace {

std::wstring CodePageToWide(UINT codePage, const std::string& text) {
    // The system call treats a length of 0 as an error, so empty text is answered here.
    if (text.empty()) return {};
    const int n = MultiByteToWideChar(codePage, 0, text.data(), int(text.size()), nullptr, 0);
    // A failed measurement gives an empty string, not an error.
    std::wstring out(size_t(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(codePage, 0, text.data(), int(text.size()), out.data(), n);
    return out;
}

std::string WideToCodePage(UINT codePage, const std::wstring& text) {
    if (text.empty()) return {};
    const int n = WideCharToMultiByte(codePage, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(codePage, 0, text.data(), int(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

}  // namespace

std::wstring AnsiToWide(const std::string& text) { return CodePageToWide(CP_ACP, text); }
std::string WideToAnsi(const std::wstring& text) { return WideToCodePage(CP_ACP, text); }
std::wstring Utf8ToWide(const std::string& text) { return CodePageToWide(CP_UTF8, text); }
std::string WideToUtf8(const std::wstring& text) { return WideToCodePage(CP_UTF8, text); }

bool WideToCodePageExact(unsigned codePage, const std::wstring& text, std::string& out) {
    out.clear();
    if (text.empty()) return true;
    // These code pages take neither WC_NO_BEST_FIT_CHARS nor a used-default pointer: the
    // conversion fails outright when it is given them.
    const bool takesNoFlags = codePage == CP_UTF7 || codePage == CP_UTF8 || codePage == 42 ||
                              (codePage >= 50220 && codePage <= 50229) || (codePage >= 57002 && codePage <= 57011);
    // With its flag, UTF-8 fails on an unpaired surrogate instead of writing a replacement
    // character.
    const DWORD flags = codePage == CP_UTF8 ? WC_ERR_INVALID_CHARS : takesNoFlags ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    BOOL* used = takesNoFlags ? nullptr : &usedDefault;
    const int n = WideCharToMultiByte(codePage, flags, text.data(), int(text.size()), nullptr, 0, nullptr, used);
    // Without a pointer usedDefault stays FALSE, so for those code pages a lost character shows up
    // only in the comparison at the end.
    if (n <= 0 || usedDefault) return false;
    out.assign(size_t(n), '\0');
    if (WideCharToMultiByte(codePage, flags, text.data(), int(text.size()), out.data(), n, nullptr, used) != n ||
        usedDefault)
        return false;
    // What comes back must be the text itself.
    const int back = MultiByteToWideChar(codePage, 0, out.data(), n, nullptr, 0);
    std::wstring again(size_t(back > 0 ? back : 0), L'\0');
    if (back > 0) MultiByteToWideChar(codePage, 0, out.data(), n, again.data(), back);
    return again == text;
}

// GetACP gives the real code page number; CP_ACP would not match the tests for UTF-8 and the
// others above.
bool WideToAnsiExact(const std::wstring& text, std::string& out) { return WideToCodePageExact(GetACP(), text, out); }

}  // namespace winapp
