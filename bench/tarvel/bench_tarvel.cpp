// The installer as a user meets it, under Wine: the time from its start to the install
// question, and the whole password change from OK in the dialog to the success message of the
// restarted instance (three processes, the copy, the pipe and the rewrite of the resource).
// The change rests on 200 ms polling of the installer file; its goal is under 1.5 seconds.
//
// Without a window manager (Xvfb here), Wine waits up to 2 seconds for a window manager to
// withdraw a hidden window with a title bar: destroying the password dialog takes that long,
// and the copy cannot write until the first instance has ended. So the change is measured
// twice, Setup.exe's "Managed" setting given each way (the Wine bench turns it off for every
// program): on, as Wine runs it by default, waiting for a window manager that is not there,
// and off, Wine managing the installer's windows itself, which is how it runs where a window
// manager answers at once.
#include "benchclock.h"
#include "driver.h"
#include "swfwriter/moviewriter.h"
#include "winapp/handles.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

using bench::nowMs;

namespace {

std::wstring quoted(const std::string& s) { return L"\"" + driver::widen(s) + L"\""; }

void pack(const driver::TempDir& dir, const std::string& extra) {
    const auto r = driver::runCaptured(quoted(driver::shipDir() + "saverpack.exe") + L" installer --saver " +
                                           quoted(dir.file("saver.scr")) + L" --title Sunset --out " +
                                           quoted(dir.file("Setup.exe")) + L" --force " + driver::widen(extra),
                                       30000);
    if (r.exitCode != 0) throw std::runtime_error("saverpack: " + r.output);
}

double median(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

void report(const char* what, std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    std::printf("%-44s median %7.1f ms   min %7.1f   max %7.1f   (%zu runs)\n", what, ms[ms.size() / 2], ms.front(),
                ms.back(), ms.size());
}

// A message box counts as shown once it is visible with its buttons.
bool shown(HWND box, int button) {
    return driver::waitUntil([&] { return IsWindowVisible(box) && driver::childById(box, button); }, 15000);
}

// Wine's "Managed" setting of the X11 driver given for one program file while it lives.
class ManagedSetting {
public:
    ManagedSetting(const char* exeFileName, bool managed)
        : key_(std::string("Software\\Wine\\AppDefaults\\") + exeFileName + "\\X11 Driver") {
        winapp::RegistryKey key;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, key_.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.put(), nullptr))
            throw std::runtime_error("cannot write " + key_);
        RegSetValueExA(key.get(), "Managed", 0, REG_SZ, reinterpret_cast<const BYTE*>(managed ? "Y" : "N"), 2);
    }
    ~ManagedSetting() { RegDeleteKeyA(HKEY_CURRENT_USER, key_.c_str()); }
    ManagedSetting(const ManagedSetting&) = delete;
    ManagedSetting& operator=(const ManagedSetting&) = delete;

private:
    std::string key_;
};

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
        require(box && shown(box, IDNO), "no question");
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
        // Windows are made in tab order: the modify button, OK, Cancel.
        const auto buttons = driver::childrenOfClass(form, "Button");
        require(edits.size() == 2 && buttons.size() == 3, "not the password dialog");
        driver::clickButton(buttons[0]);
        require(driver::waitUntil([&] { return IsWindowVisible(edits[1]) != FALSE; }), "no new-password field");
        driver::setWindowText(edits[0], passwords[i % 2]);
        driver::setWindowText(edits[1], passwords[(i + 1) % 2]);

        // A real click on OK, as a user gives it (the time includes starting xdotool).
        const RECT ok = driver::windowRect(buttons[1]);
        driver::mouseMoveTo((ok.left + ok.right) / 2, (ok.top + ok.bottom) / 2);
        const double t0 = nowMs();
        driver::mouseClick(1);
        const HWND box = driver::waitForWindow("#32770", "Install screen saver", 0, 20000);
        require(box && shown(box, IDOK), "no message of the restarted instance");
        ms.push_back(nowMs() - t0);
        require(driver::readMessageBox(box).text == "Password modified successfully!", "the change failed");

        DWORD pid = 0;
        GetWindowThreadProcessId(box, &pid);
        const winapp::KernelHandle restarted(OpenProcess(SYNCHRONIZE, FALSE, pid));
        driver::pressBoxButton(box, IDOK);
        if (restarted) WaitForSingleObject(restarted.get(), 10000);
        p.wait(15000);
    }
    return ms;
}

}  // namespace

int main() {
    try {
        driver::TempDir dir;
        // The installer carries a real screensaver (saverpack takes no other), of a movie of
        // one blank frame.
        swfwriter::Movie movie(8, swfwriter::Rect{0, 8000, 0, 6000}, 12.0);
        movie.showFrame();
        movie.end();
        driver::writeFile(dir.file("blank.swf"), movie.finish());
        const auto made = driver::runCaptured(quoted(driver::shipDir() + "saverpack.exe") + L" saver --movie " +
                                                  quoted(dir.file("blank.swf")) + L" --out " +
                                                  quoted(dir.file("saver.scr")) + L" --force",
                                              30000);
        if (made.exitCode != 0) throw std::runtime_error("saverpack: " + made.output);

        report("start to the install question", startToQuestion(dir, 10));
        std::vector<double> asRun, unmanaged;
        {
            const ManagedSetting waitsForAWindowManager("Setup.exe", true);
            asRun = passwordChange(dir, 6);
        }
        report("password change, OK to the success message", asRun);
        {
            const ManagedSetting noWindowManagerWait("Setup.exe", false);
            unmanaged = passwordChange(dir, 6);
        }
        report("  the same, Wine managing its windows itself", unmanaged);
        std::printf("password change goal, under 1500 ms: %s waiting for a window manager, %s without the wait\n",
                    median(asRun) < 1500 ? "met" : "not met", median(unmanaged) < 1500 ? "met" : "not met");
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_tarvel: %s\n", e.what());
        return 1;
    }
}
