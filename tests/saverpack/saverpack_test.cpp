// saverpack writes the build resources into copies of programs: read them back through the
// Windows resource functions and compare byte for byte; bad input must leave no output.
#include "driver.h"
#include "installer/StoredPin.h"
#include "installer/qorfunction.h"
#include "saverpackrun.h"
#include "swfwriter/moviewriter.h"
#include "swfwriter/scriptcompiler.h"
#include "winapp/handles.h"
#include "winapp/textconv.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <map>

using driver::TempDir;
using saverpackrun::inQuotes;
using saverpackrun::saverpack;

namespace {

// A plain program that stands in for the screensaver and the installer.
std::wstring plainProgram() { return driver::widen(driver::selfDir()) + L"..\\driver\\recorder.exe"; }

// The bytes are a copy, so a result stays usable after the module it was read from has been
// released. Language 0 is the neutral one, which the tests below expect of the resources that
// saverpack adds.
struct ResourceInfo {
    std::vector<uint8_t> bytes;
    LANGID language;
};

// Every raw-data resource of a program file, by name.
std::map<std::wstring, ResourceInfo> rcdataOf(const std::wstring& path) {
    // Starts empty and is returned empty when the file cannot be loaded as an image. A caller that
    // then asks with at() gets an exception, while count() gives 0, so tests that expect a
    // resource to be absent first need proof that the file was written.
    std::map<std::wstring, ResourceInfo> found;
    const winapp::Module image = winapp::LoadResourceImage(path);
    if (!image) return found;
    // The enumeration functions take plain function pointers, so the lambdas below cannot capture
    // anything. What they need travels in this struct, whose address is passed through the
    // LONG_PTR argument; it lives on this stack frame, which is enough because both enumerations
    // finish before they return.
    struct Ctx {
        HMODULE module;
        std::map<std::wstring, ResourceInfo>* found;
        std::wstring name;
    } ctx{image.get(), &found, {}};
    // Type 10 is RT_RCDATA. The enumeration nests: the outer callback runs once for a name, and
    // the inner one once for each language under that name.
    EnumResourceNamesW(
        image.get(), MAKEINTRESOURCEW(10),
        [](HMODULE m, LPCWSTR type, LPWSTR name, LONG_PTR p) -> BOOL {
            auto* c = reinterpret_cast<Ctx*>(p);
            // A resource may be identified by a number instead of a text, and then the pointer is
            // the number itself and must not be read as a string. Number 5 is filed under the text
            // "5".
            c->name = IS_INTRESOURCE(name) ? std::to_wstring(uintptr_t(name)) : std::wstring(name);
            // The language is not known beforehand, so it is enumerated as well. The outer context
            // pointer is handed on unchanged, which is how the inner callback finds the name set
            // just above.
            EnumResourceLanguagesW(
                m, type, name,
                [](HMODULE m2, LPCWSTR type2, LPCWSTR name2, WORD lang, LONG_PTR p2) -> BOOL {
                    auto* c2 = reinterpret_cast<Ctx*>(p2);
                    // The lookup names the exact language, because a lookup without one would let
                    // Windows choose among several. If a name exists in two languages, the later
                    // one enumerated replaces the earlier in the map.
                    HRSRC info = FindResourceExW(m2, type2, name2, lang);
                    // LockResource gives a pointer into the loaded image, not an allocation: there
                    // is nothing to free, but the bytes must be copied before the module goes out
                    // of scope.
                    const auto* data = static_cast<const uint8_t*>(LockResource(LoadResource(m2, info)));
                    const DWORD size = SizeofResource(m2, info);
                    (*c2->found)[c2->name] = {std::vector<uint8_t>(data, data + size), lang};
                    // TRUE asks for the next language; FALSE would end the enumeration early.
                    return TRUE;
                },
                p);
            return TRUE;
        },
        reinterpret_cast<LONG_PTR>(&ctx));
    return found;
}

// Gives the text as it lies in memory, two bytes a unit with the low byte first and no terminating
// zero. "AB" becomes 41 00 42 00. The factor 2 holds because wchar_t has 16 bits on Windows.
std::vector<uint8_t> utf16(const std::wstring& s) {
    const auto* p = reinterpret_cast<const uint8_t*>(s.data());
    return std::vector<uint8_t>(p, p + s.size() * 2);
}

// Takes the size from the string object, so zero bytes inside it survive, as the length prefixes
// of the language table need.
std::vector<uint8_t> bytesOf(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// The smallest movie saverpack takes: header, empty stage rectangle, rate, frame count, one
// ShowFrame, End.
const std::vector<uint8_t> kSmallestMovie{'F', 'W', 'S', 6, 17, 0, 0, 0, 0, 0, 12, 1, 0, 0x40, 0, 0, 0};

// A playable movie whose one tag, of a kind no player knows, holds payload bytes of every
// value; the header declares version and length as given (0: the true length).
std::vector<uint8_t> movieWithPayload(size_t payload, uint8_t version = 6, uint32_t declared = 0) {
    // These 13 bytes are the signature and version (4), the file length (4, filled in at the end),
    // an empty rectangle (1), the rate 12.0 as 8.8 fixed point (2) and a frame count of 1 (2).
    std::vector<uint8_t> movie{'F', 'W', 'S', version, 0, 0, 0, 0, 0, 0, 12, 1, 0};
    // Appends the value's lowest bytes, low byte first, as SWF stores its numbers. put(0x40, 2)
    // adds 40 00.
    const auto put = [&](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) movie.push_back(uint8_t(value >> (8 * i)));
    };
    // A tag header holds the code in its upper ten bits and the length in its lower six. The
    // length 0x3F means that the real length follows in four bytes, so code 1000 gives 0xFA3F,
    // stored as 3F FA.
    put((1000 << 6) | 0x3F, 2);
    put(uint32_t(payload), 4);
    // Seven is odd, so each run of 256 bytes goes through all byte values, and i / 256 shifts the
    // next run by one: byte 0 is 0 and byte 256 is 1. Blocks that were swapped or repeated would
    // therefore show in a comparison.
    for (size_t i = 0; i < payload; ++i) movie.push_back(uint8_t(i * 7 + i / 256));
    put(0x40, 2);  // ShowFrame
    put(0, 2);     // End
    // The true length is the payload plus 23: 13 bytes of header, 6 of the tag's header and 2 each
    // for ShowFrame and End. A payload of 3000 makes 3023 bytes, a number the bad input cases
    // quote.
    const uint32_t length = declared ? declared : uint32_t(movie.size());
    for (int i = 0; i < 4; ++i) movie[4 + i] = uint8_t(length >> (8 * i));
    return movie;
}

// The same body behind a CWS header: zlib-compressed, cut to keep bytes of it when keep is set.
std::vector<uint8_t> compressed(const std::vector<uint8_t>& plain, size_t keep = 0) {
    // compress needs to know the room it has and replaces this value with the size it really used.
    // compressBound gives the worst case, so the buffer is large enough even for bytes that do not
    // shrink.
    uLongf size = compressBound(uLong(plain.size() - 8));
    // The first 8 bytes, which are signature, version and length, stay uncompressed in a CWS file.
    // The length among them still counts the uncompressed file, so copying it from the plain movie
    // is right.
    std::vector<uint8_t> out(8 + size);
    std::copy(plain.begin(), plain.begin() + 8, out.begin());
    out[0] = 'C';
    compress(out.data() + 8, &size, plain.data() + 8, uLong(plain.size() - 8));
    // Cuts off the unused part of the worst-case buffer. With keep at 40 the file has 48 bytes and
    // its zlib stream breaks off in the middle.
    out.resize(8 + (keep ? keep : size));
    return out;
}

// An icon file of two images: a 16 x 16 bitmap of 32 bits and a PNG picture (of which only
// the signature matters here).
std::vector<uint8_t> iconFile() {
    // A 40-byte header, 16 x 16 pixels of 4 bytes, and a mask of one bit a pixel whose rows are
    // padded to 4 bytes: 40 + 1024 + 64 = 1128 bytes.
    std::vector<uint8_t> bitmap(40 + 16 * 16 * 4 + 16 * 4, 0);
    // The height is 32 for a picture 16 high, because an icon's bitmap header counts the colour
    // rows and the mask rows together.
    const uint32_t header[] = {40, 16, 32};  // size, width, height (the colours and the mask)
    std::memcpy(bitmap.data(), header, sizeof header);
    bitmap[12] = 1;   // planes
    bitmap[14] = 32;  // bits
    // Gives the pixels changing values, so that a copy taken from the wrong offset would not
    // compare equal.
    for (size_t i = 40; i < 40 + 16 * 16 * 4; ++i) bitmap[i] = uint8_t(i * 3);
    std::vector<uint8_t> png{0x89, 'P', 'N', 'G', 13, 10, 26, 10};
    png.resize(60, 0x5A);
    // The icon directory's head: a reserved 0, type 1 for icons, and the number of images, 2, each
    // in two bytes.
    std::vector<uint8_t> file{0, 0, 1, 0, 2, 0};
    // Appends one 16-byte directory entry: width, height, colour count, a reserved byte, planes,
    // bits a pixel, then the image's size and its offset from the start of the file, each in four
    // bytes with the low byte first.
    const auto entry = [&](uint8_t side, uint16_t bits, const std::vector<uint8_t>& image, uint32_t offset) {
        file.insert(file.end(), {side, side, 0, 0, 1, 0, uint8_t(bits), uint8_t(bits >> 8)});
        for (uint32_t v : {uint32_t(image.size()), offset})
            for (int i = 0; i < 4; ++i) file.push_back(uint8_t(v >> (8 * i)));
    };
    // The images follow the directory of 6 + 2 * 16 = 38 bytes. The bitmap thus starts at 38 and
    // the PNG at 38 + 1128 = 1166; the two inserts below must keep this order.
    entry(16, 32, bitmap, 6 + 2 * 16);
    // A side of 0 stands for 256 pixels, since the field has one byte.
    entry(0, 32, png, uint32_t(6 + 2 * 16 + bitmap.size()));
    file.insert(file.end(), bitmap.begin(), bitmap.end());
    file.insert(file.end(), png.begin(), png.end());
    return file;
}

class SaverpackTest : public ::testing::Test {
protected:
    TempDir dir;
    std::wstring path(const char* name) const { return driver::widen(dir.file(name)); }

