// The manifests of the shipped programs of both targets, read back from the programs: they
// declare the Windows versions they were made for (without which Windows 8.1 and on treat
// them as made for Vista), per-monitor DPI awareness (without which a scaled display shows
// them blurred at a fraction of its pixels) and long paths.
#include "pefile.h"

#include <gtest/gtest.h>

namespace {

// The text of the first element of that name, or "(none)".
std::string elementText(const std::string& xml, const std::string& name) {
    const size_t open = xml.find("<" + name);
    if (open == std::string::npos) return "(none)";
    const size_t start = xml.find('>', open);
    const size_t end = xml.find("</" + name + ">", start);
    if (start == std::string::npos || end == std::string::npos) return "(unclosed)";
    return xml.substr(start + 1, end - start - 1);
}

// The values of an attribute of every element of that name, in order.
std::vector<std::string> attributes(const std::string& xml, const std::string& element, const std::string& name) {
    std::vector<std::string> values;
    for (size_t at = xml.find("<" + element + " "); at != std::string::npos;
         at = xml.find("<" + element + " ", at + 1)) {
        const size_t value = xml.find(name + "=\"", at) + name.size() + 2;
        values.push_back(xml.substr(value, xml.find('"', value) - value));
    }
    return values;
}

}  // namespace

TEST(ShippedManifests, DeclareTheWindowsVersionsPerMonitorDpiAndLongPaths) {
    const std::vector<std::string> vistaToEleven = {
        "{e2011457-1546-43c5-a5fe-008deee3d3f0}", "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
        "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}", "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
        "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"};
    const struct {
        const char* program;
        std::vector<std::string> executionLevel;
    } programs[] = {{"Omberly.scr", {}},
                    {"Tarvel.exe", {"requireAdministrator"}},
                    {"saverpack.exe", {}},
                    {"OmberlyMaker.exe", {"asInvoker"}}};
    for (const char* target : {"win64", "win32"}) {
        for (const auto& p : programs) {
            const std::string path = std::string(SHIP_ROOT) + "/" + target + "/" + p.program;
            SCOPED_TRACE(path);
            std::string xml;
            try {
                xml = pefile::PeImage::FromFile(path).numberedResource(24, 1);
            } catch (const std::exception& e) {
                ADD_FAILURE() << "no manifest: " << e.what();
                continue;
            }
            EXPECT_EQ(attributes(xml, "supportedOS", "Id"), vistaToEleven);
            EXPECT_EQ(elementText(xml, "dpiAware"), "true/pm");
            EXPECT_EQ(elementText(xml, "dpiAwareness"), "PerMonitorV2, PerMonitor");
            EXPECT_EQ(elementText(xml, "longPathAware"), "true");
            EXPECT_EQ(attributes(xml, "requestedExecutionLevel", "level"), p.executionLevel);
        }
    }
}
