/*
 * Keeps one map from key to UTF-8 text, filled from the running program's resources and read by
 * lookups. LoadTexts lists the languages present, lets TableLanguageFor pick one, adds that table
 * and then the English one beneath it. Text only reads the map, so until LoadTexts has run it
 * gives back the keys themselves.
 */
#include "maker/makertexts.h"

#include "winapp/textconv.h"

#include <algorithm>
#include <map>
#include <vector>

namespace maker {

namespace {

constexpr wchar_t kTexts[] = L"MAKERTEXTS";
const LANGID kEnglish = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);

std::map<std::string, std::string>& Table() {
    static std::map<std::string, std::string> table;
    return table;
}

BOOL CALLBACK AddLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR found) {
    reinterpret_cast<std::vector<LANGID>*>(found)->push_back(language);
    return TRUE;
}

// The lines of the table in that language, added where the key has no text yet.
void AddTable(LANGID language) {
    const HMODULE self = GetModuleHandleW(nullptr);
    HRSRC info = FindResourceExW(self, MAKEINTRESOURCEW(10), kTexts, language);
    const HGLOBAL loaded = info ? LoadResource(self, info) : nullptr;
    const auto* data = static_cast<const wchar_t*>(loaded ? LockResource(loaded) : nullptr);
    if (!data) return;
    // The length comes from the resource's size in bytes, not from a terminating null: 10 bytes
    // make 5 characters.
    std::wstring text(data, SizeofResource(self, info) / sizeof(wchar_t));
    // A byte order mark left in place would become part of the first key.
    if (!text.empty() && text[0] == 0xFEFF) text.erase(0, 1);
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos) end = text.size();
        std::wstring line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == L'\r') line.pop_back();
        const size_t eq = line.find(L'=');
        // The first equals sign splits the line, so "A=b=c" gives key "A" and value "b=c".
        if (line.empty() || line[0] == L'#' || eq == std::wstring::npos) continue;
        // emplace keeps a text that is already there, so the table added first wins, as does the
        // first of two equal keys.
        Table().emplace(winapp::WideToUtf8(line.substr(0, eq)), winapp::WideToUtf8(line.substr(eq + 1)));
    }
}

}  // namespace

LANGID TableLanguageFor(LANGID user, const std::vector<LANGID>& tables) {
    if (std::find(tables.begin(), tables.end(), user) != tables.end()) return user;
    // An Austrian user gets a table for Germany this way; of several that match, the first listed
    // is taken.
    for (const LANGID table : tables)
        if (PRIMARYLANGID(table) == PRIMARYLANGID(user) && PRIMARYLANGID(user) != LANG_CHINESE) return table;
    // Singapore writes the simplified script of the mainland.
    const LANGID mainland = MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED);
    if (user == MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SINGAPORE) &&
        std::find(tables.begin(), tables.end(), mainland) != tables.end())
        return mainland;
    return kEnglish;
}

void LoadTexts() {
    std::vector<LANGID> languages;
    EnumResourceLanguagesW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(10), kTexts, AddLanguage,
                           reinterpret_cast<LONG_PTR>(&languages));
    // Without this a second call would keep the old language, as AddTable replaces nothing.
    Table().clear();
    AddTable(TableLanguageFor(GetUserDefaultUILanguage(), languages));
    AddTable(kEnglish);
}

std::string Text(const std::string& key) {
    const auto found = Table().find(key);
    return found == Table().end() ? key : found->second;
}

}  // namespace maker
