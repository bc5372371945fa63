// The payload: the title and the screensaver read from the running program's resources (a
// probe copy with the resources of each case), and the name of the installed file.
#include "fixtures.h"
#include "installer/ExtractUtils.h"
#include "installer/qorfunction.h"
#include "winapp/errors.h"
#include "winapp/textconv.h"

#include <gtest/gtest.h>

using driver::TempDir;
using fixtures::bytesOf;

namespace {

std::vector<uint8_t> repeated(size_t count, uint8_t byte) { return std::vector<uint8_t>(count, byte); }

// Fills up with zero bytes; a size below the current length would cut instead. "My Saver" is 16
// bytes, so 496 zeros follow it and end the title.
std::vector<uint8_t> padded(std::vector<uint8_t> bytes, size_t size) {
    bytes.resize(size, 0);
    return bytes;
}

// A fixed start value gives the same bytes on every run, and a shorter pattern is the beginning of
// a longer one. Bits 16 to 23 are taken because the low bits of such a generator repeat quickly.
std::vector<uint8_t> patternBytes(size_t size) {
    std::vector<uint8_t> bytes(size);
    uint32_t x = 12345;
    for (auto& b : bytes) b = uint8_t((x = x * 1103515245u + 12345u) >> 16);
    return bytes;
}

}  // namespace

TEST(ReadTitle, GivesTheUnitsBeforeTheFirstZeroOfAtMost512Bytes) {
    // Units are two bytes, low byte first, so 512 bytes of 'x' (0x78) give 256 units of 0x7878,
    // and 600 bytes of 'y' are cut to 256 as well. In an odd size the last byte counts as a unit
    // with a zero high byte: 41 30 42 reads as 0x3041, 0x0042. Texts with an inner zero are given
    // their length, since the wstring constructor would otherwise stop there.
    const struct {
        const char* what;
        std::vector<uint8_t> resource;
        std::wstring expected;
    } cases[] = {
        {"a block of 512 bytes", padded(bytesOf(std::wstring(L"My Saver")), 512), L"My Saver"},
        {"first unit zero", padded(bytesOf(std::wstring(L"\0after", 6)), 512), L""},
        {"no zero unit in 512 bytes", repeated(512, 'x'), std::wstring(256, L'\x7878')},
        {"longer than 512 bytes", repeated(600, 'y'), std::wstring(256, L'\x7979')},
        {"shorter without a zero unit", bytesOf(std::wstring(L"abc")), L"abc"},
        {"odd size", {0x41, 0x30, 0x42}, std::wstring{L'\x3041', L'\x0042'}},
        {"one byte", {0x41}, L"A"},
        {"units beyond Latin", padded(bytesOf(std::wstring(L"Caf\u00E9 \u4E2D\u6587")), 512),
         L"Caf\u00E9 \u4E2D\u6587"},
        {"bytes after the zero unit mean nothing", bytesOf(std::wstring(L"ab\0cd", 5)), L"ab"},
    };
    TempDir dir;
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string probe = dir.file("probe" + std::to_string(++n) + ".exe");
        fixtures::makeProbe(probe, {{"TITLE", c.resource}});
        const auto r = fixtures::runProbe(probe, "title");
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(fixtures::printedUnits(r.output, "title"), c.expected);
    }
}

TEST(ReadTitle, RaisesResourceNotFoundWithoutTitle) {
    TempDir dir;
    const std::string probe = dir.file("probe.exe");
    // SCR is present, so the error can only come from the missing TITLE.
    fixtures::makeProbe(probe, {{"SCR", {1, 2, 3}}});
    const auto r = fixtures::runProbe(probe, "title");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.output, "error:EResNotFound:Resource TITLE not found\n");
}