    // A movie file and a screensaver made from it.
    std::wstring makeSaver(const std::vector<uint8_t>& movie, const std::wstring& options = L"") {
        // Writes movie.swf and My.scr under the same names in each call. A second call within one
        // test finds My.scr there and has to pass --force in its options, or saverpack refuses.
        driver::writeFile(dir.file("movie.swf"), movie);
        const auto r = saverpack(L"saver --movie " + inQuotes(path("movie.swf")) + L" --out " +
                                 inQuotes(path("My.scr")) + L" --from " + inQuotes(plainProgram()) + options);
        // EXPECT and not ASSERT, because an ASSERT returns from the function without a value and
        // so compiles only in functions that return void. After a failure the path is still
        // returned, and the test goes on to fail at its own checks.
        EXPECT_EQ(r.exitCode, 0) << r.output;
        return path("My.scr");
    }
};

TEST_F(SaverpackTest, SaverCarriesTheMovieByteForByte) {
    // More than 65535 bytes, so a size kept in 16 bits anywhere on the way would show as a shorter
    // resource. The whole movie has 70023 bytes.
    const std::vector<uint8_t> movie = movieWithPayload(70000);
    const auto saver = makeSaver(movie);

    const auto res = rcdataOf(saver);
    // Stops the test here if the movie is missing, since at() in the next lines would throw.
    ASSERT_EQ(res.count(L"SWF"), 1u);
    EXPECT_EQ(res.at(L"SWF").bytes, movie);
    EXPECT_EQ(res.at(L"SWF").language, 0);
    EXPECT_EQ(res.count(L"SWFMUTE"), 0u) << "the sound plays unless --mute is given";
    EXPECT_TRUE(saverpackrun::temporaryFiles(dir.path()).empty());
}

TEST_F(SaverpackTest, SaverNamesTheOutsideFilesTheMovieLoadsInOneLine) {
    // Builds a real movie with a script, because the names of the loaded files have to be found
    // inside compiled code. The third string, 'Welcome.', is passed to no load call and must not
    // be listed.
    swfwriter::Movie loading(8, swfwriter::Rect{0, 2000, 0, 2000}, 12.0);
    loading.doAction(
        swfwriter::compileScript("var x = new XML(); x.load('news.xml'); var v = new LoadVars();"
                                 "v.load('http://example.com/vars.php'); var title = 'Welcome.';"));
    loading.showFrame();
    loading.end();
    const struct {
        std::vector<uint8_t> movie;
        const char* said;
    } cases[] = {
        {loading.finish(),
         "saverpack: the movie loads files from outside, which a screensaver does not get: news.xml, "
         "http://example.com/vars.php\r\n"},
        {kSmallestMovie, ""},
    };
    // Both rounds write the same My.scr, hence the --force in the command.
    for (const auto& c : cases) {
        driver::writeFile(dir.file("movie.swf"), c.movie);
        const auto r = saverpack(L"saver --movie " + inQuotes(path("movie.swf")) + L" --out " +
                                 inQuotes(path("My.scr")) + L" --from " + inQuotes(plainProgram()) + L" --force");
        EXPECT_EQ(r.exitCode, 0);
        // The line (or none) before the one that says what was written.
        EXPECT_EQ(r.output.substr(0, r.output.find("saverpack: wrote ")), c.said) << r.output;
    }
}

TEST_F(SaverpackTest, MuteKeepsItsFlagBesideTheMovie) {
    // The flag is a resource of its own holding the single byte 1; the movie beside it must stay
    // unchanged.
    const auto res = rcdataOf(makeSaver(kSmallestMovie, L" --mute"));
    EXPECT_EQ(res.at(L"SWF").bytes, kSmallestMovie);
    ASSERT_EQ(res.count(L"SWFMUTE"), 1u);
    EXPECT_EQ(res.at(L"SWFMUTE").bytes, std::vector<uint8_t>{1});
    EXPECT_EQ(res.at(L"SWFMUTE").language, 0);
}

// How the screensaver places its movie rides beside it: the scale mode's byte, then the bars'
// colour; the defaults leave nothing.
TEST_F(SaverpackTest, SaverKeepsHowItPlacesTheMovie) {
    // The stored form has one byte for the mode, or four when a bar colour is given. A colour
    // alone still needs the mode before it, so "--bar-color #00ff80" stores 0, 0, 255, 128, with 0
    // for show-all. The report repeats the colour as it was typed, with or without the # sign.
    const struct {
        const wchar_t* options;
        std::vector<uint8_t> stored;  // empty: no resource
        const char* said;             // in the line that names what was written
    } cases[] = {
        {L"", {}, "(the screensaver with "},
        {L" --scale show-all", {}, ".swf)"},
        {L" --scale exact-fit", {1}, ", exact-fit)"},
        {L" --scale no-border", {2}, ", no-border)"},
        {L" --scale no-scale --bar-color 102030", {3, 0x10, 0x20, 0x30}, ", no-scale, bars in 102030)"},
        {L" --bar-color #00ff80", {0, 0x00, 0xFF, 0x80}, ", bars in #00ff80)"},
    };
    // The rounds share one directory and one output name, so --force is added to each.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.options);
        const auto saver = makeSaver(kSmallestMovie, std::wstring(c.options) + L" --force");
        const auto res = rcdataOf(saver);
        // A missing resource is turned into an empty vector, so that one comparison serves both
        // the defaults and the stored cases.
        EXPECT_EQ(res.count(L"SWFFIT") ? res.at(L"SWFFIT").bytes : std::vector<uint8_t>(), c.stored);
        // Packs the same movie a second time, because makeSaver keeps its output to itself and the
        // wording of the report is wanted here.
        const auto r = saverpack(L"saver --movie " + inQuotes(path("movie.swf")) + L" --out " + inQuotes(saver) +
                                 L" --from " + inQuotes(plainProgram()) + c.options + L" --force");
        EXPECT_NE(r.output.find(c.said), std::string::npos) << r.output;
    }
}

// --password-stdin takes the first line of standard input as UTF-8, without its line break;
// no line, a broken one or one too long is refused, and so are both ways at once.
TEST_F(SaverpackTest, InstallerTakesThePasswordFromItsInput) {
    // The installer needs a real screensaver as its input, as it checks that a movie is inside.
    const auto saver = makeSaver(kSmallestMovie);
    const std::wstring command = L"installer --saver " + inQuotes(saver) + L" --title T --out " +
                                 inQuotes(path("Setup.exe")) + L" --from " + inQuotes(plainProgram()) + L" --force";
    // The third text sits exactly on the limit: 4096 bytes are accepted and the line break after
    // them does not count. Its password is null because the expected text is built where it is
    // compared. The first shows that both \r and \n are dropped and that the second line is
    // ignored.
    const struct {
        std::string input;
        const wchar_t* password;
    } taken[] = {
        {"open sesame\r\nthe next line\n", L"open sesame"},
        {"p\xC3\xA4ss \"w\" ", L"p\u00e4ss \"w\" "},  // without a line break, blanks and quotes kept
        {std::string(4096, 'k') + "\n", nullptr},
    };
    // Each round replaces Setup.exe, which the --force in the shared command allows.
    for (const auto& t : taken) {
        const auto r = saverpack(command + L" --password-stdin --allow-change", t.input);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_TRUE(saverpackrun::onlyWrote(r, dir.file("Setup.exe"))) << r.output;
        // The resource holds no readable password, so the test cannot compare bytes. It reads the
        // resource back through the installer's own class and asks whether the password fits.
        const StoredPin stored = StoredPin::FromResource(rcdataOf(path("Setup.exe")).at(L"SWFPIN").bytes);
        EXPECT_TRUE(stored.Matches(t.password ? std::wstring(t.password) : std::wstring(4096, L'k')));
    }
    // The bytes C3 28 are broken UTF-8, since C3 opens a character of two bytes and 28 cannot
    // continue one. The 4097 bytes are one past the limit that the accepted cases reach.
    const struct {
        std::string input;
        const wchar_t* options;
        const char* message;
    } refused[] = {
        {"", L" --password-stdin", "standard input holds no password"},
        {"\n", L" --password-stdin", "standard input holds no password"},
        {"ab\xC3\x28\n", L" --password-stdin", "not valid UTF-8"},
        {std::string(4097, 'k'), L" --password-stdin", "longer than 4096 bytes"},
        {"x\n", L" --password-stdin --password y", "not both"},
    };
    for (const auto& c : refused) {
        // The accepted rounds left a Setup.exe behind, and it has to go first: otherwise its
        // presence after a refusal would say nothing.
        DeleteFileA(dir.file("Setup.exe").c_str());
        const auto r = saverpack(command + c.options, c.input);
        EXPECT_EQ(r.exitCode, 1) << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        EXPECT_FALSE(driver::fileExists(dir.file("Setup.exe")));
    }
}

