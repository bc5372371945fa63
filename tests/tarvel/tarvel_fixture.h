// Runs real installer builds: each test packs Tarvel.exe with saverpack into the variant it
// needs, in a folder of its own, and drives the program's dialog and message boxes. A
// recording rundll32.exe stands in the system folder, where the installer must take it
// from, and another one lies planted beside the installer, where it must never be started.
#pragma once

#include "driver.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

struct Build {
    Build(std::string title_ = "Sunset", std::string password_ = "", bool allowChange_ = false,
          std::vector<std::string> lang_ = {})
        : title(std::move(title_)), password(std::move(password_)), allowChange(allowChange_), lang(std::move(lang_)) {}
    std::string title;
    std::string password;  // none when empty
    bool allowChange;
    std::vector<std::string> lang;  // KEY=VALUE lines of a language table; none when empty
};

// The password dialog's controls, found by class and creation order.
struct PasswordDialog {
    HWND form = nullptr;
    HWND Panel1 = nullptr, pnlNewPin = nullptr, Panel3 = nullptr;
    HWND lblOld = nullptr, Label2 = nullptr;
    HWND edtPin = nullptr, edtNew = nullptr;
    HWND Button1 = nullptr, Button2 = nullptr, btnModify = nullptr;
};

class TarvelTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Packs dir\Setup.exe; the screensaver inside is saverBytes.
    void pack(const Build& build);
    // Changes the packed Setup.exe in ways saverpack refuses to: puts in a raw-data
    // resource (replacing one of that name), a title, or a size for a resource that reaches
    // far past the program, as in a damaged file.
    void setResource(const std::wstring& name, const std::vector<uint8_t>& bytes);
    void setTitle(const std::wstring& title);
    void stretchResource(const char* name);
    driver::Process start(const std::string& args = "", const driver::Process::Options& options = {});

    // The installed file of a title in the Windows directory.
    static std::string installedFile(const std::string& title);
    // What the system's rundll32.exe (the stand-in) and the planted one recorded.
    std::string rundllLog() const;
    std::string plantedRundllLog() const;

    // The dialog of process pid, waited for; every control must be there.
    static PasswordDialog waitForDialog(DWORD pid);

    driver::TempDir dir;
    std::string setup;
    std::string systemRundllLog;
    std::string fromProgram;  // the plain program that pack() fills: Tarvel.exe unless set
    std::vector<uint8_t> saverBytes;
    std::vector<std::string> installed;  // files to remove after the test
};

// A language table in the installer's byte format.
std::vector<uint8_t> languageTable(const std::vector<std::pair<std::string, std::string>>& entries);
// A message box of any process with this caption, waited for.
HWND waitForBoxCaptioned(const char* caption, DWORD timeoutMs = 15000);
// Presses a button without waiting for what the press shows (a message box would block a
// sent BM_CLICK until it closes).
void press(HWND button);
// Options that start a program with that system language (a Unix locale such as ja_JP.UTF-8).
driver::Process::Options systemLanguage(const char* locale);
// Types a text into an edit (its whole content).
void type(HWND edit, const std::string& text);
std::string readAll(const std::string& path);
// The {GUID} folders of temporary copies (and any {GUID}.exe file) in the temporary directory.
std::vector<std::string> temporaryCopies();
