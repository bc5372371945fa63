// The pure pieces of the installer's entry and password change: the command-line split, the
// question's format, the change request's framing and the temporary-copy form.
#include "installer/PinChange.h"
#include "installer/qorfunction.h"
#include "winapp/commandline.h"
#include "winapp/errors.h"
#include "winapp/text.h"
#include "winapp/textconv.h"

#include <gtest/gtest.h>

#include <windows.h>

using Args = std::vector<std::string>;

// Each row gives a whole command line, and expected leaves out its first piece, the program's
// name, so "Tarvel.exe" alone must give an empty list. Both overloads run over the same table: the
// narrow one directly, the wide one on a widened copy of the line.
TEST(CommandLineArguments, SplitsAsTheInstallerNeeds) {
    const struct {
        const char* line;
        Args expected;
    } cases[] = {
        {"Tarvel.exe", {}},
        {"\"C:\\My Files\\Tarvel.exe\" ModifyPin \"C:\\My Files\\Tarvel.exe\"",
         {"ModifyPin", "C:\\My Files\\Tarvel.exe"}},
        {"x ModifiedPin \"C:\\Temp\\{A}.exe\" 1", {"ModifiedPin", "C:\\Temp\\{A}.exe", "1"}},
        {"x \t a\x01"
         "b",
         {"a", "b"}},                // codes 1 to 32 separate
        {"x a\"b c\"d", {"ab cd"}},  // a quoted stretch inside an argument
        {"x \"\"\"\" a", {"a"}},     // pairs of quotes before an argument
        {"x \"\" /s", {"/s"}},       // an empty pair is no argument
        {"x /p \"\"", {"/p"}},
        {"x a \"b c", {"a", "b c"}},  // an open quote runs to the end
        {"x a \"", {"a"}},            // the count stops at the first empty one
        {"\"x y\"z a", {"a"}},        // the program's name is split alike
    };
    // The trace puts the command line into a failure message, since the rows share the same two
    // checks.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(winapp::CommandLineArguments(c.line), c.expected);
        // The wide split, which carries paths outside the ANSI code page, splits alike.
        std::vector<std::wstring> wide;
        // Copying char by char into wchar_t is a right conversion here because the table holds
        // ASCII. A row with a byte above 127 would need a real code page conversion, or the wide
        // expectation would be wrong.
        for (const std::string& a : c.expected) wide.push_back(std::wstring(a.begin(), a.end()));
        const std::string line = c.line;
        EXPECT_EQ(winapp::CommandLineArguments(std::wstring(line.begin(), line.end()).c_str()), wide);
    }
    // The two characters U+65E5 and U+672C are written as escapes, so the result does not depend
    // on the source file's encoding. They must come out of the wide split unchanged.
    EXPECT_EQ(winapp::CommandLineArguments(L"x ModifyPin \"C:\\\u65E5\u672C\\Setup.exe\""),
              (std::vector<std::wstring>{L"ModifyPin", L"C:\\\u65E5\u672C\\Setup.exe"}));
}