TEST(ExtractScreenSaver, WritesTheResourceByteForByteReplacingAnExistingFile) {
    // The patterns share their first 1000 bytes, so after the longer file is replaced only its
    // length could betray a leftover: 4000 old bytes would remain if the file were not cut.
    const struct {
        const char* what;
        std::vector<uint8_t> screenSaver;
        std::vector<uint8_t> existing;  // empty: no file before
    } cases[] = {
        {"a new file", patternBytes(150000), {}},
        {"a longer file replaced", patternBytes(1000), patternBytes(5000)},
        {"a shorter file replaced", patternBytes(3000), {'o', 'l', 'd'}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, because the target name is the same and the first case needs
        // it absent.
        TempDir dir;
        const std::string probe = dir.file("probe.exe");
        fixtures::makeProbe(probe, {{"SCR", c.screenSaver}});
        const std::string target = dir.file("My Saver.SCR");
        if (!c.existing.empty()) driver::writeFile(target, c.existing);
        // The path is quoted because the file name contains a space.
        const auto r = fixtures::runProbe(probe, "extract \"" + target + "\"");
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(driver::readFile(target), c.screenSaver);
    }
}

TEST(Payload, EmptyResourcesGiveAnEmptyTitleAndAnEmptyFile) {
    TempDir dir;
    const std::string probe = dir.file("probe.exe");
    driver::copyFile(fixtures::probeProgram("probe_empty.exe"), probe);
    auto r = fixtures::runProbe(probe, "title");
    // An empty title is a normal answer with nothing after the colon, not the error line of a
    // missing resource.
    EXPECT_EQ(r.output, "title:\n");
    const std::string target = dir.file("Empty.SCR");
    // With old content in place, the checks tell a file that was emptied from one that was never
    // opened.
    driver::writeFile(target, "old", 3);
    r = fixtures::runProbe(probe, "extract \"" + target + "\"");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(driver::fileExists(target));
    EXPECT_TRUE(driver::readFile(target).empty());
}

TEST(ExtractScreenSaver, WithoutTheResourceTouchesNoFile) {
    TempDir dir;
    const std::string probe = dir.file("probe.exe");
    fixtures::makeProbe(probe, {{"TITLE", bytesOf(std::wstring(L"T"))}});
    const std::string existing = dir.file("Existing.SCR");
    driver::writeFile(existing, "keep", 4);

    // The resource has to be found before the file is opened for writing; in the other order
    // "keep" would be lost and New.SCR would be left behind empty.
    auto r = fixtures::runProbe(probe, "extract \"" + existing + "\"");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.output, "error:EResNotFound:Resource SCR not found\n");
    EXPECT_EQ(driver::readFile(existing), bytesOf(std::string("keep")));

    r = fixtures::runProbe(probe, "extract \"" + dir.file("New.SCR") + "\"");
    EXPECT_EQ(r.output, "error:EResNotFound:Resource SCR not found\n");
    EXPECT_FALSE(driver::fileExists(dir.file("New.SCR")));
}

TEST(ExtractScreenSaver, ReportsAFileThatCannotBeCreatedWithTheSystemsReason) {
    TempDir dir;
    const std::string probe = dir.file("probe.exe");
    fixtures::makeProbe(probe, {{"SCR", patternBytes(100)}});
    const std::string inUse = dir.file("InUse.SCR");
    driver::writeFile(inUse, "old", 3);
    fixtures::HeldFile held(inUse, 60000);

    // Three different causes: a missing folder, a character no file name may hold, and a file
    // another process has open.
    const std::string cases[] = {dir.file("no such folder\\My Saver.SCR"), dir.file("What?.SCR"), inUse};
    for (const auto& path : cases) {
        SCOPED_TRACE(path);
        // The reason is obtained from the system for the same path, so the test depends on neither
        // fixed wording nor the system's language.
        const std::string reason = fixtures::createErrorText(path);
        ASSERT_FALSE(reason.empty());
        const auto r = fixtures::runProbe(probe, "extract \"" + path + "\"");
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.output, "error:EFCreateError:Cannot create file \"" + path + "\". " + reason + "\n");
    }
    // The holder is ended before the file is read. The old three bytes must still be there, as the
    // refused creation may not cut the file.
    held.holder.kill();
    EXPECT_EQ(driver::readFile(inUse), bytesOf(std::string("old")));
}