TEST_F(SaverpackTest, InstallerCarriesEveryResourceInItsLayout) {
    const auto saver = makeSaver(kSmallestMovie);
    // A title with blanks, brackets and a letter outside ASCII, to see that it reaches the
    // resource as UTF-16 and is not mangled by the command line.
    const std::wstring title = L"Sonnenuntergang \u00fc (Teil 2)";
    const std::wstring password = L"open \"sesame\" 123";
    // The table gathers the forms a hand-written file may take: a byte order mark, both kinds of
    // line break, an empty line, a value with an equals sign in it and an empty value.
    driver::writeFile(dir.file("lang.txt"), bytesOf("\xEF\xBB\xBFLangId=English\r\n\nRUI_SS_Install=Inst=all\n"
                                                    "CUI_Player_NewPin=\n"));
    // Inside the quoted password, \" stands for a quote, so saverpack receives the text open
    // "sesame" 123. The table has three of the installer's keys, hence --allow-missing-keys, which
    // turns the refusal into a notice.
    const auto r = saverpack(L"installer --saver " + inQuotes(saver) + L" --title " + inQuotes(title) + L" --out " +
                             inQuotes(path("Setup.exe")) + L" --password \"open \\\"sesame\\\" 123\" --allow-change" +
                             L" --lang " + inQuotes(path("lang.txt")) + L" --allow-missing-keys --from " +
                             inQuotes(plainProgram()));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // The keys it lacks are named once more, then what was written.
    EXPECT_EQ(r.output.rfind("saverpack: " + dir.file("lang.txt") +
                                 " lacks keys that the installer asks for, whose texts it will show empty: "
                                 "CUI_Player_PinCaption, ",
                             0),
              0u)
        << r.output;
    EXPECT_NE(r.output.find("\r\nsaverpack: wrote " + dir.file("Setup.exe") + " ("), std::string::npos) << r.output;

    // From here the finished installer is read back, one resource at a time.
    const auto res = rcdataOf(path("Setup.exe"));
    // The screensaver travels as the whole file, including the movie and flags packed into it
    // before.
    EXPECT_EQ(res.at(L"SCR").bytes, driver::readFile(dir.file("My.scr")));

    // The title's resource has a fixed size of 512 bytes, or 256 units, filled up with zeros. This
    // title has 26 units, so 52 bytes are text and 460 are zero. As titles may have at most 255
    // units, at least one zero ends the text.
    std::vector<uint8_t> block = utf16(title);
    block.resize(512, 0);
    EXPECT_EQ(res.at(L"TITLE").bytes, block);

    // The password's hash, from which it cannot be read back; the installer checks it.
    const StoredPin stored = StoredPin::FromResource(res.at(L"SWFPIN").bytes);
    EXPECT_TRUE(stored.Matches(password));
    // The same password without its quotes must not fit, which shows that they were kept and
    // hashed.
    EXPECT_FALSE(stored.Matches(L"open sesame 123"));

    // The resource for --allow-change is a single byte 1; the next test shows that it is left out
    // when the option is not given.
    EXPECT_EQ(res.at(L"SWFMODIFYPIN").bytes, std::vector<uint8_t>{1});

    // Builds the expected table: keys and values in turn, each preceded by its length in two
    // bytes, low byte first. "LangId" becomes 06 00 and six letters, and the empty value is just
    // 00 00. The line is split at its first equals sign, so "Inst=all" stays one value.
    std::string table;
    for (const char* s : {"LangId", "English", "RUI_SS_Install", "Inst=all", "CUI_Player_NewPin", ""}) {
        // The high byte of the length can be a constant zero because each of these texts is
        // shorter than 256 bytes.
        table += char(strlen(s)) + std::string(1, '\0') + s;
    }
    EXPECT_EQ(res.at(L"MULTILANG").bytes, bytesOf(table));

    // Checks the language of whatever was found, not of a fixed list, so a resource added later is
    // covered as well. The name is narrowed only for the failure message.
    for (const auto& [name, info] : res) EXPECT_EQ(info.language, 0) << std::string(name.begin(), name.end());
}

TEST_F(SaverpackTest, OptionalResourcesStayOutWhenNotAsked) {
    const auto saver = makeSaver(kSmallestMovie);
    const auto r = saverpack(L"installer --saver " + inQuotes(saver) + L" --title \"\" --allow-empty-title --out " +
                             inQuotes(path("Setup.exe")) + L" --from " + inQuotes(plainProgram()));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // An empty title still leaves its resource, as 512 zero bytes, whereas the optional ones must
    // be missing altogether and not present with an empty content.
    const auto res = rcdataOf(path("Setup.exe"));
    EXPECT_EQ(res.count(L"SCR"), 1u);
    EXPECT_EQ(res.at(L"TITLE").bytes, std::vector<uint8_t>(512, 0));
    for (const wchar_t* absent : {L"SWFPIN", L"SWFMODIFYPIN", L"MULTILANG"}) EXPECT_EQ(res.count(absent), 0u);
}

TEST(ScramblePin, IsItsOwnInverseAndLeavesHighUnitsAlone) {
    // Holds each 16-bit unit once. The counter is wider than 16 bits because a 16-bit one would
    // wrap at 0xFFFF and the loop would not end.
    std::wstring every;
    for (unsigned u = 1; u <= 0xFFFF; ++u) every += wchar_t(u);
    // The zero goes last and counts in the size, so the comparison of sizes below also catches
    // code that stops at a zero unit.
    every += L'\0';
    const std::wstring once = ScramblePin(every);
    ASSERT_EQ(once.size(), every.size());
    // Being its own inverse, the function serves for both directions: applying it to the result
    // must restore the text.
    EXPECT_EQ(ScramblePin(once), every);
    // Units from 128 up pass unchanged, and those below 128 stay below 128. The two ranges
    // therefore never mix, and the second pass treats a unit in the same way as the first.
    for (size_t i = 0; i < every.size(); ++i) {
        if (every[i] >= 128) EXPECT_EQ(once[i], every[i]) << i;
        else EXPECT_LT(unsigned(once[i]), 128u) << i;
    }
    EXPECT_EQ(ScramblePin(L""), L"");
    // The checks above would also hold for a function that returns its input, so one text must
    // really change.
    EXPECT_NE(ScramblePin(L"secret"), L"secret");
}

// Each bad input gets a one-line error, a non-zero exit and no output file.
struct BadInput {
    // Becomes the last part of the test's name, so it has to be unique among the cases and made of
    // letters, digits and underscores.
    const char* what;
    // "{ship}" and "{from}" are filled in too. "{saver}", "{out}" and "{from}" bring their own
    // quotes, while "{dir}" and "{ship}" are bare folder names; an argument built from those needs
    // quotes written around it.
    std::wstring args;  // "{saver}", "{out}" and "{dir}" are filled in
    // A part of the expected error line, not the whole of it.
    const char* message;
};

// Takes the directory and makeSaver from the fixture above and adds the parameter, so that one
// test body runs for each case.
class SaverpackBadInput : public SaverpackTest, public ::testing::WithParamInterface<BadInput> {};

// Replaces each occurrence of each key, searching from the start again after a replacement. A
// value must not contain its own key, or the inner loop would never end.
std::wstring fill(std::wstring s, const std::map<std::wstring, std::wstring>& values) {
    for (const auto& [key, value] : values)
        for (size_t at; (at = s.find(key)) != std::wstring::npos;) s.replace(at, key.size(), value);
    return s;
}

