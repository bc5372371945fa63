// Saves the whole screen as a PNG file:
//   screenshot OUT.png [CLASS TITLE]
// With a window's class and title, it first waits for that window to show and for the screen
// to hold more than one colour (a program that starts slowly on a loaded machine has not
// painted yet), so the picture shows what the window drew.
#include "driver.h"

#include <algorithm>
#include <cstdio>
#include <exception>

namespace {

bool Painted(const driver::Capture& capture) {
    return std::any_of(capture.pixels.begin(), capture.pixels.end(),
                       [&](uint32_t pixel) { return pixel != capture.pixels.front(); });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 4) {
        std::fprintf(stderr, "usage: screenshot OUT.png [CLASS TITLE]\n");
        return 2;
    }
    try {
        if (argc == 4) {
            constexpr DWORD kPatienceMs = 30000;
            if (!driver::waitForWindow(argv[2], argv[3], 0, kPatienceMs)) {
                std::fprintf(stderr, "screenshot: no window \"%s\" showed\n", argv[3]);
                return 1;
            }
            driver::waitUntil([] { return Painted(driver::captureScreen()); }, kPatienceMs);
        }
        driver::savePng(driver::captureScreen(), argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "screenshot: %s\n", e.what());
        return 1;
    }
    return 0;
}
