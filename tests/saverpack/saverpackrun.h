// Running the real saverpack.exe of the ship folder from a test.
#pragma once

#include "driver.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace saverpackrun {

inline std::wstring inQuotes(const std::wstring& s) { return L"\"" + s + L"\""; }

// saverpack with that argument text (and that standard input, if given); its exit code and
// what it printed.
inline driver::RunResult saverpack(const std::wstring& args, const std::optional<std::string>& input = std::nullopt) {
    return driver::runCaptured(inQuotes(driver::widen(driver::shipDir() + "saverpack.exe")) + L" " + args, 30000,
                               input);
}

// What saverpack prints on success: one line that names the file it wrote.
inline bool onlyWrote(const driver::RunResult& r, const std::string& path) {
    return r.output.rfind("saverpack: wrote " + path + " (", 0) == 0 &&
           std::count(r.output.begin(), r.output.end(), '\n') == 1;
}

// The temporary files saverpack left in a folder (given with its trailing backslash).
inline std::vector<std::string> temporaryFiles(const std::string& folder) {
    std::vector<std::string> found;
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA((folder + "spk*.tmp").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return found;
    do found.push_back(entry.cFileName);
    while (FindNextFileA(search, &entry));
    FindClose(search);
    return found;
}

}  // namespace saverpackrun
