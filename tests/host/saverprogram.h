// The host under test: hostprog copied under a screensaver's file name into a folder of its
// own (where a PASSWORD.CPL may join it), started there, and the record it writes.
#pragma once

#include "driver.h"

#include <string>
#include <vector>

// The lines that hostprog or the test PASSWORD.CPL wrote, each split into words.
class Record {
public:
    using Line = std::vector<std::string>;
    explicit Record(std::vector<Line> lines) : lines_(std::move(lines)) {}
    static Record readFile(const std::string& path);  // empty when the file is missing

    const std::vector<Line>& lines() const { return lines_; }
    // The lines of one kind ("create", "tick", ...), in order.
    std::vector<Line> of(const std::string& kind) const;
    size_t count(const std::string& kind) const { return of(kind).size(); }
    // The kinds of all lines except ticks, in order: {"create", "destroy", "result"}.
    std::vector<std::string> events() const;

private:
    std::vector<Line> lines_;
};

// How a record names a window.
std::string windowNumber(HWND window);

class SaverProgram {
public:
    explicit SaverProgram(const std::string& fileName = "Saver.scr");

    const std::string& path() const { return path_; }
    void addPasswordCpl() const;
    // Starts it with the argument text, working in its own folder, so a PASSWORD.CPL
    // elsewhere (such as the one beside the tests) is never found.
    driver::Process start(const std::string& args) const;
    // Its full-screen window, waited for.
    HWND waitForFullScreen(const driver::Process& process) const;
    // Waits until the record has count lines of that kind.
    bool waitForRecord(const std::string& kind, size_t count = 1, DWORD timeoutMs = driver::kDefaultTimeout) const;

    Record record() const { return Record::readFile(path_ + ".log"); }
    Record passwordRecord() const { return Record::readFile(dir_.file("PASSWORD.CPL.log")); }

private:
    driver::TempDir dir_;
    std::string path_;
};

// Puts the pointer at (x, y) and waits until Wine knows it there.
void placePointer(int x, int y);
// Whether the window is still there after input has had time to act.
bool staysAfterInput(HWND window);
// Closes a window as another program may, and gives the program's exit code.
long closeAndWait(HWND window, driver::Process& process);
