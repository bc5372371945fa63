/*
 * Holds the table of known keys and compares a translator's keys with it in both directions. Known
 * keys that the given list lacks are reported as missing; given keys that match none are reported
 * as unknown, with a suggestion when a known key is close enough. Equality and edit distance both
 * fold case through Folded, so a difference in case alone neither makes a key unknown nor adds to
 * its distance.
 */
#include "saverpack/langtable.h"

#include <algorithm>
#include <cctype>

namespace saverpack {

namespace {

// tolower is defined only for unsigned char values and EOF, so a negative char, as from a UTF-8
// byte, has to be converted first.
char Folded(char c) { return char(std::tolower(static_cast<unsigned char>(c))); }

bool SameKey(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Folded(x) == Folded(y); });
}

}  // namespace

const std::vector<LanguageKey>& LanguageKeys() {
    static const std::vector<LanguageKey> keys{
        {"LangId", "English",
         "not shown: the table's language, in English (on Chinese systems the value "
         "Chinese keeps the password window's Tahoma font)"},
        {"CUI_Player_PinCaption", "Enter password", "title bar of the password window"},
        {"CUI_Player_EnterPin", "Enter password:", "label above the password field"},
        {"CUI_Player_OldPin", "Old password:", "label above the password field while the new-password field is shown"},
        {"CUI_Player_NewPin", "New password:", "label above the new-password field"},
        {"CUI_Player_ModifyPin", "Modify password", "button of the password window that shows the new-password field"},
        {"CUI_Player_Return", "Return", "the same button while the new-password field is shown: hides it again"},
        {"CUI_TBaseUI3Form_btnOkMe", "OK", "OK button of the password window"},
        {"CUI_TBaseUI3Form_btnCancelMe", "Cancel", "Cancel button of the password window"},
        {"CUI_Player_InvalidPin", "Invalid password!", "message box after a wrong password"},
        {"RUI_Player_PinModifySuccess", "Password modified successfully!",
         "message box after the password was changed or removed"},
        {"RUI_Player_PinModifyFail", "Password modify failed!", "message box after a password change failed"},
        {"RUI_SS_Install", "Install screen saver", "title bar of every message box of the installer"},
        {"RUI_SS_AskInstall", "Install screen saver \"%s\"?",
         "the install question (its Yes and No buttons are the system's); %s is the title, %% a percent sign"},
    };
    return keys;
}

// Levenshtein distance with a single row in place of the full matrix: after step i, row[j] is the
// cost of turning the first i letters of a into the first j of b. For OK against K the row goes 0
// 1, then 1 1, then 2 1, and the answer is 1.
size_t KeyDistance(const std::string& a, const std::string& b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            // The old row[j] is saved before it is overwritten, since the next column needs it as
            // its diagonal.
            const size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (Folded(a[i - 1]) == Folded(b[j - 1]) ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

KeyCheck CheckLanguageKeys(const std::vector<std::string>& keys) {
    KeyCheck check;
    for (const LanguageKey& known : LanguageKeys())
        if (std::none_of(keys.begin(), keys.end(), [&](const std::string& k) { return SameKey(k, known.key); }))
            check.missing.push_back(known.key);
    for (const std::string& key : keys) {
        if (std::any_of(LanguageKeys().begin(), LanguageKeys().end(),
                        [&](const LanguageKey& known) { return SameKey(key, known.key); }))
            continue;
        // A key is near when a third of it or less is typed differently.
        std::string nearest;
        // One more than the largest distance accepted, as the test below is strict: a key of 7
        // letters starts at 3, so at most 2 edits count as near. On a tie the earlier key of the
        // table stays.
        size_t best = key.size() / 3 + 1;
        for (const LanguageKey& known : LanguageKeys()) {
            const size_t d = KeyDistance(key, known.key);
            if (d < best) {
                best = d;
                nearest = known.key;
            }
        }
        check.unknown.emplace_back(key, nearest);
    }
    return check;
}

}  // namespace saverpack