TEST_P(SaverpackBadInput, FailsCleanlyWithoutOutput) {
    // Comes before the files below are written, because it uses the name movie.swf, which is later
    // overwritten with something that is no movie.
    const auto saver = makeSaver(kSmallestMovie);
    driver::writeFile(dir.file("noeq.txt"), bytesOf("LangId=English\nJustAKey\n"));
    // One byte more than the 65535 that fit into the two-byte length of the language table.
    driver::writeFile(dir.file("long.txt"), bytesOf("K=" + std::string(65536, 'v') + "\n"));
    driver::writeFile(dir.file("empty.swf"), bytesOf(""));
    driver::writeFile(dir.file("blank.txt"), bytesOf("\r\n\n"));
    // The literal is split after \x28 because the next letter, a, is a hexadecimal digit and would
    // otherwise be read as part of the escape.
    driver::writeFile(dir.file("badutf8.txt"), bytesOf("LangId=English\nRUI_SS_Install=Inst\xC3\x28"
                                                       "all\n"));
    // Valid UTF-8, but two Japanese characters. The case relies on a system whose ANSI code page
    // lacks them; under code page 932 they would have a form. The case with such a title rests on
    // the same condition.
    driver::writeFile(dir.file("notcp.txt"), bytesOf("RUI_SS_Install=\xE6\x97\xA5\xE6\x9C\xAC\n"));
    // One %s for the title, which is right, and then a percent sign on its own.
    driver::writeFile(dir.file("percent.txt"), bytesOf("RUI_SS_AskInstall=Install \"%s\"? 100% free\n"));
    // Two places for one title. The key is in small letters, yet the expected message spells it
    // RUI_SS_AskInstall, as the installer does.
    driver::writeFile(dir.file("twotitles.txt"), bytesOf("rui_ss_askinstall=%s or %s?\n"));
    // Starts like a movie but is given as --saver, where a Windows program is expected.
    driver::writeFile(dir.file("movie.swf"), bytesOf("FWS\x06 not a program"));
    driver::writeFile(dir.file("good.swf"), kSmallestMovie);
    const auto whole = movieWithPayload(3000);
    // Keeps 1511 of the 3023 bytes while the header still declares 3023; the expected message
    // names both numbers.
    driver::writeFile(dir.file("half.swf"), std::vector<uint8_t>(whole.begin(), whole.begin() + whole.size() / 2));
    driver::writeFile(dir.file("halfz.swf"), compressed(whole, 40));
    // The zlib stream is whole here, but the header declares 5000 bytes. Without the 8
    // uncompressed ones that makes 4992, while the body really decompresses to 3023 - 8 = 3015.
    driver::writeFile(dir.file("longz.swf"), compressed(movieWithPayload(3000, 6, 5000)));
    auto tagPast = movieWithPayload(3000);
    // After 13 bytes of movie header and 6 of the tag's header, 2 bytes of the promised 3000
    // remain.
    tagPast.resize(21);
    // Corrects the declared length to 21. Otherwise the file would be refused as cut short and the
    // check of the tags would not be reached.
    for (int i = 0; i < 4; ++i) tagPast[4 + i] = uint8_t(tagPast.size() >> (8 * i));
    driver::writeFile(dir.file("tagpast.swf"), tagPast);
    // The length of 15 is correct and the End marker is there, so the absence of tags is the one
    // thing left to refuse.
    driver::writeFile(dir.file("notags.swf"),
                      std::vector<uint8_t>{'F', 'W', 'S', 6, 15, 0, 0, 0, 0, 0, 12, 1, 0, 0, 0});
    driver::writeFile(dir.file("v99.swf"), movieWithPayload(10, 99));
    // Has LangId and RUI_SS_Install and lacks the rest, so the message starts its list with the
    // two keys that come after LangId in the installer's order.
    driver::writeFile(dir.file("partial.txt"),
                      bytesOf("LangId=German\nRUI_SS_Install=Bildschirmschoner installieren\n"));
    CreateDirectoryA(dir.file("sub").c_str(), nullptr);
    // A proper icon header that announces 0 images.
    driver::writeFile(dir.file("noimage.ico"), std::vector<uint8_t>{0, 0, 1, 0, 0, 0});
    // One image of 1000 bytes, of which 10 are there.
    std::vector<uint8_t> pastEnd{0, 0, 1, 0, 1, 0, 16, 16, 0, 0, 1, 0, 32, 0, 0xE8, 3, 0, 0, 22, 0, 0, 0};
    // The image should run from 22 to 1022, but the file ends at 32. The filler 40 equals the size
    // field's first byte in a bitmap header, so the beginning looks like a bitmap and the length
    // is what is wrong.
    pastEnd.resize(pastEnd.size() + 10, 40);
    driver::writeFile(dir.file("pastend.ico"), pastEnd);
    // Size 8 at offset 22 lies wholly inside the file, so the bounds are right and the content is
    // judged: it begins neither with a bitmap header nor with the PNG signature.
    std::vector<uint8_t> junk{0, 0, 1, 0, 1, 0, 16, 16, 0, 0, 1, 0, 32, 0, 8, 0, 0, 0, 22, 0, 0, 0};
    junk.insert(junk.end(), {1, 2, 3, 4, 5, 6, 7, 8});
    driver::writeFile(dir.file("junk.ico"), junk);
    const std::wstring out = path("Out.exe");
    // Fills the case's command with this test's own paths; what the case does not mention is
    // simply not replaced.
    const std::wstring args = fill(GetParam().args, {{L"{saver}", inQuotes(saver)},
                                                     {L"{out}", inQuotes(out)},
                                                     {L"{dir}", driver::widen(dir.path())},
                                                     {L"{ship}", driver::widen(driver::shipDir())},
                                                     {L"{from}", inQuotes(plainProgram())}});
    const auto r = saverpack(args);
    EXPECT_EQ(r.exitCode, 1) << r.output;
    // rfind with position 0 can match only at the very start, so this asks whether the output
    // begins with the program's name.
    EXPECT_EQ(r.output.rfind("saverpack: ", 0), 0u) << r.output;
    EXPECT_NE(r.output.find(GetParam().message), std::string::npos) << r.output;
    // Exactly one line break means one line: a bad input must not set off a series of messages.
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
    EXPECT_FALSE(driver::fileExists(dir.file("Out.exe")));
    EXPECT_TRUE(saverpackrun::temporaryFiles(dir.path()).empty());
    // Neither a placeholder of a system text nor a name of our own temporary files.
    for (const char* inner : {"%1", "spk", ".tmp", "saverpack-tmp"})
        EXPECT_EQ(r.output.find(inner), std::string::npos) << inner;
}

