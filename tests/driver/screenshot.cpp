// Saves the whole screen as a PNG file: screenshot OUT.png
#include "driver.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: screenshot OUT.png\n");
        return 2;
    }
    try {
        driver::savePng(driver::captureScreen(), argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "screenshot: %s\n", e.what());
        return 1;
    }
    return 0;
}
