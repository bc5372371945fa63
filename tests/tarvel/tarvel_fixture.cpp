#include "tarvel_fixture.h"

#include "pefile.h"
#include "winapp/programresources.h"
#include "winapp/textconv.h"

#include <algorithm>
#include <cstring>
#include <fstream>

namespace {

// Nothing inside the text is escaped, so it must not contain quotes or end in a backslash.
std::wstring wquoted(const std::string& s) { return L"\"" + driver::widen(s) + L"\""; }

}  // namespace

void TarvelTest::SetUp() {
    setup = dir.file("Setup.exe");
    fromProgram = driver::shipDir() + "Tarvel.exe";
    // A screensaver stand-in as saverpack makes it: a program with a movie inside. The movie
    // is a playable one-frame movie whose tag of a kind no player knows holds every byte value,
    // so that a byte-for-byte check means it.
    std::vector<uint8_t> movie{'F', 'W', 'S', 6, 0, 0, 0, 0, 0x00, 0, 12, 1, 0};
    // Writes the low byte first: put(3000, 4) appends B8 0B 00 00.
    const auto put = [&](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) movie.push_back(uint8_t(value >> (8 * i)));
    };
    const uint32_t payload = 3000;
    // The low six bits, all set, say that the length follows in four bytes of its own. The value
    // is 0xFA3F and is written as 3F FA.
    put((1000 << 6) | 0x3F, 2);  // a long tag of a kind no player knows
    put(payload, 4);
    // As 7 is odd, any 256 bytes in a row from a multiple of 256 hold every value once. The i /
    // 256 shifts each such block by one, so byte 256 is 1 where byte 0 is 0, and swapped blocks
    // would be noticed.
    for (uint32_t i = 0; i < payload; ++i) movie.push_back(uint8_t(i * 7 + i / 256));
    put(0, 2);  // End
    // The length field at offset 4 was left zero, as the size is known only now: 13 + 2 + 4 + 3000
    // + 2 = 3021 bytes, written as CD 0B 00 00.
    for (int i = 0; i < 4; ++i) movie[4 + i] = uint8_t(movie.size() >> (8 * i));
    driver::writeFile(dir.file("movie.swf"), movie);
    const auto r =
        driver::runCaptured(wquoted(driver::shipDir() + "saverpack.exe") + L" saver --movie " +
                                wquoted(dir.file("movie.swf")) + L" --out " + wquoted(dir.file("Sunset.scr")) +
                                L" --from " + wquoted(driver::selfDir() + "..\\driver\\recorder.exe"),
                            30000);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    saverBytes = driver::readFile(dir.file("Sunset.scr"));
    systemRundllLog = driver::systemRundllStandIn();
    // A second recorder lies beside Setup.exe under the name rundll32.exe. Its log is separate
    // from the system one's, so a test can tell which of the two was started.
    driver::copyFile(driver::selfDir() + "..\\driver\\recorder.exe", dir.file("rundll32.exe"));
}

void TarvelTest::TearDown() {
    // Files that were never installed, or are listed twice after repeated packing, just make the
    // deletion fail, which is ignored.
    for (const std::string& file : installed) DeleteFileA(file.c_str());
}

void TarvelTest::pack(const Build& build) {
    std::wstring args = L"installer --saver " + wquoted(dir.file("Sunset.scr")) + L" --title " + wquoted(build.title) +
                        L" --out " + wquoted(setup) + L" --from " + wquoted(fromProgram);
    if (!build.password.empty()) args += L" --password " + wquoted(build.password);
    if (build.allowChange) args += L" --allow-change";
    if (build.title.empty()) args += L" --allow-empty-title";
    if (!build.lang.empty()) {
        std::string text;
        for (const std::string& line : build.lang) text += line + "\n";
        driver::writeFile(dir.file("lang.txt"), text.data(), text.size());
        // The installer's tests give partial tables on purpose.
        args += L" --lang " + wquoted(dir.file("lang.txt")) + L" --allow-missing-keys";
    }
    // A test may pack several builds in turn.
    const auto r = driver::runCaptured(wquoted(driver::shipDir() + "saverpack.exe") + L" " + args + L" --force", 30000);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    installed.push_back(installedFile(build.title));
}

driver::Process::Options systemLanguage(const char* locale) {
    driver::Process::Options options;
    options.environment = {{"LC_ALL", locale}};
    return options;
}

driver::Process TarvelTest::start(const std::string& args, const driver::Process::Options& options) {
    return driver::Process::startWith(setup, args, options);
}

std::string TarvelTest::installedFile(const std::string& title) {
    char windows[MAX_PATH];
    const UINT n = GetWindowsDirectoryA(windows, MAX_PATH);
    return std::string(windows, n) + "\\" + title + ".SCR";
}

std::string TarvelTest::rundllLog() const { return readAll(systemRundllLog); }

std::string TarvelTest::plantedRundllLog() const { return readAll(dir.file("rundll32.exe.log")); }