// The cases that expect "it is the same file as" all give --force. Without it the output could be
// refused just because it exists, and the rule that an input is never overwritten, even by force
// or under another spelling, would go untested.
INSTANTIATE_TEST_SUITE_P(
    Cases, SaverpackBadInput,
    ::testing::Values(
        BadInput{"MissingMovie", L"saver --movie \"{dir}none.swf\" --out {out} --from {from}", "cannot read"},
        BadInput{"MovieNotAnSwf", L"saver --movie \"{dir}noeq.txt\" --out {out} --from {from}",
                 "is not a playable SWF movie: not an SWF file"},
        BadInput{"MovieCutShort", L"saver --movie \"{dir}half.swf\" --out {out} --from {from}",
                 "half.swf is not a playable SWF movie: the file is cut short: it has 1511 bytes of the 3023"},
        BadInput{"MovieCompressedCutShort", L"saver --movie \"{dir}halfz.swf\" --out {out} --from {from}",
                 "its compressed body decompresses to"},
        BadInput{"MovieCompressedShorterThanDeclared", L"saver --movie \"{dir}longz.swf\" --out {out} --from {from}",
                 "decompresses to 3015 bytes, not to the 4992 bytes its header declares"},
        BadInput{"MovieTagPastTheEnd", L"saver --movie \"{dir}tagpast.swf\" --out {out} --from {from}",
                 "tag 1 (code 1000) declares 3000 bytes but only 2 bytes follow"},
        BadInput{"MovieWithoutTags", L"saver --movie \"{dir}notags.swf\" --out {out} --from {from}", "holds no tags"},
        BadInput{"MovieVersion99", L"saver --movie \"{dir}v99.swf\" --out {out} --from {from}",
                 "SWF version 99 is newer than any this player reads (1 to 64)"},
        BadInput{"MovieIsAFolder", L"saver --movie \"{dir}sub\" --out {out} --from {from}",
                 "sub is a folder, not a file"},
        BadInput{"FromIsNoProgram", L"saver --movie \"{dir}good.swf\" --out {out} --from \"{dir}good.swf\"",
                 "good.swf is not a Windows program"},
        BadInput{"OutIsTheMovie", L"saver --movie \"{dir}good.swf\" --out \"{dir}good.swf\" --from {from}",
                 "will not write"},
        BadInput{"OutIsTheMovieInCapitals",
                 L"saver --movie \"{dir}good.swf\" --out \"{dir}GOOD.SWF\" --force --from {from}",
                 "it is the same file as"},
        BadInput{"OutIsTheMovieThroughDots",
                 L"saver --movie \"{dir}good.swf\" --out \"{dir}sub\\..\\.\\good.swf\" --force --from {from}",
                 "it is the same file as"},
        BadInput{"OutIsThePlainProgram", L"saver --movie \"{dir}good.swf\" --out {from} --force --from {from}",
                 "it is the same file as"},
        BadInput{"OutIsTheShippedSaver",
                 L"saver --movie \"{dir}good.swf\" --out \"{ship}Omberly.scr\" --force --from {from}",
                 "it is the same file as"},
        BadInput{"OutIsTheSaver", L"installer --saver {saver} --title T --out {saver} --force --from {from}",
                 "it is the same file as"},
        BadInput{"OutIsTheLanguageTable",
                 L"installer --saver {saver} --title T --lang \"{dir}noeq.txt\" --out \"{dir}noeq.txt\" --force --from "
                 L"{from}",
                 "it is the same file as"},
        BadInput{"OutIsAFolder", L"saver --movie \"{dir}good.swf\" --out \"{dir}sub\" --from {from}",
                 "sub is a folder; name the file to write inside it"},
        BadInput{"OutFolderMissing", L"saver --movie \"{dir}good.swf\" --out \"{dir}no\\sub\\Out.exe\" --from {from}",
                 "Out.exe: the folder"},
        BadInput{"IconWithoutHeader",
                 L"saver --movie \"{dir}good.swf\" --out {out} --icon \"{dir}noeq.txt\" --from {from}",
                 "noeq.txt is not an icon file: no icon header"},
        BadInput{"IconWithoutImages",
                 L"saver --movie \"{dir}good.swf\" --out {out} --icon \"{dir}noimage.ico\" --from {from}",
                 "is not an icon file: it holds no image"},
        BadInput{"IconImagePastTheEnd",
                 L"installer --saver {saver} --title T --out {out} --icon \"{dir}pastend.ico\" --from {from}",
                 "is not an icon file: image 1 lies outside the file"},
        BadInput{"IconImageNoPicture",
                 L"saver --movie \"{dir}good.swf\" --out {out} --icon \"{dir}junk.ico\" --from {from}",
                 "is not an icon file: image 1 is neither a bitmap nor a PNG picture"},
        BadInput{
            "OutIsTheIcon",
            L"saver --movie \"{dir}good.swf\" --out \"{dir}junk.ico\" --force --icon \"{dir}junk.ico\" --from {from}",
            "it is the same file as"},
        BadInput{"VersionNotANumber", L"saver --movie \"{dir}good.swf\" --out {out} --version 1.x --from {from}",
                 "--version must be one to four numbers of 0 to 65535 between dots, such as 1.2, not \"1.x\""},
        BadInput{"VersionOfFiveNumbers",
                 L"saver --movie \"{dir}good.swf\" --out {out} --version 1.2.3.4.5 --from {from}",
                 "--version must be one to four numbers"},
        BadInput{"VersionPastItsLimit",
                 L"installer --saver {saver} --title T --out {out} --version 65536 --from {from}",
                 "--version must be one to four numbers"},
        BadInput{"LangMissingKeys",
                 L"installer --saver {saver} --title T --lang \"{dir}partial.txt\" --out {out} --from {from}",
                 "lacks keys that the installer asks for, whose texts it would show empty: CUI_Player_PinCaption, "
                 "CUI_Player_EnterPin, "},
        BadInput{"MissingSaver", L"installer --saver \"{dir}none.scr\" --title T --out {out} --from {from}",
                 "cannot read"},
        BadInput{"TitleTooLong",
                 L"installer --saver {saver} --title " + std::wstring(256, L'x') + L" --out {out} --from {from}",
                 "at most 255"},
        BadInput{"PasswordNotTypeable",
                 L"installer --saver {saver} --title T --password \u4e2d\u6587 --out {out} --from {from}", "password"},
        BadInput{"LangLineWithoutEquals",
                 L"installer --saver {saver} --title T --lang \"{dir}noeq.txt\" --out {out} --from {from}", "line 2"},
        BadInput{"LangValueTooLong",
                 L"installer --saver {saver} --title T --lang \"{dir}long.txt\" --out {out} --from {from}", "65535"},
        BadInput{"OutputNotWritable",
                 L"installer --saver {saver} --title T --out \"{dir}no\\such\\Out.exe\" --from {from}", "cannot write"},
        BadInput{"SourceAlreadyPacked", L"installer --saver {saver} --title T --out {out} --from {saver}",
                 "already carries"},
        BadInput{"UnknownOption", L"saver --movie x --out {out} --colour red", "unknown option"},
        BadInput{"UnknownScaleMode", L"saver --movie \"{dir}good.swf\" --out {out} --from {from} --scale fit",
                 "--scale must be show-all, exact-fit, no-border or no-scale, not \"fit\""},
        BadInput{"BarColorTooShort", L"saver --movie \"{dir}good.swf\" --out {out} --from {from} --bar-color 12345",
                 "--bar-color must be six hexadecimal digits"},
        BadInput{"BarColorNotHex", L"saver --movie \"{dir}good.swf\" --out {out} --from {from} --bar-color #GG0000",
                 "not \"#GG0000\""},
        BadInput{"EmptyMovie", L"saver --movie \"{dir}empty.swf\" --out {out} --from {from}", "is empty"},
        BadInput{"EmptySaver", L"installer --saver \"{dir}empty.swf\" --title T --out {out} --from {from}", "is empty"},
        BadInput{"SaverIsAMovie", L"installer --saver \"{dir}movie.swf\" --title T --out {out} --from {from}",
                 "not a screensaver made by \"saverpack saver\": not a Windows program"},
        BadInput{"SaverWithoutMovie", L"installer --saver {from} --title T --out {out} --from {from}",
                 "not a screensaver made by \"saverpack saver\": it carries no movie"},
        BadInput{"EmptyTitle", L"installer --saver {saver} --title \"\" --out {out} --from {from}",
                 "--allow-empty-title"},
        BadInput{"TitleWithColon", L"installer --saver {saver} --title \"Sunset: Part 2\" --out {out} --from {from}",
                 "character :, which a file name cannot take"},
        BadInput{"TitleWithSlash", L"installer --saver {saver} --title AC/DC --out {out} --from {from}",
                 "character /, which a file name cannot take"},
        BadInput{"TitleWithQuestionMark", L"installer --saver {saver} --title Why? --out {out} --from {from}",
                 "character ?, which a file name cannot take"},
        BadInput{"TitleDevice", L"installer --saver {saver} --title NUL --out {out} --from {from}", "name of a device"},
        BadInput{"TitleDeviceSmallWithDots", L"installer --saver {saver} --title \"com1 .\" --out {out} --from {from}",
                 "name of a device"},
        BadInput{"TitleTrailingDot", L"installer --saver {saver} --title Sunset. --out {out} --from {from}",
                 "ends in a dot"},
        BadInput{"TitleOutsideCodePage", L"installer --saver {saver} --title \u65e5\u672c --out {out} --from {from}",
                 "ANSI code page lacks"},
        BadInput{"EmptyPassword", L"installer --saver {saver} --title T --password \"\" --out {out} --from {from}",
                 "--password needs a text"},
        BadInput{"AllowChangeAlone", L"installer --saver {saver} --title T --allow-change --out {out} --from {from}",
                 "--allow-change needs --password"},
        BadInput{"LangWithoutLine",
                 L"installer --saver {saver} --title T --lang \"{dir}blank.txt\" --out {out} --from {from}",
                 "has no KEY=VALUE line"},
        BadInput{"LangInvalidUtf8",
                 L"installer --saver {saver} --title T --lang \"{dir}badutf8.txt\" --out {out} --from {from}",
                 "line 2: not valid UTF-8"},
        BadInput{"LangOutsideCodePage",
                 L"installer --saver {saver} --title T --lang \"{dir}notcp.txt\" --out {out} --from {from}",
                 "line 1: a character has no form"},
        BadInput{"LangQuestionWithLonePercent",
                 L"installer --saver {saver} --title T --lang \"{dir}percent.txt\" --out {out} --from {from}",
                 "is no question the installer can show"},
        BadInput{"LangQuestionWithTwoTitles",
                 L"installer --saver {saver} --title T --lang \"{dir}twotitles.txt\" --out {out} --from {from}",
                 "RUI_SS_AskInstall \"%s or %s?\""}),
    [](const ::testing::TestParamInfo<BadInput>& info) { return std::string(info.param.what); });

