#include "resourcepack.h"

#include "handles.h"
#include "payload.h"
#include "programresources.h"

#include <windows.h>

namespace saverpack {

namespace {

std::string reason() {
    char* buffer = nullptr;
    FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, GetLastError(), 0, reinterpret_cast<LPSTR>(&buffer), 0, nullptr);
    std::string text = buffer ? buffer : "unknown error";
    LocalFree(buffer);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return text;
}

// The temporary file beside the output, removed unless it was renamed into place.
class TemporaryOutput {
public:
    explicit TemporaryOutput(const std::wstring& output) : output_(output), path_(output + L".saverpack-tmp") {}
    ~TemporaryOutput() {
        if (!kept_) DeleteFileW(path_.c_str());
    }
    TemporaryOutput(const TemporaryOutput&) = delete;
    TemporaryOutput& operator=(const TemporaryOutput&) = delete;
    const std::wstring& path() const { return path_; }
    void RenameToOutput() {
        if (!MoveFileExW(path_.c_str(), output_.c_str(), MOVEFILE_REPLACE_EXISTING))
            throw PackError("cannot write " + Utf8(output_) + ": " + reason());
        kept_ = true;
    }

private:
    std::wstring output_, path_;
    bool kept_ = false;
};

BOOL CALLBACK checkName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR found) {
    if (!IS_INTRESOURCE(name) && IsPayloadName(name)) {
        *reinterpret_cast<std::wstring*>(found) = name;
        return FALSE;
    }
    return TRUE;
}

void checkSourceIsPlain(const std::wstring& source) {
    HMODULE module = LoadLibraryExW(source.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!module) throw PackError(Utf8(source) + " is not a Windows program: " + reason());
    std::wstring found;
    EnumResourceNamesW(module, MAKEINTRESOURCEW(10), checkName, reinterpret_cast<LONG_PTR>(&found));
    FreeLibrary(module);
    if (!found.empty())
        throw PackError(Utf8(source) + " already carries the resource " + Utf8(found) +
                        "; start from the plain program");
}

} // namespace

void CheckIsPackedSaver(const std::wstring& path) {
    HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!module) throw PackError(Utf8(path) + " is not a screensaver made by \"saverpack saver\": not a Windows program");
    const bool hasMovie = FindResourceW(module, payload::kMovie, MAKEINTRESOURCEW(10)) != nullptr;
    FreeLibrary(module);
    if (!hasMovie)
        throw PackError(Utf8(path) + " is not a screensaver made by \"saverpack saver\": it carries no movie");
}

bool IsPayloadName(const std::wstring& name) {
    for (const wchar_t* payload : payload::kAll)
        if (name == payload) return true;
    return false;
}

std::vector<uint8_t> ReadWholeFile(const std::wstring& path) {
    const winapp::FileHandle file(
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file) throw PackError("cannot read " + Utf8(path) + ": " + reason());
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size) || size.QuadPart > 0x7FFFFFFF)
        throw PackError("cannot read " + Utf8(path) + ": the file is too large");
    std::vector<uint8_t> bytes(size_t(size.QuadPart));
    DWORD got = 0;
    if (!bytes.empty() && (!ReadFile(file.get(), bytes.data(), DWORD(bytes.size()), &got, nullptr) || got != bytes.size()))
        throw PackError("cannot read " + Utf8(path) + ": " + reason());
    return bytes;
}

void WriteProgramWithResources(const std::wstring& source, const std::wstring& output,
                               const std::vector<Resource>& resources) {
    checkSourceIsPlain(source);
    TemporaryOutput temporary(output);
    if (!CopyFileW(source.c_str(), temporary.path().c_str(), FALSE))
        throw PackError("cannot write " + Utf8(temporary.path()) + ": " + reason());

    std::vector<winapp::ProgramResource> added;
    for (const Resource& r : resources)
        added.push_back({MAKEINTRESOURCEW(10) /* RT_RCDATA */, r.name.c_str(), MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL),
                         r.bytes});
    if (!winapp::UpdateProgramResources(temporary.path(), added))
        throw PackError("cannot write the resources of " + Utf8(temporary.path()) + ": " + reason());
    temporary.RenameToOutput();
}

void WriteWholeFile(const std::wstring& path, const std::vector<uint8_t>& bytes) {
    TemporaryOutput temporary(path);
    {
        const winapp::FileHandle file(CreateFileW(temporary.path().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                                  FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) throw PackError("cannot write " + Utf8(path) + ": " + reason());
        DWORD written = 0;
        if (!bytes.empty() &&
            (!WriteFile(file.get(), bytes.data(), DWORD(bytes.size()), &written, nullptr) || written != bytes.size()))
            throw PackError("cannot write " + Utf8(path) + ": " + reason());
    }
    temporary.RenameToOutput();
}

std::string Utf8(const std::wstring& text) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

} // namespace saverpack
