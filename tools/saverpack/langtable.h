// The keys of the installer's language table, and the check of a table against them.
#pragma once

#include <string>
#include <vector>

namespace saverpack {

struct LanguageKey {
    const char* key;
    const char* english;  // the installer's own text, without a table
    const char* shown;    // where the installer shows the text
};

// Every key the installer asks for, in the order of the English template.
const std::vector<LanguageKey>& LanguageKeys();

struct KeyCheck {
    std::vector<std::string> missing;  // keys the installer asks for and the table lacks
    // Keys of the table that the installer never asks for, each with the known key nearest
    // to it (empty when none is near).
    std::vector<std::pair<std::string, std::string>> unknown;
};

// Compares the keys of a table with the installer's, without regard to the case of ASCII
// letters, as the installer looks them up.
KeyCheck CheckLanguageKeys(const std::vector<std::string>& keys);

// The edit distance between two keys, letters compared without regard to case.
size_t KeyDistance(const std::string& a, const std::string& b);

}  // namespace saverpack