// The general help must mention each of these words somewhere. A new option is not noticed here
// until it is added to the list.
TEST(SaverpackHelp, ExplainsEveryOption) {
    const auto r = saverpack(L"--help");
    EXPECT_EQ(r.exitCode, 0);
    for (const char* option : {"--movie", "--out", "--mute", "--from", "--saver", "--title", "--password",
                               "--allow-change", "--lang", "--allow-missing-keys", "--force", "render", "--frame",
                               "--width", "--height", "--quality", "Examples", "--version"})
        EXPECT_NE(r.output.find(option), std::string::npos) << option;
}

TEST(SaverpackHelp, EachCommandExplainsItsOwnOptions) {
    // Kept apart from the general help above: the options listed are those that the command's own
    // help has to name.
    const struct {
        const wchar_t* command;
        std::vector<const char*> options;
    } cases[] = {
        {L"saver", {"--movie", "--out", "--mute", "--scale", "--bar-color", "--force", "--from"}},
        {L"installer",
         {"--saver", "--title", "--password-stdin", "--password", "--allow-change", "--lang", "--allow-missing-keys"}},
        {L"render", {"--frame", "--width", "--height", "--quality", "--scale", "--bar-color", "--out"}},
        {L"trace", {"--frames"}},
        {L"check", {"--movie", "--lang"}},
        {L"audio", {"--seconds", "--out"}},
    };
    for (const auto& c : cases) {
        // --help anywhere among the options, even with others that are wrong.
        const auto r = saverpack(std::wstring(c.command) + L" --out x --help");
        SCOPED_TRACE(r.output);
        EXPECT_EQ(r.exitCode, 0);
        // The help must open with the usage line of this very command. The blank after the name
        // keeps a longer command that starts with the same letters from passing.
        EXPECT_EQ(r.output.find("  saverpack " + winapp::WideToUtf8(c.command) + " "), 0u);
        for (const char* option : c.options) EXPECT_NE(r.output.find(option), std::string::npos) << option;
        EXPECT_EQ(r.output.find("Examples"), std::string::npos) << "only the command's own help";
    }
    const auto version = saverpack(L"--version");
    EXPECT_EQ(version.exitCode, 0);
    // Fixes the major version and leaves the rest open, so 1.2 and 1.10 both pass; a change to
    // version 2 has to be made here as well.
    EXPECT_EQ(version.output.rfind("saverpack 1.", 0), 0u) << version.output;
    EXPECT_EQ(std::count(version.output.begin(), version.output.end(), '\n'), 1);
    // A wrong command must list the commands there are, so this text changes whenever one is added
    // or renamed.
    const auto unknown = saverpack(L"pack --movie x");
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_EQ(unknown.output,
              "saverpack: unknown command pack; the commands are saver, installer, check, render, trace and audio (see "
              "saverpack --help)\r\n");
    // With a known command, the hint leads to that command's help and not to the general one.
    const auto option = saverpack(L"saver --colour red");
    EXPECT_NE(option.output.find("unknown option --colour (see saverpack saver --help)"), std::string::npos)
        << option.output;
}

// An existing output is replaced only with --force, and then whole; refused, it is left as
// it was.
TEST_F(SaverpackTest, ExistingOutputIsReplacedOnlyWhenForced) {
    const auto saver = makeSaver(kSmallestMovie);
    // Taken before the refused run, to compare the file byte for byte afterwards.
    const std::vector<uint8_t> before = driver::readFile(dir.file("My.scr"));
    // A movie of 523 bytes in place of 17, so old and new content cannot be confused.
    const std::vector<uint8_t> other = movieWithPayload(500);
    driver::writeFile(dir.file("other.swf"), other);
    const std::wstring args = L"saver --movie " + inQuotes(path("other.swf")) + L" --out " + inQuotes(saver) +
                              L" --from " + inQuotes(plainProgram());
    auto r = saverpack(args);
    EXPECT_EQ(r.exitCode, 1);
    // Compares the complete output: the refusal has to be the only line, and it has to name the
    // way out.
    EXPECT_EQ(r.output, "saverpack: " + dir.file("My.scr") + " exists already; give --force to replace it\r\n");
    EXPECT_EQ(driver::readFile(dir.file("My.scr")), before);

    r = saverpack(args + L" --force");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output,
              "saverpack: wrote " + dir.file("My.scr") + " (the screensaver with " + dir.file("other.swf") + ")\r\n");
    // Reads the replaced file through the resource functions, which also shows that it is still a
    // program Windows can load.
    EXPECT_EQ(rcdataOf(saver).at(L"SWF").bytes, other);
    EXPECT_TRUE(saverpackrun::temporaryFiles(dir.path()).empty());
}

// The tables beside saverpack hold every key and nothing else, and saverpack takes each one
// on a system whose ANSI code page has its characters; elsewhere it names that problem. The
// table of the system's own language must be among those it takes.
TEST_F(SaverpackTest, ShippedTablesAreCompleteAndPackWhereTheirCodePageIs) {
    const auto saver = makeSaver(kSmallestMovie);
    // Pairs each table's file name with the primary language it is meant for. A new table needs a
    // row here to be checked.
    const std::map<std::string, LANGID> tables{{"english", LANG_ENGLISH},
                                               {"german", LANG_GERMAN},
                                               {"french", LANG_FRENCH},
                                               {"spanish", LANG_SPANISH},
                                               {"italian", LANG_ITALIAN},
                                               {"portuguese", LANG_PORTUGUESE},
                                               {"dutch", LANG_DUTCH},
                                               {"polish", LANG_POLISH},
                                               {"russian", LANG_RUSSIAN},
                                               {"japanese", LANG_JAPANESE},
                                               {"chinese-simplified", LANG_CHINESE}};
    // Drops the regional part, so that Austrian German (0x0C07) counts as German (0x07) and finds
    // the German table.
    const LANGID system = PRIMARYLANGID(GetSystemDefaultLangID());
    bool ownPacked = false;
    for (const auto& [name, language] : tables) {
        SCOPED_TRACE(name);
        const std::string table = driver::shipDir() + "lang\\" + name + ".txt";
        ASSERT_TRUE(driver::fileExists(table));
        // The command has no --force, so the file from the table before must be gone for this one
        // to be written.
        DeleteFileA(dir.file("Setup.exe").c_str());
        const auto r =
            saverpack(L"installer --saver " + inQuotes(saver) + L" --title T --out " + inQuotes(path("Setup.exe")) +
                      L" --lang " + inQuotes(driver::widen(table)) + L" --from " + inQuotes(plainProgram()));
        // Whether a table can be packed depends on the system that runs the test, so both results
        // are allowed, each with its own conditions.
        if (r.exitCode == 0) {
            EXPECT_TRUE(saverpackrun::onlyWrote(r, dir.file("Setup.exe"))) << r.output;
            if (language == system) ownPacked = true;
        } else {
            EXPECT_NE(r.output.find(": a character has no form in this system's ANSI code page"), std::string::npos)
                << r.output;
            // Failing for want of characters is accepted for foreign languages, but not for the
            // language of the system itself.
            EXPECT_NE(language, system) << r.output;
        }
        // Must hold for a refused table as well: neither a missing key nor an unknown one may be
        // reported.
        EXPECT_EQ(r.output.find("lacks keys"), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("never asks"), std::string::npos) << r.output;
    }
    const bool systemHasTable =
        std::any_of(tables.begin(), tables.end(), [&](const auto& t) { return t.second == system; });
    // On a system whose language has no table, both sides are false and the test still passes.
    // Otherwise the system's own table must have been packed and not merely tried.
    EXPECT_EQ(ownPacked, systemHasTable) << "system language " << system;
}

