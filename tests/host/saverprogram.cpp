/*
 * Runs a copy of the host program for a test and reads back what it recorded. The constructor
 * copies hostprog.exe under the wanted name, and start launches that copy in its own folder. A
 * password module has to be added before the start of the run that should load it. Waiting for a
 * record line polls the log while the program runs, and the free functions place the pointer and
 * watch or close the window.
 */
#include "saverprogram.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>

// A file that doesn't exist yet gives an empty record. Rows are split at blanks, so "create 1234 0
// 1" becomes four words; empty rows are dropped, because of() and events() read line[0] unchecked.
Record Record::readFile(const std::string& path) {
    std::vector<Line> lines;
    if (!driver::fileExists(path)) return Record(lines);
    const auto bytes = driver::readFile(path);
    std::istringstream text(std::string(bytes.begin(), bytes.end()));
    for (std::string row; std::getline(text, row);) {
        std::istringstream words(row);
        Line line;
        for (std::string word; words >> word;) line.push_back(word);
        if (!line.empty()) lines.push_back(line);
    }
    return Record(lines);
}

std::vector<Record::Line> Record::of(const std::string& kind) const {
    std::vector<Line> found;
    for (const auto& line : lines_)
        if (line[0] == kind) found.push_back(line);
    return found;
}

// Ticks are left out because their number depends on timing, which would make exact comparisons
// fail.
std::vector<std::string> Record::events() const {
    std::vector<std::string> kinds;
    for (const auto& line : lines_)
        if (line[0] != "tick") kinds.push_back(line[0]);
    return kinds;
}

std::string windowNumber(HWND window) { return std::to_string(uintptr_t(window)); }

// path_ is built from dir_, so the class must declare dir_ first.
SaverProgram::SaverProgram(const std::string& fileName) : path_(dir_.file(fileName)) {
    driver::copyFile(driver::selfDir() + "hostprog.exe", path_);
}

void SaverProgram::addPasswordCpl() const {
    driver::copyFile(driver::selfDir() + "PASSWORD.CPL", dir_.file("PASSWORD.CPL"));
}

driver::Process SaverProgram::start(const std::string& args) const {
    return driver::Process::start(path_, args, dir_.path());
}

HWND SaverProgram::waitForFullScreen(const driver::Process& process) const {
    return driver::waitForWindow("WindowsScreenSaverClass", "Screen Saver", process.pid());
}

// Counts from the start of the record, not from this call: to see new ticks, pass a number above
// the earlier count.
bool SaverProgram::waitForRecord(const std::string& kind, size_t count, DWORD timeoutMs) const {
    return driver::waitUntil([&] { return record().count(kind) >= count; }, timeoutMs);
}

void placePointer(int x, int y) {
    // Wine learns where the pointer is only from X events that reach one of its windows, so a
    // window covers the screen while the pointer moves.
    driver::TestWindow::Options cover;
    cover.className = "PointerCover";
    cover.rect = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    const driver::TestWindow backdrop(cover);
    driver::mouseMoveTo(x, y);
    EXPECT_TRUE(driver::waitUntil([&] {
        POINT p;
        return GetCursorPos(&p) && p.x == x && p.y == y;
    })) << "pointer at "
        << x << "," << y;
}

// True costs the full 600 ms; false returns as soon as the window is gone.
bool staysAfterInput(HWND window) {
    // Input reaches the window within about 50 ms; its WM_CLOSE and the destruction follow.
    return !driver::waitForWindowGone(window, 600);
}

long closeAndWait(HWND window, driver::Process& process) {
    PostMessageA(window, WM_CLOSE, 0, 0);
    return process.wait();
}
