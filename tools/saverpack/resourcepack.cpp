/*
 * Makes new files by preparing them beside the output under a temporary name and then moving them
 * over it. TemporaryOutput carries that path for WriteProgramWithResources and WriteWholeFile: its
 * constructor creates the file, Fail throws, and its destructor deletes what was not moved.
 * Neither writer asks before it replaces an existing output, so CheckOutput has to run first.
 * Failures leave as PackError, often with a reason taken from GetLastError, so no other system
 * call may come between the failure and the reading of its code.
 */
#include "saverpack/resourcepack.h"

#include "saverpack/iconfile.h"

#include "resources/payload.h"
#include "winapp/errors.h"
#include "winapp/handles.h"
#include "winapp/programresources.h"
#include "winapp/systemtext.h"
#include "winapp/textconv.h"
#include "winapp/wholefile.h"

#include <windows.h>

namespace saverpack {

namespace {

// Why the last call failed, for the user. Some system texts hold "%1" for a file name;
// it takes the file the call was about.
std::string LastErrorReason(const std::wstring& file) {
    // The code is fetched before anything else here, because a later call could replace it.
    std::string text = winapp::SystemErrorText(GetLastError());
    if (text.empty()) return "unknown error";
    const std::string name = winapp::WideToUtf8(file);
    for (size_t at; (at = text.find("%1")) != std::string::npos;) text.replace(at, 2, name);
    while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.pop_back();
    return text;
}

bool IsFolder(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a missing path would
    // pass as a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring FolderOf(const std::wstring& path) {
    // "a\b.scr" gives "a" and "out.scr" gives ".". For "C:\b.scr" the slash is at 2 and stays,
    // since "C:" alone would mean the current folder of that drive.
    const size_t slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos) return L".";
    if (slash == 0 || (slash == 2 && path[1] == L':')) return path.substr(0, slash + 1);
    return path.substr(0, slash);
}

std::wstring FullPath(const std::wstring& path) {
    std::wstring full =
        winapp::SystemText([&](wchar_t* b, DWORD n) { return GetFullPathNameW(path.c_str(), n, b, nullptr); });
    if (full.empty()) full = path;
    // Turns short names such as PROGRA~1 into long ones. The call fails for a path that does not
    // exist, and then the full path stands.
    const std::wstring longForm =
        winapp::SystemText([&](wchar_t* b, DWORD n) { return GetLongPathNameW(full.c_str(), b, n); });
    return longForm.empty() ? full : longForm;
}

// The volume and file index of an existing file or folder; false when it cannot be opened.
bool FileIdentity(const std::wstring& path, BY_HANDLE_FILE_INFORMATION& info) {
    // Access 0 asks for attributes alone, so a file that another program holds open can still be
    // identified. Folders open only with FILE_FLAG_BACKUP_SEMANTICS. Links are followed to their
    // target.
    const winapp::FileHandle file(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return file && GetFileInformationByHandle(file.get(), &info);
}

// The temporary file beside the output, removed unless it was moved into place. Its name
// is the system's and never shown: errors name the output.
class TemporaryOutput {
public:
    explicit TemporaryOutput(const std::wstring& output) : output_(output) {
        // The temporary file shares the output's folder so that the final move is a rename within
        // one volume.
        const std::wstring folder = FolderOf(output);
        if (!IsFolder(folder))
            throw PackError("cannot write " + winapp::WideToUtf8(output) + ": the folder " +
                            winapp::WideToUtf8(folder) + " does not exist");
        wchar_t name[MAX_PATH + 16];
        // GetTempFileNameW takes a folder of at most MAX_PATH - 14 = 246 characters. Given 0 it
        // picks an unused name and creates the empty file, which reserves the name.
        if (folder.size() > MAX_PATH - 14 || !GetTempFileNameW(folder.c_str(), L"spk", 0, name))
            throw PackError("cannot write " + winapp::WideToUtf8(output) + ": " + LastErrorReason(folder));
        path_ = name;
    }
    // Runs also when a writer throws, so a failed write leaves no temporary file behind. Handles
    // to the file must be closed by then.
    ~TemporaryOutput() {
        if (!kept_) DeleteFileW(path_.c_str());
    }
    // A copy would delete the file while the other object still uses it.
    TemporaryOutput(const TemporaryOutput&) = delete;
    TemporaryOutput& operator=(const TemporaryOutput&) = delete;
    const std::wstring& path() const { return path_; }
    // Call it straight after the system call that failed, whose error it reports.
    [[noreturn]] void Fail() const {
        throw PackError("cannot write " + winapp::WideToUtf8(output_) + ": " + LastErrorReason(output_));
    }
    // The whole result reaches the disk before it takes the output's name.
    void MoveToOutput() {
        // When the move fails, kept_ stays false and the destructor still removes the temporary
        // file.
        if (!MoveFileExW(path_.c_str(), output_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) Fail();
        kept_ = true;
    }

private:
    std::wstring output_, path_;
    bool kept_ = false;
};

BOOL CALLBACK CheckName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR found) {
    // A numbered resource has its number in place of the pointer, so that test must come before
    // the name is read as text. Returning FALSE ends the enumeration at the first match.
    if (!IS_INTRESOURCE(name) && IsPayloadName(name)) {
        *reinterpret_cast<std::wstring*>(found) = name;
        return FALSE;
    }
    return TRUE;
}

void CheckSourceIsPlain(const std::wstring& source) {
    if (IsFolder(source)) throw PackError(winapp::WideToUtf8(source) + " is a folder, not a program file");
    const winapp::Module module = winapp::LoadResourceImage(source);
    if (!module) {
        const DWORD error = GetLastError();
        if (error == ERROR_BAD_EXE_FORMAT || error == ERROR_BAD_FORMAT)
            throw PackError(winapp::WideToUtf8(source) + " is not a Windows program");
        throw PackError("cannot read " + winapp::WideToUtf8(source) + ": " + LastErrorReason(source));
    }
    std::wstring found;
    // The result is not looked at, since the call also returns FALSE when CheckName stops it;
    // found tells whether there was a match. Type 10 is RT_RCDATA.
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
    // The presence of the resource decides; its content is not examined here.
    const bool hasMovie = FindResourceW(module.get(), payload::kMovie, MAKEINTRESOURCEW(10)) != nullptr;
    if (!hasMovie)
        throw PackError(winapp::WideToUtf8(path) +
                        " is not a screensaver made by \"saverpack saver\": it carries no movie");
}

bool IsPayloadName(const std::wstring& name) {
    for (const wchar_t* payload : payload::kAll)
        if (name == payload) return true;
    return false;
}

void CheckOutput(const std::wstring& output, const std::vector<std::wstring>& inputs, bool replace) {
    if (output.empty()) throw PackError("the output file needs a name");
    if (IsFolder(output))
        throw PackError(winapp::WideToUtf8(output) + " is a folder; name the file to write inside it");
    // Empty entries stand for options not given. This test comes before the one for replace, so
    // --force cannot make a command overwrite its own input.
    for (const std::wstring& input : inputs)
        if (!input.empty() && SameFile(output, input))
            throw PackError("will not write " + winapp::WideToUtf8(output) + ": it is the same file as " +
                            winapp::WideToUtf8(input) + ", which this command reads; name another output file");
    if (!replace && GetFileAttributesW(output.c_str()) != INVALID_FILE_ATTRIBUTES)
        throw PackError(winapp::WideToUtf8(output) + " exists already; give --force to replace it");
}

bool SameFile(const std::wstring& a, const std::wstring& b) {
    BY_HANDLE_FILE_INFORMATION ia{}, ib{};
    // Volume and file index are compared when both files open, which sees through links and
    // spellings. Otherwise the paths decide, as for an output that does not exist yet.
    if (FileIdentity(a, ia) && FileIdentity(b, ib))
        return ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber && ia.nFileIndexHigh == ib.nFileIndexHigh &&
               ia.nFileIndexLow == ib.nFileIndexLow;
    const std::wstring fa = FullPath(a), fb = FullPath(b);
    return CompareStringOrdinal(fa.c_str(), int(fa.size()), fb.c_str(), int(fb.size()), TRUE) == CSTR_EQUAL;
}

std::vector<uint8_t> ReadWholeFile(const std::wstring& path) {
    if (IsFolder(path)) throw PackError(winapp::WideToUtf8(path) + " is a folder, not a file");
    std::vector<uint8_t> bytes;
    DWORD error = 0;
    // The limit is 2147483647 bytes, so the size of the result also fits an int.
    switch (winapp::ReadWholeFile(path, 0x7FFFFFFF, bytes, error)) {
    case winapp::FileRead::kRead:
        break;
    case winapp::FileRead::kTooLarge:
        throw PackError("cannot read " + winapp::WideToUtf8(path) + ": the file is too large");
    case winapp::FileRead::kFailed:
        // Puts the reader's error code back where LastErrorReason looks for it.
        SetLastError(error);
        throw PackError("cannot read " + winapp::WideToUtf8(path) + ": " + LastErrorReason(path));
    }
    return bytes;
}

void WriteProgramWithResources(const std::wstring& source, const std::wstring& output,
                               const std::vector<Resource>& resources, const IconResources* icon) {
    CheckSourceIsPlain(source);
    TemporaryOutput temporary(output);
    // FALSE allows overwriting, which is needed because the temporary file exists already.
    if (!CopyFileW(source.c_str(), temporary.path().c_str(), FALSE)) temporary.Fail();

    constexpr WORD kNeutral = MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL);
    std::vector<winapp::ProgramResource> added;
    auto others = winapp::OtherResources::Keep;
    if (icon) {
        // The program's own icons all go, since a removal alone is not honoured everywhere:
        // every other resource is written back as it was, and the new group takes the name
        // of the program's first one.
        std::vector<winapp::ProgramResource> kept;
        if (!winapp::ReadProgramResources(temporary.path(), kept)) temporary.Fail();
        // This name serves when the program has no icon group of its own.
        winapp::ResourceId groupName(L"MAINICON");
        bool named = false;
        for (winapp::ProgramResource& r : kept) {
            // Type 14 is RT_GROUP_ICON and 3 is RT_ICON. The name is taken here, before the test
            // below drops the group.
            if (r.type == winapp::ResourceId(MAKEINTRESOURCEW(14)) && !named) {
                groupName = r.name;
                named = true;
            }
            if (!(r.type == winapp::ResourceId(MAKEINTRESOURCEW(3))) &&
                !(r.type == winapp::ResourceId(MAKEINTRESOURCEW(14))))
                added.push_back(std::move(r));
        }
        for (const IconImage& image : icon->images)
            added.push_back({MAKEINTRESOURCEW(3) /* RT_ICON */, MAKEINTRESOURCEW(image.id), kNeutral, image.bytes});
        added.push_back({MAKEINTRESOURCEW(14) /* RT_GROUP_ICON */, groupName, kNeutral, icon->group});
        // added now holds all that shall remain, so whatever else the copy has can go. Without an
        // icon, Keep leaves the program's other resources in place.
        others = winapp::OtherResources::Remove;
    }
    // A number of 0 means that the resource goes by its name.
    for (const Resource& r : resources)
        added.push_back(
            {MAKEINTRESOURCEW(r.type), r.number ? MAKEINTRESOURCEW(r.number) : r.name.c_str(), kNeutral, r.bytes});
    if (!winapp::UpdateProgramResources(temporary.path(), added, others)) temporary.Fail();
    temporary.MoveToOutput();
}

void WriteWholeFile(const std::wstring& path, const std::vector<uint8_t>& bytes) {
    TemporaryOutput temporary(path);
    {
        // The inner block closes this handle before the move. It shares nothing, so the file could
        // not be renamed while it is open.
        const winapp::FileHandle file(CreateFileW(temporary.path().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                                  FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) temporary.Fail();
        DWORD written = 0;
        // WriteFile can succeed with fewer bytes than asked, so the count is compared too. An
        // empty vector may have no data pointer and skips the call.
        if (!bytes.empty() &&
            (!WriteFile(file.get(), bytes.data(), DWORD(bytes.size()), &written, nullptr) || written != bytes.size()))
            temporary.Fail();
        // Errors that show up only when the data reaches the disk must be seen before the old
        // output is replaced.
        if (!FlushFileBuffers(file.get())) temporary.Fail();
    }
    temporary.MoveToOutput();
}

}  // namespace saverpack
