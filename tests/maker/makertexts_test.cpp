// The maker's texts: which table a user's language gets, the tables the program carries, and
// the window in the system's language (the MakerLanguage tests run once per locale, started
// by ctest with that locale; alone they skip).
#include "driver.h"
#include "maker/makertexts.h"
#include "makerwindow.h"
#include "winapp/handles.h"
#include "winapp/textconv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

using namespace maker_test;

namespace {

constexpr LANGID kEnglish = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);

BOOL CALLBACK addLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR found) {
    reinterpret_cast<std::vector<LANGID>*>(found)->push_back(language);
    return TRUE;
}

// The tables of a maker program file, by language: KEY to VALUE, from its UTF-16 lines.
std::map<LANGID, std::map<std::wstring, std::wstring>> tablesOf(const std::string& program) {
    std::map<LANGID, std::map<std::wstring, std::wstring>> tables;
    const winapp::Module image = winapp::LoadResourceImage(driver::widen(program));
    if (!image) return tables;
    std::vector<LANGID> languages;
    EnumResourceLanguagesW(image.get(), MAKEINTRESOURCEW(10), L"MAKERTEXTS", addLanguage,
                           reinterpret_cast<LONG_PTR>(&languages));
    for (const LANGID language : languages) {
        HRSRC info = FindResourceExW(image.get(), MAKEINTRESOURCEW(10), L"MAKERTEXTS", language);
        const auto* data = static_cast<const wchar_t*>(LockResource(LoadResource(image.get(), info)));
        const std::wstring text(data, SizeofResource(image.get(), info) / sizeof(wchar_t));
        auto& table = tables[language];
        for (size_t start = 0; start < text.size();) {
            size_t end = text.find(L'\n', start);
            if (end == std::wstring::npos) end = text.size();
            const std::wstring line = text.substr(start, end - start);
            start = end + 1;
            const size_t eq = line.find(L'=');
            if (!line.empty() && line[0] != L'#' && eq != std::wstring::npos)
                table[line.substr(0, eq)] = line.substr(eq + 1);
        }
    }
    return tables;
}

}  // namespace

TEST(MakerTexts, AUserGetsTheTableOfTheirLanguageOrElseEnglish) {
    const std::vector<LANGID> tables{kEnglish, MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN),
                                     MAKELANGID(LANG_PORTUGUESE, SUBLANG_PORTUGUESE_BRAZILIAN),
                                     MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED)};
    const struct {
        LANGID user, table;
    } cases[] = {
        {MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), tables[1]},
        {MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN_SWISS), tables[1]},  // the same language elsewhere
        {MAKELANGID(LANG_PORTUGUESE, SUBLANG_PORTUGUESE), tables[2]},
        {MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SINGAPORE), tables[3]},   // the simplified script
        {MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_TRADITIONAL), kEnglish},  // not the other script
        {MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_HONGKONG), kEnglish},
        {MAKELANGID(LANG_SWEDISH, SUBLANG_SWEDISH), kEnglish},
        {MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_UK), kEnglish},
    };
    for (const auto& c : cases) EXPECT_EQ(maker::TableLanguageFor(c.user, tables), c.table) << std::hex << c.user;
    EXPECT_EQ(maker::TableLanguageFor(MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), {}), kEnglish);
}

// The program carries English and ten translations, each with every key of the English one,
// the file box patterns and the one %s of the question as they are.
TEST(MakerTexts, EveryTableHoldsEveryKeyOfTheEnglishOne) {
    const auto tables = tablesOf(driver::shipDir() + "OmberlyMaker.exe");
    ASSERT_EQ(tables.size(), 11u);
    ASSERT_EQ(tables.count(kEnglish), 1u);
    const auto& english = tables.at(kEnglish);
    EXPECT_GE(english.size(), 40u);
    for (const auto& [language, table] : tables) {
        SCOPED_TRACE(testing::Message() << std::hex << language);
        for (const auto& [key, text] : english) {
            ASSERT_EQ(table.count(key), 1u) << winapp::WideToUtf8(key);
            EXPECT_FALSE(table.at(key).empty()) << winapp::WideToUtf8(key);
        }
        EXPECT_EQ(table.size(), english.size());
        const std::wstring& question = table.at(L"MAK_Replace");
        EXPECT_NE(question.find(L"%s"), std::wstring::npos);
        EXPECT_EQ(question.find(L"%s"), question.rfind(L"%"));
        for (const wchar_t* key : {L"MAK_Movies", L"MAK_Tables", L"MAK_Icons", L"MAK_Screensavers", L"MAK_Programs"}) {
            const std::wstring& own = english.at(key);
            EXPECT_NE(table.at(key).find(own.substr(own.find(L'('))), std::wstring::npos) << winapp::WideToUtf8(key);
        }
    }
}

namespace {

// The locale ctest started this run with (LC_ALL), or empty: then the test skips.
std::string testLocale() {
    const char* locale = std::getenv("MAKER_TEST_LOCALE");
    return locale ? locale : "";
}

}  // namespace