// check says what saver and installer would, and writes nothing.
TEST_F(SaverpackTest, CheckReportsWhatSaverAndInstallerWouldSay) {
    driver::writeFile(dir.file("good.swf"), kSmallestMovie);
    // Drops the last 3 bytes, leaving 14 of the 17 that the header declares.
    driver::writeFile(dir.file("cut.swf"), std::vector<uint8_t>(kSmallestMovie.begin(), kSmallestMovie.end() - 3));
    // One letter short of RUI_SS_Install, so the key is unknown and the real one is missing. Both
    // are reported, the unknown one first.
    driver::writeFile(dir.file("partial.txt"), bytesOf("LangId=German\nRUI_SS_Instal=x\n"));
    const std::string english = driver::shipDir() + "lang\\english.txt";
    const struct {
        std::wstring args;
        int exitCode;
        std::vector<std::string> lines;  // each starts a line of the output, in this order
    } cases[] = {
        {L"--movie " + inQuotes(path("good.swf")), 0, {"saverpack: the movie can be packed"}},
        {L"--movie " + inQuotes(path("cut.swf")), 1, {"saverpack: " + dir.file("cut.swf") + " is not a playable"}},
        {L"--lang " + inQuotes(driver::widen(english)), 0, {"saverpack: the table can be packed"}},
        {L"--movie " + inQuotes(path("good.swf")) + L" --lang " + inQuotes(path("partial.txt")),
         1,
         {"saverpack: " + dir.file("partial.txt") +
              ": the installer never asks for the key RUI_SS_Instal; did you mean "
              "RUI_SS_Install?",
          "saverpack: " + dir.file("partial.txt") + " lacks keys that the installer asks for"}},
        {L"", 1, {"saverpack: check needs --movie, --lang or both"}},
    };
    for (const auto& c : cases) {
        const auto r = saverpack(L"check " + c.args);
        SCOPED_TRACE(r.output);
        EXPECT_EQ(r.exitCode, c.exitCode);
        // Each search starts where the last one matched, which makes the order of the lines part
        // of the check.
        size_t at = 0;
        for (const std::string& line : c.lines) {
            at = r.output.find(line, at);
            ASSERT_NE(at, std::string::npos) << line;
        }
        // As many line breaks as expected lines, so nothing beyond them was said.
        EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), std::ptrdiff_t(c.lines.size()));
    }
    // Just the inputs written above, in sorted order to match the sorted listing below.
    const std::vector<std::string> files{"cut.swf", "good.swf", "partial.txt"};
    std::vector<std::string> found;
    WIN32_FIND_DATAA entry;
    // The first call already delivers an entry, so the loop handles it before asking for the next.
    // The names "." and ".." are also delivered and are passed over by their leading dot.
    HANDLE search = FindFirstFileA(dir.file("*").c_str(), &entry);
    do
        if (entry.cFileName[0] != '.') found.push_back(entry.cFileName);
    while (FindNextFileA(search, &entry));
    FindClose(search);
    // The order of the listing depends on the file system, so it is sorted before the comparison.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, files) << "check writes nothing";
}

// A resource of any type of a program file, by number; empty when it has none.
std::vector<uint8_t> resourceOf(const std::wstring& path, WORD type, LPCWSTR name) {
    // Numbers used below: 3 is one icon image, 10 raw data, 14 an icon group, 16 the version and
    // 24 the manifest. No language is asked for, so Windows picks one; use rcdataOf where the
    // language matters.
    const winapp::Module image = winapp::LoadResourceImage(path);
    HRSRC info = image ? FindResourceW(image.get(), name, MAKEINTRESOURCEW(type)) : nullptr;
    if (!info) return {};
    const auto* data = static_cast<const uint8_t*>(LockResource(LoadResource(image.get(), info)));
    // Copies before the image is released at the end of the function, since the pointer leads into
    // it.
    return std::vector<uint8_t>(data, data + SizeofResource(image.get(), info));
}

// --icon puts the file's images in place of the program's own icon, under its name, and
// keeps every other resource.
TEST_F(SaverpackTest, IconReplacesTheProgramsOwn) {
    const auto icon = iconFile();
    driver::writeFile(dir.file("own.ico"), icon);
    driver::writeFile(dir.file("movie.swf"), kSmallestMovie);
    const std::wstring shipped = driver::widen(driver::shipDir() + "Omberly.scr");
    // Makes sure there is an icon to replace; without one, the test would show that icons are
    // added but not that the old one gives way.
    ASSERT_FALSE(resourceOf(shipped, 14, L"MAINICON").empty()) << "the plain screensaver has its icon";
    const auto r = saverpack(L"saver --movie " + inQuotes(path("movie.swf")) + L" --out " + inQuotes(path("My.scr")) +
                             L" --icon " + inQuotes(path("own.ico")) + L" --from " + inQuotes(shipped));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::wstring made = path("My.scr");
    const auto group = resourceOf(made, 14, L"MAINICON");
    // A group has the same 6-byte head as an icon file, but entries of 14 bytes instead of 16: the
    // first 12 are equal, then a two-byte resource number takes the place of the four-byte offset.
    // Two images make 34 bytes.
    ASSERT_EQ(group.size(), 6u + 2 * 14);
    EXPECT_EQ(group[4], 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        // The file's entry without its offset, then the number of the image's resource.
        EXPECT_TRUE(std::equal(group.begin() + 6 + 14 * i, group.begin() + 6 + 14 * i + 12, icon.begin() + 6 + 16 * i));
        // Puts the number together from its two bytes, low byte first. They lie at 18 and 19 for
        // the first image and at 32 and 33 for the second.
        const uint16_t id = uint16_t(group[6 + 14 * i + 12] | group[6 + 14 * i + 13] << 8);
        // Size and offset come from the icon file's own entry, at 8 and 12 within it: 1128 bytes
        // at 38 for the bitmap, 60 bytes at 1166 for the PNG.
        const uint32_t size = *reinterpret_cast<const uint32_t*>(&icon[6 + 16 * i + 8]);
        const uint32_t offset = *reinterpret_cast<const uint32_t*>(&icon[6 + 16 * i + 12]);
        EXPECT_EQ(resourceOf(made, 3, MAKEINTRESOURCEW(id)),
                  std::vector<uint8_t>(icon.begin() + offset, icon.begin() + offset + size));
    }
    // Only the new images are icons now; the movie, the manifest and the version stay.
    std::vector<WORD> icons;
    {
        const winapp::Module image = winapp::LoadResourceImage(made);
        EnumResourceNamesW(
            image.get(), MAKEINTRESOURCEW(3),
            [](HMODULE, LPCWSTR, LPWSTR name, LONG_PTR found) -> BOOL {
                // Icon images are identified by number, so the pointer is the number and is not
                // read as text.
                reinterpret_cast<std::vector<WORD>*>(found)->push_back(WORD(uintptr_t(name)));
                return TRUE;
            },
            reinterpret_cast<LONG_PTR>(&icons));
    }
    // Images left over from the program's old icon would raise this above 2.
    EXPECT_EQ(icons.size(), 2u);
    EXPECT_EQ(resourceOf(made, 10, L"SWF"), kSmallestMovie);
    // Manifest and version are compared with the shipped program, not with fixed bytes, so the
    // test survives changes to either.
    EXPECT_EQ(resourceOf(made, 24, MAKEINTRESOURCEW(1)), resourceOf(shipped, 24, MAKEINTRESOURCEW(1)));
    EXPECT_EQ(resourceOf(made, 16, MAKEINTRESOURCEW(1)), resourceOf(shipped, 16, MAKEINTRESOURCEW(1)));
}

// A field of a program file's version resource, empty when it has none.
std::wstring versionField(const std::wstring& path, const wchar_t* key) {
    DWORD ignored = 0;
    // The size is 0 for a file without a version resource, and the empty vector then leads to the
    // empty result.
    std::vector<uint8_t> info(GetFileVersionInfoSizeW(path.c_str(), &ignored));
    if (info.empty() || !GetFileVersionInfoW(path.c_str(), 0, DWORD(info.size()), info.data())) return L"";
    void* found = nullptr;
    UINT length = 0;
    // The block's name is the language and code page in hexadecimal: 0409 is US English and 04b0
    // is 1200, Unicode. Fields stored under another language are not found and read as empty.
    if (!VerQueryValueW(info.data(), (std::wstring(L"\\StringFileInfo\\040904b0\\") + key).c_str(), &found, &length) ||
        !length)
        return L"";
    // The length counts the terminating zero, which is taken off. The test for a length of 0 above
    // keeps this subtraction from wrapping.
    return std::wstring(static_cast<const wchar_t*>(found), length - 1);
}

