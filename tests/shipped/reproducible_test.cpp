// The shipped programs carry no time of their build, so that the same source gives the same
// programs and the download's zips the same bytes: not in the file header, the resource
// directory or the export directory.
#include "pefile.h"

#include <gtest/gtest.h>

TEST(ShippedPrograms, CarryNoTimeOfTheirBuild) {
    for (const char* target : {"win64", "win32"}) {
        for (const char* program :
             {"Omberly.scr", "Tarvel.exe", "OmberlyFlash.dll", "saverpack.exe", "OmberlyMaker.exe"}) {
            const std::string path = std::string(SHIP_ROOT) + "/" + target + "/" + program;
            SCOPED_TRACE(path);
            try {
                const pefile::PeImage image = pefile::PeImage::FromFile(path);
                EXPECT_EQ(image.u32(image.u32(0x3C) + 8), 0u) << "file header";
                if (const uint32_t resources = image.directory(2)) {
                    EXPECT_EQ(image.u32(image.offsetOf(resources) + 4), 0u) << "resource directory";
                }
                if (const uint32_t exports = image.directory(0)) {
                    EXPECT_EQ(image.u32(image.offsetOf(exports) + 4), 0u) << "export directory";
                }
            } catch (const std::exception& e) {
                ADD_FAILURE() << e.what();
            }
        }
    }
}
