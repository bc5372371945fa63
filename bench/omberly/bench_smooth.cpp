// How many new pictures a full-screen run of the saver puts on the screen per second, for
// movies of 30 and 60 frames per second whose every frame fills the stage with a colour of
// its own: one screen pixel is read as fast as the screen allows for 5 s and each change of
// colour counts. A rate equal to the movie's means every frame reached the screen.
#include "driver.h"
#include "fixtures.h"

#include <cstdio>
#include <string>

namespace {

constexpr DWORD kMeasureMs = 5000;

// New pictures per second, or a negative number when the saver could not be run.
double updatesPerSecond(driver::TempDir& dir, double framesPerSecond) {
    const std::string name = "Smooth" + std::to_string(int(framesPerSecond));
    driver::writeFile(dir.file(name + ".swf"), fixtures::colourFramesMovie(framesPerSecond, 30));
    const long packed = driver::runAndWait(
        driver::shipDir() + "saverpack.exe",
        "saver --movie \"" + dir.file(name + ".swf") + "\" --out \"" + dir.file(name + ".scr") + "\"", 30000);
    if (packed != 0) return -1;
    driver::Process saver = driver::Process::start(dir.file(name + ".scr"), "/s");
    if (!driver::waitForWindow("WindowsScreenSaverClass", "Screen Saver", saver.pid())) return -1;
    Sleep(1000);  // past the start-up
    const POINT centre = fixtures::onWindow(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), 200, 150);
    const std::vector<uint32_t> seen = driver::pixelColours(centre.x, centre.y, kMeasureMs);
    saver.kill();
    return double(seen.size() - 1) * 1000.0 / kMeasureMs;
}

}  // namespace

int main() {
    driver::TempDir dir;
    for (double fps : {30.0, 60.0}) {
        const double rate = updatesPerSecond(dir, fps);
        if (rate < 0) {
            std::fprintf(stderr, "the saver of the %.0f fps movie could not be run\n", fps);
            return 1;
        }
        std::printf("%.0f fps movie, full screen %dx%d: %.1f new pictures a second (%.0f%% of its frames)\n", fps,
                    GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), rate, 100.0 * rate / fps);
    }
    return 0;
}
