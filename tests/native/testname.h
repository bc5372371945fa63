// Names of parameterised cases, made from their descriptions, so that each case keeps its
// name from build to build.
#pragma once

#include <cctype>
#include <string>

namespace fixtures {

// The text with every character that a test name cannot hold turned into '_'.
inline std::string testNameOf(std::string text) {
    for (char& c : text)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
    return text;
}

}  // namespace fixtures
