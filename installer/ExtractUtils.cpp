#include "ExtractUtils.h"

#include "errors.h"
#include "qorfunction.h"
#include "streams.h"
#include "textconv.h"

#include <windows.h>

namespace {

constexpr size_t kTitleBytes = 512;

HMODULE OwnModule() { return GetModuleHandleA(nullptr); }

// Whether a file name names something other than a file in the folder it is put into.
bool LeavesFolder(const std::wstring& name) {
    if (name.find_first_of(L"\\/:") != std::wstring::npos) return true;
    return name == L"..";
}

} // namespace

std::wstring ReadTitle() {
    wchar_t buffer[kTitleBytes / 2] = {};
    {
        winapp::ResourceStream title(OwnModule(), "TITLE");
        title.Read(buffer, kTitleBytes);
    }
    size_t length = 0;
    while (length < kTitleBytes / 2 && buffer[length] != 0) ++length;
    return std::wstring(buffer, length);
}

void ExtractScreenSaver(const std::string& path) {
    winapp::ResourceStream screenSaver(OwnModule(), "SCR");
    winapp::FileStream file(path, winapp::FileStream::Create);
    file.WriteBuffer(screenSaver.Data(), size_t(screenSaver.Size()));
}

std::string InstalledFilePath(const std::wstring& title) {
    const std::string path = winapp::WideToAnsi(winapp::AnsiToWide(GetWindowsDir()) + title + L".SCR");
    // The name is checked as the file system will read it: a character that the code page
    // lacks may turn into a separator on the way (a full-width backslash into "\").
    if (LeavesFolder(title) || LeavesFolder(winapp::AnsiToWide(winapp::WideToAnsi(title))))
        throw winapp::EFCreateError(winapp::format("Cannot create file \"%s\". %s", path.c_str(),
                                                   winapp::systemErrorText(ERROR_INVALID_NAME).c_str()));
    return path;
}
