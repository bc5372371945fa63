// The installer as a user meets it, under Wine: the time from its start to the install
// question, and the whole password change from OK in the dialog to the success message of the
// restarted instance (three processes, the copy, the pipe and the rewrite of the resource).
// The change rests on 200 ms polling of the installer file; its goal is under 1.5 seconds.
#include "driver.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

double nowMs() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return double(t.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

std::wstring quoted(const std::string& s) { return L"\"" + driver::widen(s) + L"\""; }

void pack(const driver::TempDir& dir, const std::string& extra) {
    const auto r = driver::runCaptured(quoted(driver::shipDir() + "saverpack.exe") + L" installer --saver " +
                                           quoted(dir.file("saver.scr")) + L" --title Sunset --out " +
                                           quoted(dir.file("Setup.exe")) + L" " + driver::widen(extra),
                                       30000);
    if (r.exitCode != 0) throw std::runtime_error("saverpack: " + r.output);
}

void report(const char* what, std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    std::printf("%-44s median %7.1f ms   min %7.1f   max %7.1f   (%zu runs)\n", what, ms[ms.size() / 2], ms.front(),
                ms.back(), ms.size());
}

void require(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(what);
}

std::vector<double> startToQuestion(const driver::TempDir& dir, int runs) {
    pack(dir, "");
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const double t0 = nowMs();
        auto p = driver::Process::start(dir.file("Setup.exe"));
        const HWND box = driver::waitForMessageBox(p.pid(), 15000);
        require(box, "no question");
        ms.push_back(nowMs() - t0);
        driver::pressBoxButton(box, IDNO);
        p.wait(15000);
    }
    return ms;
}

std::vector<double> passwordChange(const driver::TempDir& dir, int runs) {
    pack(dir, "--password first --allow-change");
    const char* passwords[] = {"first", "second"};
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        auto p = driver::Process::start(dir.file("Setup.exe"));
        const HWND form = driver::waitForWindow("TUserPasswordForm", nullptr, p.pid(), 15000);
        require(form && driver::waitUntil([&] { return IsWindowVisible(form) != FALSE; }), "no dialog");
        const auto edits = driver::childrenOfClass(form, "Edit");
        const auto buttons = driver::childrenOfClass(form, "Button"); // Cancel, OK, modify
        require(edits.size() == 2 && buttons.size() == 3, "not the password dialog");
        driver::clickButton(buttons[2]);
        driver::setWindowText(edits[0], passwords[i % 2]);
        driver::setWindowText(edits[1], passwords[(i + 1) % 2]);

        const double t0 = nowMs();
        SendNotifyMessageA(buttons[1], BM_CLICK, 0, 0);
        const HWND box = driver::waitForWindow("#32770", "Install screen saver", 0, 20000);
        require(box, "no message of the restarted instance");
        ms.push_back(nowMs() - t0);
        require(driver::readMessageBox(box).text == "Password modified successfully!", "the change failed");

        DWORD pid = 0;
        GetWindowThreadProcessId(box, &pid);
        HANDLE restarted = OpenProcess(SYNCHRONIZE, FALSE, pid);
        driver::pressBoxButton(box, IDOK);
        if (restarted) {
            WaitForSingleObject(restarted, 10000);
            CloseHandle(restarted);
        }
        p.wait(15000);
    }
    return ms;
}

} // namespace

int main() {
    try {
        driver::TempDir dir;
        std::vector<uint8_t> saver(200 * 1024);
        for (size_t i = 0; i < saver.size(); ++i) saver[i] = uint8_t(i * 31);
        driver::writeFile(dir.file("saver.scr"), saver);

        report("start to the install question", startToQuestion(dir, 10));
        const auto change = passwordChange(dir, 6);
        report("password change, OK to the success message", change);
        const double median = [&] {
            auto sorted = change;
            std::sort(sorted.begin(), sorted.end());
            return sorted[sorted.size() / 2];
        }();
        std::printf("password change goal: under 1500 ms: %s\n", median < 1500 ? "met" : "NOT met");
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_tarvel: %s\n", e.what());
        return 1;
    }
}