void TarvelTest::setResource(const std::wstring& name, const std::vector<uint8_t>& bytes) {
    std::vector<winapp::ProgramResource> resources;
    ASSERT_TRUE(winapp::ReadProgramResources(driver::widen(setup), resources));
    // Entries are matched by name alone, whatever their type and language, and removed before the
    // new one is added, so the name is never there twice.
    const winapp::ResourceId id(name.c_str());
    resources.erase(std::remove_if(resources.begin(), resources.end(),
                                   [&](const winapp::ProgramResource& r) { return r.name == id; }),
                    resources.end());
    resources.push_back({MAKEINTRESOURCEW(10), name.c_str(), 0, bytes});
    ASSERT_TRUE(winapp::UpdateProgramResources(driver::widen(setup), resources, winapp::OtherResources::Remove));
}

void TarvelTest::setTitle(const std::wstring& title) {
    // The block has room for 256 UTF-16 units, and a longer title must not be passed. Up to 255
    // units leave a closing zero.
    std::vector<uint8_t> block(512, 0);
    std::memcpy(block.data(), title.data(), title.size() * 2);
    setResource(L"TITLE", block);
}

void TarvelTest::stretchResource(const char* name) {
    pefile::PeImage image(driver::readFile(setup));
    // The size is the second 32-bit field of a resource's data entry, hence the + 4. The file
    // itself does not grow, so the stated size reaches far past its end.
    image.put32(image.rcdataEntry(name) + 4, 0x10000000);  // 256 MB
    driver::writeFile(setup, image.bytes());
}

// Each text is a 16-bit length, low byte first, and then its bytes without a closing zero. The key
// "A" with the value "bc" gives 01 00 41 02 00 62 63. The entries keep the order given, and a text
// may have at most 65535 bytes.
std::vector<uint8_t> languageTable(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::vector<uint8_t> bytes;
    for (const auto& [key, value] : entries)
        for (const std::string* text : {&key, &value}) {
            bytes.push_back(uint8_t(text->size()));
            bytes.push_back(uint8_t(text->size() >> 8));
            bytes.insert(bytes.end(), text->begin(), text->end());
        }
    return bytes;
}

PasswordDialog TarvelTest::waitForDialog(DWORD pid) {
    PasswordDialog d;
    d.form = driver::waitForWindow("TUserPasswordForm", nullptr, pid, 15000);
    EXPECT_TRUE(d.form) << "no password dialog";
    if (!d.form) return d;
    // The window is shown once every control of it exists.
    EXPECT_TRUE(driver::waitUntil([&] { return IsWindowVisible(d.form) != FALSE; }));
    // Windows are made in tab order: the panels, then each panel's controls.
    const auto panels = driver::childrenOfClass(d.form, "TPanel");
    const auto labels = driver::childrenOfClass(d.form, "Static");
    const auto edits = driver::childrenOfClass(d.form, "Edit");
    const auto buttons = driver::childrenOfClass(d.form, "Button");
    EXPECT_EQ(panels.size(), 3u);
    EXPECT_EQ(labels.size(), 2u);
    EXPECT_EQ(edits.size(), 2u);
    EXPECT_EQ(buttons.size(), 3u);
    if (panels.size() != 3 || labels.size() != 2 || edits.size() != 2 || buttons.size() != 3) return d;
    d.Panel1 = panels[0];
    d.pnlNewPin = panels[1];
    d.Panel3 = panels[2];
    d.lblOld = labels[0];
    d.Label2 = labels[1];
    d.edtPin = edits[0];
    d.edtNew = edits[1];
    d.btnModify = buttons[0];
    d.Button2 = buttons[1];
    d.Button1 = buttons[2];
    return d;
}

HWND waitForBoxCaptioned(const char* caption, DWORD timeoutMs) {
    // The process id 0 leaves the process open, which the box of a restarted instance needs.
    return driver::waitForWindow("#32770", caption, 0, timeoutMs);
}

// A click may open a modal box, and SendMessage would not return until that box is closed. This
// call returns at once for a window of another process, so the test can go on and answer the box.
void press(HWND button) { SendNotifyMessageA(button, BM_CLICK, 0, 0); }

void type(HWND edit, const std::string& text) { driver::setWindowText(edit, text); }

std::string readAll(const std::string& path) {
    // A log that was never written reads as empty, which is how a test sees that the recorder did
    // not run.
    if (!driver::fileExists(path)) return std::string();
    const auto bytes = driver::readFile(path);
    return std::string(bytes.begin(), bytes.end());
}

std::vector<std::string> temporaryCopies() {
    char temp[MAX_PATH];
    // GetTempPathA returns the length and ends the path with a backslash, so the pattern can be
    // appended directly.
    const std::string folder(temp, GetTempPathA(MAX_PATH, temp));
    std::vector<std::string> found;
    for (const WIN32_FIND_DATAW& entry : driver::findEntries(driver::widen(folder + "{*}*")))
        found.push_back(folder + winapp::WideToAnsi(entry.cFileName));
    // Sorting makes two lists comparable with ==, whatever order the directory gives.
    std::sort(found.begin(), found.end());
    return found;
}
