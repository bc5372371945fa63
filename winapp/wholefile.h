// Reading a whole file into memory at once, for the tools and the control that load movies.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace winapp {

enum class FileRead { kRead, kTooLarge, kFailed };

// The whole file into bytes; kFailed with the system's error code in error. A file larger
// than limit is refused before anything is allocated for it.
FileRead ReadWholeFile(const std::wstring& path, uint64_t limit, std::vector<uint8_t>& bytes, DWORD& error);

}  // namespace winapp
