// The password dialog's font follows the system's default language: English (United States)
// keeps the designed "MS Sans Serif", others switch to "Tahoma" with a character set of their
// own, and Chinese (PRC) switches only for a table whose "LangId" is "Chinese".
//
// Wine takes a program's system language from the Unix locale it starts with and hands it on
// to the programs it starts; a Windows environment variable does not change it. So these
// tests run once per system language (tests/tarvel/CMakeLists.txt sets LC_ALL for each run),
// and each run checks the cases of the language it finds.
#include "tarvel_fixture.h"

#include <sstream>

namespace {

struct FontLine {
    std::string name, face;
    int height = 0, charset = 0, parentFont = 0;
};

std::vector<FontLine> parse(const std::string& output) {
    std::vector<FontLine> lines;
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("window|", 0) == 0) continue;
        // The face may hold blanks: name first, the three numbers last.
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string x; words >> x;) w.push_back(x);
        if (w.size() < 5) continue;
        FontLine f;
        f.name = w[0];
        for (size_t i = 1; i + 3 < w.size(); ++i) f.face += (i > 1 ? " " : "") + w[i];
        f.height = std::stoi(w[w.size() - 3]);
        f.charset = std::stoi(w[w.size() - 2]);
        f.parentFont = std::stoi(w[w.size() - 1]);
        lines.push_back(f);
    }
    return lines;
}

// The fonts of the real windows: "window|name|face|height|charset" lines.
std::vector<FontLine> parseWindows(const std::string& output) {
    std::vector<FontLine> lines;
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("window|", 0) != 0) continue;
        std::vector<std::string> fields;
        std::istringstream parts(line);
        for (std::string x; std::getline(parts, x, '|');) fields.push_back(x);
        if (fields.size() != 5) continue;
        FontLine f;
        f.name = fields[1];
        f.face = fields[2];
        f.height = std::stoi(fields[3]);
        f.charset = std::stoi(fields[4]);
        lines.push_back(f);
    }
    return lines;
}

// This run's system language.
LANGID systemLanguage() { return GetSystemDefaultLangID(); }

}  // namespace

TEST_F(TarvelTest, DialogFontFollowsTheSystemLanguage) {
    fromProgram = driver::selfDir() + "fontprobe.exe";
    struct Case {
        LANGID language;
        std::vector<std::string> lang;
        const char* face;
        int charset;
    };
    const Case cases[] = {
        {0x0409, {}, "MS Sans Serif", DEFAULT_CHARSET},  // English (United States)
        {0x0409, {"LangId=German"}, "MS Sans Serif", DEFAULT_CHARSET},
        {0x0411, {}, "Tahoma", SHIFTJIS_CHARSET},  // Japanese
        {0x0411, {"LangId=Japanese"}, "Tahoma", SHIFTJIS_CHARSET},
        {0x0412, {}, "Tahoma", HANGEUL_CHARSET},         // Korean
        {0x0419, {}, "Tahoma", RUSSIAN_CHARSET},         // Russian
        {0x0804, {}, "MS Sans Serif", DEFAULT_CHARSET},  // Chinese (PRC)
        {0x0804, {"LangId=German"}, "MS Sans Serif", DEFAULT_CHARSET},
        {0x0804, {"RUI_SS_Install=x"}, "MS Sans Serif", DEFAULT_CHARSET},  // no LangId
        {0x0804, {"LangId=Chinese"}, "Tahoma", DEFAULT_CHARSET},
        {0x0804, {"LangId=cHINESE"}, "Tahoma", DEFAULT_CHARSET},
        {0x0407, {}, "Tahoma", DEFAULT_CHARSET},  // German
        {0x0407, {"LangId=German"}, "Tahoma", DEFAULT_CHARSET},
        {0x0809, {}, "Tahoma", DEFAULT_CHARSET},  // English (United Kingdom)
    };
    bool any = false;
    for (const Case& c : cases) {
        if (c.language != systemLanguage()) continue;
        any = true;
        SCOPED_TRACE(c.lang.empty() ? "no table" : "table " + c.lang[0]);
        pack({"Sunset", "pw", false, c.lang});
        const auto run = driver::runCaptured(L"\"" + driver::widen(setup) + L"\"", 15000);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const auto lines = parse(run.output);
        ASSERT_EQ(lines.size(), 11u) << run.output;  // the form and its ten components
        for (const FontLine& f : lines) {
            SCOPED_TRACE(f.name);
            EXPECT_EQ(f.face, c.face);
            EXPECT_EQ(f.height, -11);
            EXPECT_EQ(f.charset, c.charset);
            if (f.name != "UserPasswordForm") {
                EXPECT_EQ(f.parentFont, 1) << "every control follows the form";
            }
        }
        // What the windows themselves draw with.
        const auto windows = parseWindows(run.output);
        ASSERT_EQ(windows.size(), 11u) << run.output;
        for (const FontLine& f : windows) {
            SCOPED_TRACE("window " + f.name);
            EXPECT_EQ(f.face, c.face);
            EXPECT_EQ(f.height, -11);
            EXPECT_EQ(f.charset, c.charset);
        }
    }
    EXPECT_TRUE(any) << "no case for the system language " << std::hex << systemLanguage();
}
