/*
 * Copies a plain program and adds resources to it, and reads and writes whole files for the tool.
 * Both writers work on a temporary file beside the output and rename it into place as their last
 * step, so a failure before that leaves an existing output as it was. Failures are raised as
 * PackError with the path, and unwinding then removes the temporary file. A source that already
 * carries a payload resource is refused before anything is written.
 */
#include "saverpack/resourcepack.h"

#include "resources/payload.h"
#include "winapp/errors.h"
#include "winapp/handles.h"
#include "winapp/programresources.h"
#include "winapp/textconv.h"
#include "winapp/wholefile.h"

#include <windows.h>

namespace saverpack {

namespace {

// Why the last call failed, for the user.
std::string LastErrorReason() {
    const std::string text = winapp::SystemErrorText(GetLastError());
    return text.empty() ? "unknown error" : text;
}

// The temporary file beside the output, removed unless it was renamed into place.
class TemporaryOutput {
public:
    // The suffix is added to the full path, so out.scr is built as out.scr.saverpack-tmp in the
    // same directory, and the final rename stays on one volume.
    explicit TemporaryOutput(const std::wstring& output) : output_(output), path_(output + L".saverpack-tmp") {}
    ~TemporaryOutput() {
        if (!kept_) DeleteFileW(path_.c_str());
    }
    // A copy would own the same path, and its destructor could delete the file while the other
    // object still needs it.
    TemporaryOutput(const TemporaryOutput&) = delete;
    TemporaryOutput& operator=(const TemporaryOutput&) = delete;
    const std::wstring& path() const { return path_; }
    void RenameToOutput() {
        if (!MoveFileExW(path_.c_str(), output_.c_str(), MOVEFILE_REPLACE_EXISTING))
            throw PackError("cannot write " + winapp::WideToUtf8(output_) + ": " + LastErrorReason());
        // Set after the move has succeeded; when the move fails, the exception leaves this false
        // and the destructor deletes the file.
        kept_ = true;
    }

private:
    std::wstring output_, path_;
    bool kept_ = false;
};

// A resource can be named by a number, which Windows passes in the pointer itself. That case must
// be ruled out before the name is read as text. Returning FALSE ends the enumeration at the first
// payload name, which found carries back to the caller.
BOOL CALLBACK CheckName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR found) {
    if (!IS_INTRESOURCE(name) && IsPayloadName(name)) {
        *reinterpret_cast<std::wstring*>(found) = name;
        return FALSE;
    }
    return TRUE;
}

void CheckSourceIsPlain(const std::wstring& source) {
    const winapp::Module module = winapp::LoadResourceImage(source);
    if (!module) throw PackError(winapp::WideToUtf8(source) + " is not a Windows program: " + LastErrorReason());
    std::wstring found;
    // The result is not used, because the call returns FALSE both when CheckName stops it and when
    // the program has no resources of this type. Whether found was filled decides.
    EnumResourceNamesW(module.get(), MAKEINTRESOURCEW(10), CheckName, reinterpret_cast<LONG_PTR>(&found));
    if (!found.empty())
        throw PackError(winapp::WideToUtf8(source) + " already carries the resource " + winapp::WideToUtf8(found) +
                        "; start from the plain program");
}

}  // namespace

void CheckIsPackedSaver(const std::wstring& path) {
    const winapp::Module module = winapp::LoadResourceImage(path);
    if (!module)
        throw PackError(winapp::WideToUtf8(path) +
                        " is not a screensaver made by \"saverpack saver\": not a Windows program");
    // The movie resource is the mark of a packed saver: a plain program loads as well, but has
    // none and is refused below.
    const bool hasMovie = FindResourceW(module.get(), payload::kMovie, MAKEINTRESOURCEW(10)) != nullptr;
    if (!hasMovie)
        throw PackError(winapp::WideToUtf8(path) +
                        " is not a screensaver made by \"saverpack saver\": it carries no movie");
}

// Compares exact characters, so upper and lower case count as different.
bool IsPayloadName(const std::wstring& name) {
    for (const wchar_t* payload : payload::kAll)
        if (name == payload) return true;
    return false;
}

std::vector<uint8_t> ReadWholeFile(const std::wstring& path) {
    std::vector<uint8_t> bytes;
    DWORD error = 0;
    // The limit is the largest signed 32-bit value, one byte short of 2 GiB.
    switch (winapp::ReadWholeFile(path, 0x7FFFFFFF, bytes, error)) {
    case winapp::FileRead::kRead:
        break;
    case winapp::FileRead::kTooLarge:
        throw PackError("cannot read " + winapp::WideToUtf8(path) + ": the file is too large");
    case winapp::FileRead::kFailed:
        // The reader returns its error code in a variable, while LastErrorReason takes it from the
        // thread's last error, so the code is put back there first.
        SetLastError(error);
        throw PackError("cannot read " + winapp::WideToUtf8(path) + ": " + LastErrorReason());
    }
    return bytes;
}

void WriteProgramWithResources(const std::wstring& source, const std::wstring& output,
                               const std::vector<Resource>& resources) {
    CheckSourceIsPlain(source);
    TemporaryOutput temporary(output);
    // FALSE lets the copy replace a temporary file left behind by an interrupted run.
    if (!CopyFileW(source.c_str(), temporary.path().c_str(), FALSE))
        throw PackError("cannot write " + winapp::WideToUtf8(temporary.path()) + ": " + LastErrorReason());

    std::vector<winapp::ProgramResource> added;
    for (const Resource& r : resources)
        added.push_back(
            {MAKEINTRESOURCEW(10) /* RT_RCDATA */, r.name.c_str(), MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL), r.bytes});
    if (!winapp::UpdateProgramResources(temporary.path(), added))
        throw PackError("cannot write the resources of " + winapp::WideToUtf8(temporary.path()) + ": " +
                        LastErrorReason());
    // Renaming comes after the resources are in, so the output name does not show a program that
    // is still without its movie.
    temporary.RenameToOutput();
}

void WriteWholeFile(const std::wstring& path, const std::vector<uint8_t>& bytes) {
    TemporaryOutput temporary(path);
    {
        // Share mode 0 keeps other programs out while the file is written. The enclosing block
        // closes the handle before the rename, which would fail on a file still open this way.
        const winapp::FileHandle file(CreateFileW(temporary.path().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                                  FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) throw PackError("cannot write " + winapp::WideToUtf8(path) + ": " + LastErrorReason());
        DWORD written = 0;
        // Empty input skips the write and still produces an empty file. A write that stores fewer
        // bytes than asked counts as a failure too.
        if (!bytes.empty() &&
            (!WriteFile(file.get(), bytes.data(), DWORD(bytes.size()), &written, nullptr) || written != bytes.size()))
            throw PackError("cannot write " + winapp::WideToUtf8(path) + ": " + LastErrorReason());
    }
    temporary.RenameToOutput();
}

}  // namespace saverpack
