/*
 * Builds the program files that the installer tests work on and talks to the helper programs run
 * beside them. A probe is copied first and resources are added to the copy, so the built probe
 * keeps its own content. What a probe prints comes back through a captured run and is decoded from
 * hexadecimal units. Trouble in preparing a file or reading output is thrown as
 * std::runtime_error, while a file that the holder did not take marks the test as failed.
 */
#include "fixtures.h"

#include "installer/PasswordUtils.h"
#include "winapp/errors.h"
#include "winapp/handles.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace fixtures {

std::string probeProgram(const char* name) { return driver::selfDir() + name; }
std::string driverProgram(const char* name) { return driver::selfDir() + "..\\driver\\" + name; }

// A throw before Commit leaves the file as it was, because the update is discarded when its owner
// goes out of scope.
void addResources(const std::string& path, const std::vector<RawResource>& resources) {
    winapp::ResourceUpdate update(driver::widen(path));
    if (!update) throw std::runtime_error("cannot update the resources of " + path);
    for (const auto& r : resources)
        if (!UpdateResourceA(update.get(), RT_RCDATA, r.name.c_str(), MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL),
                             const_cast<uint8_t*>(r.bytes.data()), DWORD(r.bytes.size())))
            throw std::runtime_error("cannot add the resource " + r.name);
    if (!update.Commit()) throw std::runtime_error("cannot write the resources of " + path);
}

void makeProbe(const std::string& path, const std::vector<RawResource>& resources) {
    driver::copyFile(probeProgram(), path);
    if (!resources.empty()) addResources(path, resources);
}

driver::RunResult runProbe(const std::string& probe, const std::string& args) {
    return driver::runCaptured(driver::widen("\"" + probe + "\" " + args));
}

// For "pin:0041 4e3b\n" reading starts behind the colon, strtoul takes 0041, the space is skipped,
// 4e3b follows and the line end stops it, giving two units.
std::wstring printedUnits(const std::string& output, const std::string& label) {
    const size_t at = output.find(label + ":");
    if (at == std::string::npos) throw std::runtime_error("no \"" + label + ":\" in: " + output);
    std::wstring units;
    const char* p = output.c_str() + at + label.size() + 1;
    while (*p && *p != '\r' && *p != '\n') {
        char* end = nullptr;
        units += wchar_t(std::strtoul(p, &end, 16));
        p = end;
        while (*p == ' ') ++p;
    }
    return units;
}

std::vector<uint8_t> bytesOf(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

std::vector<uint8_t> bytesOf(const std::wstring& text) {
    std::vector<uint8_t> bytes;
    for (wchar_t unit : text) {
        bytes.push_back(uint8_t(unit));
        bytes.push_back(uint8_t(unit >> 8));
    }
    return bytes;
}

// The file must exist beforehand: CanOpenReadWrite is false for a missing file too, and the wait
// would end before anything is held.
HeldFile::HeldFile(const std::string& path, unsigned long ms)
    : holder(driver::Process::start(driverProgram("holdfile.exe"), "\"" + path + "\" " + std::to_string(ms))) {
    EXPECT_TRUE(driver::waitUntil([&] { return !CanOpenReadWrite(driver::widen(path)); }))
        << "the file was not taken; holdfile "
        << (holder.running() ? "runs" : "ended with " + std::to_string(holder.wait()));
}

std::string createErrorText(const std::string& path) {
    const winapp::FileHandle file(
        CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    // Taken before another call can replace it. CREATE_ALWAYS sets an error code even when it
    // succeeds over an existing file, so the handle decides the outcome and not this value.
    const DWORD error = GetLastError();
    if (file) return "";
    return winapp::SystemErrorText(error);
}

}  // namespace fixtures