// The version fields replace the program's own, and the rest of its fields stay; the
// screensaver's description is also its string 1, the name the screensaver settings list.
TEST_F(SaverpackTest, VersionFieldsGoIntoTheFilesProperties) {
    driver::writeFile(dir.file("movie.swf"), kSmallestMovie);
    const std::wstring shipped = driver::widen(driver::shipDir() + "Omberly.scr");
    // The same options go to both commands, so both files can be checked by one loop.
    const std::wstring fields =
        L" --product \"Sunset Dreams\" --version 2.5.1 --author \"Ann \u00c5berg\" --copyright "
        L"\"(c) 2027 Ann\" --description \"Sunset over the sea\"";
    auto r = saverpack(L"saver --movie " + inQuotes(path("movie.swf")) + L" --out " + inQuotes(path("My.scr")) +
                       fields + L" --from " + inQuotes(shipped));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    r = saverpack(L"installer --saver " + inQuotes(path("My.scr")) + L" --title T --out " +
                  inQuotes(path("Setup.exe")) + fields + L" --from " +
                  inQuotes(driver::widen(driver::shipDir() + "Tarvel.exe")));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // The one version text given must reach both the product's and the file's field.
    for (const std::wstring& made : {path("My.scr"), path("Setup.exe")}) {
        SCOPED_TRACE(winapp::WideToUtf8(made));
        EXPECT_EQ(versionField(made, L"ProductName"), L"Sunset Dreams");
        EXPECT_EQ(versionField(made, L"ProductVersion"), L"2.5.1");
        EXPECT_EQ(versionField(made, L"FileVersion"), L"2.5.1");
        EXPECT_EQ(versionField(made, L"CompanyName"), L"Ann \u00c5berg");
        EXPECT_EQ(versionField(made, L"LegalCopyright"), L"(c) 2027 Ann");
        EXPECT_EQ(versionField(made, L"FileDescription"), L"Sunset over the sea");
        DWORD ignored = 0;
        std::vector<uint8_t> info(GetFileVersionInfoSizeW(made.c_str(), &ignored));
        ASSERT_TRUE(GetFileVersionInfoW(made.c_str(), 0, DWORD(info.size()), info.data()));
        void* fixed = nullptr;
        UINT length = 0;
        // The path "\" asks for the fixed block of numbers that precedes the text fields. The
        // pointer leads into info, which must stay alive while it is used.
        ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", &fixed, &length));
        EXPECT_EQ(static_cast<VS_FIXEDFILEINFO*>(fixed)->dwFileVersionMS, (2u << 16) | 5u);
        EXPECT_EQ(static_cast<VS_FIXEDFILEINFO*>(fixed)->dwFileVersionLS, 1u << 16);
    }
    EXPECT_EQ(versionField(path("My.scr"), L"OriginalFilename"), L"Omberly.scr") << "the program's own stays";
    const winapp::Module saver = winapp::LoadResourceImage(path("My.scr"));
    wchar_t name[64] = {};
    // LoadStringW returns the number of characters without the terminating zero, and the
    // description has 19.
    EXPECT_EQ(LoadStringW(saver.get(), 1, name, 64), 19);
    EXPECT_STREQ(name, L"Sunset over the sea");
    EXPECT_EQ(resourceOf(path("My.scr"), 10, L"SWF"), kSmallestMovie);
}

// The same file under its short name: Wine gives short names to long ones as Windows does.
TEST_F(SaverpackTest, OutputUnderAShortNameOfTheMovieIsRefused) {
    driver::writeFile(dir.file("A long movie name.swf"), kSmallestMovie);
    wchar_t shortName[MAX_PATH];
    const DWORD n = GetShortPathNameW(path("A long movie name.swf").c_str(), shortName, MAX_PATH);
    ASSERT_GT(n, 0u);
    // Where the volume makes no short names, the long one comes back unchanged. The test then
    // stops here instead of passing without having tried a second name.
    ASSERT_NE(std::wstring(shortName), path("A long movie name.swf"));
    const auto r = saverpack(L"saver --movie " + inQuotes(path("A long movie name.swf")) + L" --out " +
                             inQuotes(shortName) + L" --force --from " + inQuotes(plainProgram()));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output.find("it is the same file as"), std::string::npos) << r.output;
    // The refusal alone is not enough: with --force given, the movie must be shown to be
    // untouched.
    EXPECT_EQ(driver::readFile(dir.file("A long movie name.swf")), kSmallestMovie);
}

// Every key the installer asks for: a table with all of them passes without a word, one with
// a misspelled key is refused for the key it lacks and warned about the one it has.
TEST_F(SaverpackTest, LanguageKeysAreCheckedAgainstTheInstallers) {
    const auto saver = makeSaver(kSmallestMovie);
    // Repeats the installer's list of keys. When the installer asks for a new one, the complete
    // table below is refused until the key is added here.
    const std::vector<std::string> keys{"LangId",
                                        "CUI_Player_PinCaption",
                                        "CUI_Player_EnterPin",
                                        "CUI_Player_OldPin",
                                        "CUI_Player_NewPin",
                                        "CUI_Player_ModifyPin",
                                        "CUI_Player_Return",
                                        "CUI_TBaseUI3Form_btnOkMe",
                                        "CUI_TBaseUI3Form_btnCancelMe",
                                        "CUI_Player_InvalidPin",
                                        "RUI_Player_PinModifySuccess",
                                        "RUI_Player_PinModifyFail",
                                        "RUI_SS_Install",
                                        "RUI_SS_AskInstall"};
    std::string complete = "# a comment line\n";
    // The question gets one %s, the place of the title; the other keys may have any text.
    for (const std::string& key : keys) complete += key + "=" + (key == "RUI_SS_AskInstall" ? "%s?" : "x") + "\n";
    driver::writeFile(dir.file("complete.txt"), bytesOf(complete));
    const auto pack = [&](const char* table, const std::wstring& extra) {
        // Removes the result of the run before, so that its existence afterwards speaks for this
        // run alone and no --force is needed.
        DeleteFileA(dir.file("Setup.exe").c_str());
        return saverpack(L"installer --saver " + inQuotes(saver) + L" --title T --out " + inQuotes(path("Setup.exe")) +
                         L" --lang " + inQuotes(path(table)) + extra + L" --from " + inQuotes(plainProgram()));
    };
    auto r = pack("complete.txt", L"");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(saverpackrun::onlyWrote(r, dir.file("Setup.exe"))) << r.output;

    std::string misspelt = complete;
    // 17 is the length of the correct key, and the replacement is one letter shorter. The value
    // after it stays in place.
    misspelt.replace(misspelt.find("CUI_Player_NewPin"), 17, "CUI_Player_NewPn");
    driver::writeFile(dir.file("misspelt.txt"), bytesOf(misspelt));
    r = pack("misspelt.txt", L"");
    EXPECT_EQ(r.exitCode, 1);
    // The whole output is compared to fix the order: first the key that is not known, with a
    // guess, then the refusal for the key that is missing.
    EXPECT_EQ(r.output, "saverpack: " + dir.file("misspelt.txt") +
                            ": the installer never asks for the key CUI_Player_NewPn; did you mean "
                            "CUI_Player_NewPin?\r\nsaverpack: " +
                            dir.file("misspelt.txt") +
                            " lacks keys that the installer asks for, whose texts it would show empty: "
                            "CUI_Player_NewPin (give --allow-missing-keys if that is meant)\r\n");
    EXPECT_FALSE(driver::fileExists(dir.file("Setup.exe")));
    // The option lifts the refusal but not the warning about the unknown key, which the next check
    // looks for.
    r = pack("misspelt.txt", L" --allow-missing-keys");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("did you mean CUI_Player_NewPin?"), std::string::npos) << r.output;
    EXPECT_TRUE(driver::fileExists(dir.file("Setup.exe")));
    // A key far from every known one is named without a guess; case does not matter.
    driver::writeFile(dir.file("extra.txt"),
                      bytesOf("langid=x\nColour=red\n" + complete.substr(complete.find('\n') + 1)));
    // The table begins with langid in small letters and has LangId again further down, so it also
    // shows that a key repeated in other case does not stop the packing.
    r = pack("extra.txt", L"");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    // The line break directly after Colour proves that no guess follows.
    EXPECT_NE(r.output.find("never asks for the key Colour\r\n"), std::string::npos) << r.output;
}

}  // namespace

namespace {

// The check of characters outside a code page, which saverpack makes for titles, passwords
// and language tables. UTF-8 (Windows' ANSI code page when "Beta: Use Unicode UTF-8" is on)
// takes no flags of the conversion: asked with them, the conversion fails for every text.
TEST(WideToCodePageExact, RefusesOnlyCharactersTheCodePageLacks) {
    struct Case {
        unsigned codePage;
        std::wstring text;
        const char* expected;  // null: refused
    };
    // The pairs show that the answer depends on the code page: the Japanese text passes in 65001
    // and 932 and fails in 1252. The lone surrogate fails even in UTF-8, which has no form for
    // half a pair.
    const Case cases[] = {
        {65001, L"\u65e5\u672c \"%s\"", "\xE6\x97\xA5\xE6\x9C\xAC \"%s\""},
        {65001, L"open sesame", "open sesame"},
        {65001, L"", ""},
        {65001, std::wstring(1, wchar_t(0xD800)), nullptr},  // half a surrogate pair
        {1252, L"Sch\u00f6n", "Sch\xF6n"},
        {1252, L"\u65e5\u672c", nullptr},
        {1252, L"\u0100", nullptr},  // would become "A" by best fit
        {932, L"\u65e5\u672c", "\x93\xFA\x96\x7B"},
        {932, L"\u00e9", nullptr},
    };
    for (const Case& c : cases) {
        // The row is found by subtracting addresses, which works because c is a reference into the
        // array and not a copy.
        SCOPED_TRACE(std::to_string(c.codePage) + " row " + std::to_string(&c - cases));
        // Starts filled so that a conversion that adds to the text or leaves it alone is noticed,
        // above all for the empty text, which must clear it.
        std::string out = "left over";
        const bool ok = winapp::WideToCodePageExact(c.codePage, c.text, out);
        EXPECT_EQ(ok, c.expected != nullptr);
        // After a refusal nothing is asked of the output, so callers must go by the returned
        // value.
        if (c.expected) {
            EXPECT_EQ(out, c.expected);
        }
    }
}

}  // namespace
