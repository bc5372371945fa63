// The version fields of a build: what Explorer shows in the file's properties (product,
// version, author, copyright, description), and the description that the screensaver
// settings list for a screensaver.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace saverpack {

struct VersionFields {
    std::wstring product, version, author, copyright, description;  // empty: the program's own
    bool Empty() const {
        return product.empty() && version.empty() && author.empty() && copyright.empty() && description.empty();
    }
};

// The program's version resource (RT_VERSION 1) with the given fields in place of its own;
// PackError for a version that is not one to four numbers of 0 to 65535 between dots.
std::vector<uint8_t> VersionResource(const std::wstring& program, const VersionFields& fields);

// The string table block that holds string 1, the description a screensaver list shows.
std::vector<uint8_t> DescriptionStringBlock(const std::wstring& description);

}  // namespace saverpack
