// Every shipped program of both Windows targets may import only DLLs that every supported
// Windows has: a program that needs another DLL does not start at all on a user's machine,
// however well it runs under Wine, which brings its own copies of many.
#include "pefile.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>

namespace {

// The system DLLs of every Windows from 7 on, for both the 32-bit and the 64-bit programs.
const std::set<std::string> kSystemDlls = {
    "kernel32.dll", "user32.dll",   "gdi32.dll", "advapi32.dll", "shell32.dll", "ole32.dll",   "oleaut32.dll",
    "msvcrt.dll",   "comctl32.dll", "winmm.dll", "comdlg32.dll", "version.dll", "shlwapi.dll",
    "bcrypt.dll",  // CNG, since Vista: the installer's password hash
};

// The programs a user takes away, in out/win64 and out/win32.
const char* const kShipped[] = {"Omberly.scr", "Tarvel.exe", "OmberlyFlash.dll", "saverpack.exe", "OmberlyMaker.exe"};

std::string lower(std::string text) {
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

TEST(ShippedPrograms, ImportOnlyDllsEveryWindowsHas) {
    for (const char* target : {"win64", "win32"}) {
        for (const char* program : kShipped) {
            const std::string path = std::string(SHIP_ROOT) + "/" + target + "/" + program;
            SCOPED_TRACE(path);
            std::vector<std::string> dlls;
            try {
                dlls = pefile::PeImage::FromFile(path).importedDlls();
            } catch (const std::exception& e) {
                ADD_FAILURE() << "cannot read the import table: " << e.what();
                continue;
            }
            EXPECT_FALSE(dlls.empty()) << "no imports read";
            for (const std::string& dll : dlls) EXPECT_TRUE(kSystemDlls.count(lower(dll))) << "imports " << dll;
        }
    }
}

TEST(ShippedPrograms, TheImportReaderSeesADllThatIsNotAllowed) {
    // A minimal PE32+ image by hand: one section holding one import descriptor for zlib1.dll.
    std::vector<uint8_t> image(0x400, 0);
    auto put32 = [&](size_t at, uint32_t v) { std::memcpy(image.data() + at, &v, 4); };
    auto put16 = [&](size_t at, uint16_t v) { std::memcpy(image.data() + at, &v, 2); };
    image[0] = 'M';
    image[1] = 'Z';
    put32(0x3C, 0x40);
    put32(0x40, 0x00004550);
    put16(0x40 + 6, 1);     // one section
    put16(0x40 + 20, 240);  // optional header of a PE32+
    put16(0x58, 0x20B);
    put32(0x58 + 112 + 8, 0x1000);  // import directory at RVA 0x1000
    const size_t section = 0x58 + 240;
    put32(section + 8, 0x200);    // virtual size
    put32(section + 12, 0x1000);  // RVA
    put32(section + 16, 0x200);   // size in the file
    put32(section + 20, 0x200);   // offset in the file
    put32(0x200 + 12, 0x1100);    // the descriptor's name
    std::memcpy(image.data() + 0x300, "zlib1.dll", 10);
    const std::string path = testing::TempDir() + "imports_fixture.dll";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));

    const auto dlls = pefile::PeImage::FromFile(path).importedDlls();
    ASSERT_EQ(dlls, std::vector<std::string>{"zlib1.dll"});
    EXPECT_FALSE(kSystemDlls.count(lower(dlls[0])));
}