// The argument "Sun %d" itself looks like a directive, which shows that inserted text is not
// scanned again: "100%% %s" turns %% into one percent sign, puts the argument in as it stands and
// gives "100% Sun %d".
TEST(FormatOneString, TakesOneStringAndRefusesEveryOtherDirective) {
    const struct {
        const char* pattern;
        const char* expected;  // null: the pattern does not fit
    } cases[] = {
        {"Install screen saver \"%s\"?", "Install screen saver \"Sun %d\"?"},
        {"", ""},
        {"no directive", "no directive"},
        {"100%% %s", "100% Sun %d"},
        {"%s%%", "Sun %d%"},
        {"%d", nullptr},
        {"%n%s", nullptr},
        {"%s %s", nullptr},
        {"%s %", nullptr},
        {"%", nullptr},
        {"%S", nullptr},
        {"%-10s", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        // The test is for a null pointer, not for empty text: the row with the empty pattern
        // expects "" and so takes this branch.
        if (c.expected) {
            EXPECT_EQ(winapp::FormatOneString(c.pattern, "Sun %d"), c.expected);
        } else {
            try {
                winapp::FormatOneString(c.pattern, "Sun");
                // Reached when no exception came. An exception of another type passes the catch
                // below, and the test framework reports it as a failure.
                ADD_FAILURE() << "accepted";
            } catch (const winapp::EConvertError& e) {
                // The message must quote the pattern unformatted, so for "%d" it reads: Format
                // '%d' invalid or incompatible with argument.
                EXPECT_EQ(std::string(e.what()),
                          std::string("Format '") + c.pattern + "' invalid or incompatible with argument");
            }
        }
    }
}

// The damaged requests are made by editing a good one at fixed offsets: the format mark starts at
// byte 0, the version is byte 4 and the first string's count starts at byte 5. A change of the
// encoding has to move these offsets too.
TEST(ChangeRequest, OnlyAWholeRequestDecodes) {
    ChangeRequest sent{L"old \"pw\"", L""};
    const std::vector<uint8_t> whole = EncodeChangeRequest(sent);
    // Both fields start with other text, so the checks below show that decoding replaced them.
    // Without the "y", an untouched newPin would also pass as empty.
    ChangeRequest got{L"x", L"y"};
    ASSERT_TRUE(DecodeChangeRequest(whole, got));
    EXPECT_EQ(got.currentPin, L"old \"pw\"");
    EXPECT_EQ(got.newPin, L"") << "an empty new password is a whole request";

    // Returns a copy without the last n bytes. As the new password is empty, the request ends with
    // that string's count, and cut(2) therefore stops in the middle of it.
    const auto cut = [&](size_t n) { return std::vector<uint8_t>(whole.begin(), whole.end() - n); };
    auto longer = whole;
    // The decoder must account for the whole input, so even a single zero after a good request
    // makes it invalid.
    longer.push_back(0);
    auto otherFormat = whole;
    otherFormat[0] = 'X';
    auto otherVersion = whole;
    otherVersion[4] = 2;
    auto hugeCount = whole;
    // Offset 8 is the highest byte of the four-byte count. The first password has 8 units, so the
    // count becomes 0x7F000008.
    hugeCount[5 + 3] = 0x7F;  // the first string claims far more units than follow
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } bad[] = {
        {"empty", {}},
        {"cut inside the last count", cut(2)},
        {"cut by one byte", cut(1)},
        {"one byte more", longer},
        {"another format", otherFormat},
        {"another version", otherVersion},
        {"a count past the end", hugeCount},
        {"larger than the limit", std::vector<uint8_t>(kMaxChangeRequest + 1)},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.what);
        ChangeRequest r;
        EXPECT_FALSE(DecodeChangeRequest(b.bytes, r));
    }

    // The two passwords have 32000 units of two bytes, 64000 bytes together, which leaves 1536 of
    // the 65536 for the header and counts.
    ChangeRequest large{std::wstring(20000, L'a'), std::wstring(12000, L'b')};
    ChangeRequest back;
    EXPECT_TRUE(DecodeChangeRequest(EncodeChangeRequest(large), back)) << "64 KiB hold two long passwords";
    // The new password follows the 20000 units of the first one, so it matches only if the first
    // count was read and skipped correctly.
    EXPECT_EQ(back.newPin, large.newPin);
}

TEST(IsTemporaryCopyPath, NeedsTheTemporaryDirectoryAndAGuidFolderAndName) {
    // The paths below are joined without a separator, so this relies on the directory ending in a
    // backslash.
    const std::wstring temp = GetTempDir();
    std::wstring lower = temp;
    // Serves the row that mixes a lower-case directory and folder with an upper-case name and
    // .EXE, which must be accepted because Windows paths ignore case.
    for (wchar_t& ch : lower) ch = wchar_t(towlower(ch));
    const std::wstring guid = L"{0123ABCD-EF01-2345-6789-ABCDEF012345}";
    // Differs from guid in the last digit alone, so the row that pairs the two fails unless folder
    // and name are compared in full.
    const std::wstring other = L"{0123ABCD-EF01-2345-6789-ABCDEF012346}";
    const struct {
        std::wstring path;
        bool expected;
    } cases[] = {
        {NewTemporaryCopyPath(), true},
        {temp + guid + L"\\" + guid + L".exe", true},
        {lower + L"{0123abcd-ef01-2345-6789-abcdef012345}\\" + guid + L".EXE", true},
        {temp + guid + L".exe", false},  // no folder of its own
        {temp + guid + L"\\" + other + L".exe", false},
        {temp + L"{0123ABCD-EF01-2345-6789-ABCDEF01234}\\{0123ABCD-EF01-2345-6789-ABCDEF01234}.exe", false},
        {temp + L"{0123ABCD-EF01-2345-6789-ABCDEF01234G}\\{0123ABCD-EF01-2345-6789-ABCDEF01234G}.exe", false},
        {temp + guid + L"\\" + guid + L".exe.exe", false},
        {temp + guid + L"\\" + guid + L".scr", false},
        {temp + L"sub\\" + guid + L"\\" + guid + L".exe", false},
        {L"C:\\windows\\" + guid + L"\\" + guid + L".exe", false},
        {guid + L"\\" + guid + L".exe", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(winapp::WideToAnsi(c.path));
        EXPECT_EQ(IsTemporaryCopyPath(c.path), c.expected);
    }
}
