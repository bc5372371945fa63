/*
 * Opens the file, checks its size against the limit, and only then allocates and reads it in one
 * call.
 */
#include "winapp/wholefile.h"

#include "winapp/handles.h"

namespace winapp {

FileRead ReadWholeFile(const std::wstring& path, uint64_t limit, std::vector<uint8_t>& bytes, DWORD& error) {
    const FileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size{};
    if (!file || !GetFileSizeEx(file.get(), &size)) {
        error = GetLastError();
        return FileRead::kFailed;
    }
    if (uint64_t(size.QuadPart) > limit) return FileRead::kTooLarge;
    bytes.resize(size_t(size.QuadPart));
    DWORD read = 0;
    // An empty file skips the read and counts as success.
    if (!bytes.empty() &&
        (!ReadFile(file.get(), bytes.data(), DWORD(bytes.size()), &read, nullptr) || read != bytes.size())) {
        // A short read can succeed without setting an error code, so ERROR_READ_FAULT stands in
        // for 0. bytes keeps its new size after this failure.
        error = GetLastError() ? GetLastError() : ERROR_READ_FAULT;
        return FileRead::kFailed;
    }
    return FileRead::kRead;
}

}  // namespace winapp
