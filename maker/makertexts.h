// The texts of the maker's window: a table of each language the program speaks among its
// resources (MAKERTEXTS, UTF-16 lines KEY=VALUE, one resource language each, made from
// resources/maker-lang), of which it shows the one of the user's interface language and the
// English one elsewhere.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace maker {

// The language of the table to show for a user of that interface language, among those the
// program has: the same language and country, else the same language (Chinese only of the
// same script), else English.
LANGID TableLanguageFor(LANGID user, const std::vector<LANGID>& tables);

// Reads the table of the user's interface language (GetUserDefaultUILanguage).
void LoadTexts();
// The text of that key as UTF-8: the table's, else the English one; the key itself when the
// program lacks both (a build without its tables).
std::string Text(const std::string& key);

}  // namespace maker