TEST(InstalledFilePath, IsTheWindowsFolderTheTitleAndSCR) {
    const std::wstring windows = GetWindowsDir();
    // Names are appended directly, so GetWindowsDir has to end with a separator. The title is
    // never trimmed: "..." plus ".SCR" gives four dots. U+FF3C only looks like a backslash and
    // separates nothing, so that title stays inside the folder.
    const struct {
        std::wstring title;
        std::wstring name;
    } cases[] = {
        {L"My Saver", L"My Saver.SCR"},
        {L"", L".SCR"},
        {L"...", L"....SCR"},
        {L"a..b", L"a..b.SCR"},
        {L"Caf\u00E9", L"Caf\u00E9.SCR"},
        // Kept whole, also where the ANSI code page has no form for a character.
        {L"\u65E5\u672C", L"\u65E5\u672C.SCR"},
        {L"..\uFF3Cevil", L"..\uFF3Cevil.SCR"},
        // Only a device's whole name is one.
        {L"NULL", L"NULL.SCR"},
        {L"COM10", L"COM10.SCR"},
        {L"LPT0", L"LPT0.SCR"},
        {L"my con", L"my con.SCR"},
    };
    for (const auto& c : cases) EXPECT_EQ(InstalledFilePath(c.title), windows + c.name);
}

// A title that leads out of the Windows folder, that a file name cannot take or that names
// a device is refused as a name that cannot be created.
TEST(InstalledFilePath, RefusesATitleThatNamesNoFileInTheWindowsFolder) {
    // The exception text is narrow, so the expected paths are built in the ANSI code page, where
    // the superscript one of the COM title is the byte B9.
    const std::string windows = winapp::WideToAnsi(GetWindowsDir());
    const std::string reason = winapp::SystemErrorText(ERROR_INVALID_NAME);
    // A device is recognised in any letter case, by the part before the first dot and without
    // trailing spaces: "nul.txt" counts as nul and "com9 . ." as com9. The message still shows the
    // title unchanged, so "prn." appears as "prn..SCR".
    const struct {
        std::wstring title;
        std::string shownPath;
    } cases[] = {
        {L"..\\evil", windows + "..\\evil.SCR"},
        {L"system32\\evil", windows + "system32\\evil.SCR"},
        {L"a/b", windows + "a/b.SCR"},
        {L"C:evil", windows + "C:evil.SCR"},
        {L"\\", windows + "\\.SCR"},
        {L"Why?", windows + "Why?.SCR"},
        {L"a\tb", windows + "a\tb.SCR"},
        {L"NUL", windows + "NUL.SCR"},
        {L"con", windows + "con.SCR"},
        {L"Aux  ", windows + "Aux  .SCR"},
        {L"prn.", windows + "prn..SCR"},
        {L"nul.txt", windows + "nul.txt.SCR"},
        {L"COM1", windows + "COM1.SCR"},
        {L"com9 . .", windows + "com9 . ..SCR"},
        {L"LPT1", windows + "LPT1.SCR"},
        {L"lpt9", windows + "lpt9.SCR"},
        {L"COM\u00B9", windows + "COM\xB9.SCR"},
        {L"CONIN$", windows + "CONIN$.SCR"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shownPath);
        // ADD_FAILURE does not leave the loop, so an accepted title is reported and the remaining
        // ones are still tried. Only EFCreateError is caught; another exception type ends the test
        // as a failure.
        try {
            InstalledFilePath(c.title);
            ADD_FAILURE() << "no error";
        } catch (const winapp::EFCreateError& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot create file \"" + c.shownPath + "\". " + reason);
        }
    }
}
