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

#include <map>

using driver::TempDir;
using saverpackrun::inQuotes;
using saverpackrun::saverpack;

namespace {

// A plain program that stands in for the screensaver and the installer.
std::wstring plainProgram() { return driver::widen(driver::selfDir()) + L"..\\driver\\recorder.exe"; }

struct ResourceInfo {
    std::vector<uint8_t> bytes;
    LANGID language;
};

// Every raw-data resource of a program file, by name.
std::map<std::wstring, ResourceInfo> rcdataOf(const std::wstring& path) {
    std::map<std::wstring, ResourceInfo> found;
    const winapp::Module image = winapp::LoadResourceImage(path);
    if (!image) return found;
    struct Ctx {
        HMODULE module;
        std::map<std::wstring, ResourceInfo>* found;
        std::wstring name;
    } ctx{image.get(), &found, {}};
    EnumResourceNamesW(
        image.get(), MAKEINTRESOURCEW(10),
        [](HMODULE m, LPCWSTR type, LPWSTR name, LONG_PTR p) -> BOOL {
            auto* c = reinterpret_cast<Ctx*>(p);
            c->name = IS_INTRESOURCE(name) ? std::to_wstring(uintptr_t(name)) : std::wstring(name);
            EnumResourceLanguagesW(
                m, type, name,
                [](HMODULE m2, LPCWSTR type2, LPCWSTR name2, WORD lang, LONG_PTR p2) -> BOOL {
                    auto* c2 = reinterpret_cast<Ctx*>(p2);
                    HRSRC info = FindResourceExW(m2, type2, name2, lang);
                    const auto* data = static_cast<const uint8_t*>(LockResource(LoadResource(m2, info)));
                    const DWORD size = SizeofResource(m2, info);
                    (*c2->found)[c2->name] = {std::vector<uint8_t>(data, data + size), lang};
                    return TRUE;
                },
                p);
            return TRUE;
        },
        reinterpret_cast<LONG_PTR>(&ctx));
    return found;
}

std::vector<uint8_t> utf16(const std::wstring& s) {
    const auto* p = reinterpret_cast<const uint8_t*>(s.data());
    return std::vector<uint8_t>(p, p + s.size() * 2);
}

std::vector<uint8_t> bytesOf(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// The smallest movie saverpack takes: header, empty stage rectangle, rate, frame count, End.
const std::vector<uint8_t> kSmallestMovie{'F', 'W', 'S', 6, 15, 0, 0, 0, 0, 0, 12, 1, 0, 0, 0};

class SaverpackTest : public ::testing::Test {
protected:
    TempDir dir;
    std::wstring path(const char* name) const { return driver::widen(dir.file(name)); }

    // A movie file and a screensaver made from it.
    std::wstring makeSaver(const std::vector<uint8_t>& movie, const std::wstring& options = L"") {
        driver::writeFile(dir.file("movie.swf"), movie);
        const auto r = saverpack(L"saver --movie " + inQuotes(path("movie.swf")) + L" --out " +
                                 inQuotes(path("My.scr")) + L" --from " + inQuotes(plainProgram()) + options);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        return path("My.scr");
    }
};

TEST_F(SaverpackTest, SaverCarriesTheMovieByteForByte) {
    std::vector<uint8_t> movie{'F', 'W', 'S', 6, 0x20, 0, 0, 0};
    for (int i = 0; i < 70000; ++i) movie.push_back(uint8_t(i * 7));
    const auto saver = makeSaver(movie);

    const auto res = rcdataOf(saver);
    ASSERT_EQ(res.count(L"SWF"), 1u);
    EXPECT_EQ(res.at(L"SWF").bytes, movie);
    EXPECT_EQ(res.at(L"SWF").language, 0);
    EXPECT_EQ(res.count(L"SWFMUTE"), 0u) << "the sound plays unless --mute is given";
    EXPECT_FALSE(driver::fileExists(dir.file("My.scr.saverpack-tmp")));
}

TEST_F(SaverpackTest, SaverNamesTheOutsideFilesTheMovieLoadsInOneLine) {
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
    for (const auto& c : cases) {
        driver::writeFile(dir.file("movie.swf"), c.movie);
        const auto r = saverpack(L"saver --movie " + inQuotes(path("movie.swf")) + L" --out " +
                                 inQuotes(path("My.scr")) + L" --from " + inQuotes(plainProgram()));
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.output, c.said);
    }
}

TEST_F(SaverpackTest, MuteKeepsItsFlagBesideTheMovie) {
    const auto res = rcdataOf(makeSaver(kSmallestMovie, L" --mute"));
    EXPECT_EQ(res.at(L"SWF").bytes, kSmallestMovie);
    ASSERT_EQ(res.count(L"SWFMUTE"), 1u);
    EXPECT_EQ(res.at(L"SWFMUTE").bytes, std::vector<uint8_t>{1});
    EXPECT_EQ(res.at(L"SWFMUTE").language, 0);
}

TEST_F(SaverpackTest, InstallerCarriesEveryResourceInItsLayout) {
    const auto saver = makeSaver(kSmallestMovie);
    const std::wstring title = L"Sonnenuntergang \u00fc (Teil 2)";
    const std::wstring password = L"open \"sesame\" 123";
    driver::writeFile(dir.file("lang.txt"), bytesOf("\xEF\xBB\xBFLangId=English\r\n\nRUI_SS_Install=Inst=all\n"
                                                    "CUI_Player_NewPin=\n"));
    const auto r = saverpack(L"installer --saver " + inQuotes(saver) + L" --title " + inQuotes(title) + L" --out " +
                             inQuotes(path("Setup.exe")) + L" --password \"open \\\"sesame\\\" 123\" --allow-change" +
                             L" --lang " + inQuotes(path("lang.txt")) + L" --from " + inQuotes(plainProgram()));
    ASSERT_EQ(r.exitCode, 0) << r.output;

    const auto res = rcdataOf(path("Setup.exe"));
    EXPECT_EQ(res.at(L"SCR").bytes, driver::readFile(dir.file("My.scr")));

    std::vector<uint8_t> block = utf16(title);
    block.resize(512, 0);
    EXPECT_EQ(res.at(L"TITLE").bytes, block);

    // The password's hash, from which it cannot be read back; the installer checks it.
    const StoredPin stored = StoredPin::FromResource(res.at(L"SWFPIN").bytes);
    EXPECT_TRUE(stored.Matches(password));
    EXPECT_FALSE(stored.Matches(L"open sesame 123"));

    EXPECT_EQ(res.at(L"SWFMODIFYPIN").bytes, std::vector<uint8_t>{1});

    std::string table;
    for (const char* s : {"LangId", "English", "RUI_SS_Install", "Inst=all", "CUI_Player_NewPin", ""}) {
        table += char(strlen(s)) + std::string(1, '\0') + s;
    }
    EXPECT_EQ(res.at(L"MULTILANG").bytes, bytesOf(table));

    for (const auto& [name, info] : res) EXPECT_EQ(info.language, 0) << std::string(name.begin(), name.end());
}

TEST_F(SaverpackTest, OptionalResourcesStayOutWhenNotAsked) {
    const auto saver = makeSaver(kSmallestMovie);
    const auto r = saverpack(L"installer --saver " + inQuotes(saver) + L" --title \"\" --allow-empty-title --out " +
                             inQuotes(path("Setup.exe")) + L" --from " + inQuotes(plainProgram()));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const auto res = rcdataOf(path("Setup.exe"));
    EXPECT_EQ(res.count(L"SCR"), 1u);
    EXPECT_EQ(res.at(L"TITLE").bytes, std::vector<uint8_t>(512, 0));
    for (const wchar_t* absent : {L"SWFPIN", L"SWFMODIFYPIN", L"MULTILANG"}) EXPECT_EQ(res.count(absent), 0u);
}

TEST(ScramblePin, IsItsOwnInverseAndLeavesHighUnitsAlone) {
    std::wstring every;
    for (unsigned u = 1; u <= 0xFFFF; ++u) every += wchar_t(u);
    every += L'\0';
    const std::wstring once = ScramblePin(every);
    ASSERT_EQ(once.size(), every.size());
    EXPECT_EQ(ScramblePin(once), every);
    for (size_t i = 0; i < every.size(); ++i) {
        if (every[i] >= 128) EXPECT_EQ(once[i], every[i]) << i;
        else EXPECT_LT(unsigned(once[i]), 128u) << i;
    }
    EXPECT_EQ(ScramblePin(L""), L"");
    EXPECT_NE(ScramblePin(L"secret"), L"secret");
}

// Each bad input gets a one-line error, a non-zero exit and no output file.
struct BadInput {
    const char* what;
    std::wstring args;  // "{saver}", "{out}" and "{dir}" are filled in
    const char* message;
};

class SaverpackBadInput : public SaverpackTest, public ::testing::WithParamInterface<BadInput> {};

std::wstring fill(std::wstring s, const std::map<std::wstring, std::wstring>& values) {
    for (const auto& [key, value] : values)
        for (size_t at; (at = s.find(key)) != std::wstring::npos;) s.replace(at, key.size(), value);
    return s;
}

TEST_P(SaverpackBadInput, FailsCleanlyWithoutOutput) {
    const auto saver = makeSaver(kSmallestMovie);
    driver::writeFile(dir.file("noeq.txt"), bytesOf("LangId=English\nJustAKey\n"));
    driver::writeFile(dir.file("long.txt"), bytesOf("K=" + std::string(65536, 'v') + "\n"));
    driver::writeFile(dir.file("empty.swf"), bytesOf(""));
    driver::writeFile(dir.file("blank.txt"), bytesOf("\r\n\n"));
    driver::writeFile(dir.file("badutf8.txt"), bytesOf("LangId=English\nRUI_SS_Install=Inst\xC3\x28"
                                                       "all\n"));
    driver::writeFile(dir.file("notcp.txt"), bytesOf("RUI_SS_Install=\xE6\x97\xA5\xE6\x9C\xAC\n"));
    driver::writeFile(dir.file("percent.txt"), bytesOf("RUI_SS_AskInstall=Install \"%s\"? 100% free\n"));
    driver::writeFile(dir.file("twotitles.txt"), bytesOf("rui_ss_askinstall=%s or %s?\n"));
    driver::writeFile(dir.file("movie.swf"), bytesOf("FWS\x06 not a program"));
    const std::wstring out = path("Out.exe");
    const std::wstring args = fill(GetParam().args, {{L"{saver}", inQuotes(saver)},
                                                     {L"{out}", inQuotes(out)},
                                                     {L"{dir}", driver::widen(dir.path())},
                                                     {L"{from}", inQuotes(plainProgram())}});
    const auto r = saverpack(args);
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_EQ(r.output.rfind("saverpack: ", 0), 0u) << r.output;
    EXPECT_NE(r.output.find(GetParam().message), std::string::npos) << r.output;
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
    EXPECT_FALSE(driver::fileExists(dir.file("Out.exe")));
    EXPECT_FALSE(driver::fileExists(dir.file("Out.exe.saverpack-tmp")));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SaverpackBadInput,
    ::testing::Values(
        BadInput{"MissingMovie", L"saver --movie \"{dir}none.swf\" --out {out} --from {from}", "cannot read"},
        BadInput{"MovieNotAnSwf", L"saver --movie \"{dir}noeq.txt\" --out {out} --from {from}",
                 "is not a playable SWF movie: not an SWF file"},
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

TEST(SaverpackHelp, ExplainsEveryOption) {
    const auto r = saverpack(L"--help");
    EXPECT_EQ(r.exitCode, 0);
    for (const char* option :
         {"--movie", "--out", "--mute", "--from", "--saver", "--title", "--password", "--allow-change", "--lang",
          "render", "--frame", "--width", "--height", "--quality", "Examples"})
        EXPECT_NE(r.output.find(option), std::string::npos) << option;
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
        SCOPED_TRACE(std::to_string(c.codePage) + " row " + std::to_string(&c - cases));
        std::string out = "left over";
        const bool ok = winapp::WideToCodePageExact(c.codePage, c.text, out);
        EXPECT_EQ(ok, c.expected != nullptr);
        if (c.expected) {
            EXPECT_EQ(out, c.expected);
        }
    }
}

}  // namespace
