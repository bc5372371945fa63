// Running the real saverpack.exe of the ship folder from a test.
#pragma once

#include "driver.h"

#include <string>

namespace saverpackrun {

inline std::wstring inQuotes(const std::wstring& s) { return L"\"" + s + L"\""; }

// saverpack with that argument text; its exit code and what it printed.
inline driver::RunResult saverpack(const std::wstring& args) {
    return driver::runCaptured(inQuotes(driver::widen(driver::shipDir() + "saverpack.exe")) + L" " + args, 30000);
}

}  // namespace saverpackrun