// Under each system language the window shows the texts of that language's table (English
// where the program has none), as Unicode, whatever the code page holds of them.
TEST(MakerLanguage, ShowsTheTableOfTheSystemsLanguage) {
    const std::string locale = testLocale();
    if (locale.empty()) GTEST_SKIP() << "runs as MakerLanguage.<locale>";
    const std::map<std::string, LANGID> expected{
        {"de_DE", MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN)},
        {"fr_FR", MAKELANGID(LANG_FRENCH, SUBLANG_FRENCH)},
        {"es_ES", MAKELANGID(LANG_SPANISH, SUBLANG_SPANISH_MODERN)},
        {"it_IT", MAKELANGID(LANG_ITALIAN, SUBLANG_ITALIAN)},
        {"pt_BR", MAKELANGID(LANG_PORTUGUESE, SUBLANG_PORTUGUESE_BRAZILIAN)},
        {"nl_NL", MAKELANGID(LANG_DUTCH, SUBLANG_DUTCH)},
        {"pl_PL", MAKELANGID(LANG_POLISH, SUBLANG_POLISH_POLAND)},
        {"ru_RU", MAKELANGID(LANG_RUSSIAN, SUBLANG_RUSSIAN_RUSSIA)},
        {"ja_JP", MAKELANGID(LANG_JAPANESE, SUBLANG_JAPANESE_JAPAN)},
        {"zh_CN", MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED)},
        {"sv_SE", kEnglish},
    };
    ASSERT_EQ(expected.count(locale), 1u) << locale;
    const auto tables = tablesOf(driver::shipDir() + "OmberlyMaker.exe");
    ASSERT_EQ(tables.count(expected.at(locale)), 1u);
    const auto& table = tables.at(expected.at(locale));
    auto p = driver::Process::start(driver::shipDir() + "OmberlyMaker.exe");
    const MakerWindow w = waitForMaker(p.pid());
    ASSERT_TRUE(w.btnMake);
    EXPECT_TRUE(IsWindowUnicode(w.form));
    EXPECT_EQ(wideText(w.form), table.at(L"MAK_MakerForm"));
    EXPECT_EQ(wideText(w.btnMake), table.at(L"MAK_btnMake"));
    EXPECT_EQ(wideText(w.chkAllowChange), table.at(L"MAK_chkAllowChange"));
    const auto labels = driver::childrenOfClass(w.form, "Static");
    ASSERT_GE(labels.size(), 2u);
    EXPECT_EQ(wideText(labels[1]), table.at(L"MAK_lblTitle"));
    // The list of the installer's languages starts with the table's "none".
    wchar_t first[256] = {};
    SendMessageW(w.cmbLang, CB_GETLBTEXT, 0, LPARAM(first));
    EXPECT_EQ(std::wstring(first), table.at(L"MAK_NoTable"));
    // Every text fits its control.
    for (HWND label : labels) {
        RECT r = driver::windowRect(label);
        MapWindowPoints(nullptr, w.pnlMain, reinterpret_cast<POINT*>(&r), 2);
        EXPECT_LE(r.right, driver::clientRect(w.pnlMain).right) << winapp::WideToUtf8(wideText(label));
    }
    press(w.btnClose);
    EXPECT_EQ(p.wait(15000), 0);
}

// A table that lacks keys shows the English text for each of them.
TEST(MakerLanguage, AKeyTheTableLacksShowsInEnglish) {
    if (testLocale() != "de_DE") GTEST_SKIP() << "runs as MakerLanguage.de_DE";
    driver::TempDir dir;
    const std::string maker = dir.file("OmberlyMaker.exe");
    driver::copyFile(driver::shipDir() + "OmberlyMaker.exe", maker);
    const std::wstring caption = L"Bildschirmschoner \u4f5c\u6210";  // two characters that code page 1252 lacks
    const std::wstring table = L"MAK_MakerForm=" + caption +
                               L"\r\nMAK_lblTitle=&Titel:\r\n"
                               L"MAK_btnMake=Bildschirmschoner und Installationsprogramm &erstellen\r\n";
    {
        winapp::ResourceUpdate update(driver::widen(maker));
        ASSERT_TRUE(update);
        ASSERT_TRUE(UpdateResourceW(update.get(), MAKEINTRESOURCEW(10), L"MAKERTEXTS",
                                    MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), const_cast<wchar_t*>(table.data()),
                                    DWORD(table.size() * sizeof(wchar_t))));
        ASSERT_TRUE(update.Commit());
    }
    auto p = driver::Process::start(maker);
    const MakerWindow w = waitForMaker(p.pid());
    ASSERT_TRUE(w.btnMake);
    EXPECT_EQ(wideText(w.form), caption);
    EXPECT_EQ(wideText(w.btnMake), L"Bildschirmschoner und Installationsprogramm &erstellen");
    const auto labels = driver::childrenOfClass(w.form, "Static");
    ASSERT_GE(labels.size(), 2u);
    EXPECT_EQ(wideText(labels[0]), L"&Movie:");
    EXPECT_EQ(wideText(labels[1]), L"&Titel:");
    EXPECT_EQ(wideText(w.btnClose), L"Close");
    // The button grew to its longer text.
    const RECT make = driver::windowRect(w.btnMake), test = driver::windowRect(w.btnTest);
    EXPECT_LT(make.right, test.left);
    press(w.btnClose);
    EXPECT_EQ(p.wait(15000), 0);
}
