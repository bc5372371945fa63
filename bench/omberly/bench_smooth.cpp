// How many new pictures a full-screen run of the saver puts on the screen per second, for
// movies of 30 and 60 frames per second: one whose every frame fills the stage with a colour
// of its own (cheap to draw), and a full-screen gradient that moves every frame
// (benchmovies.h), the costliest frame a movie commonly asks for. One screen pixel is read
// as fast as the screen allows for 5 s and each change of colour counts. A rate equal to the
// movie's means every frame reached the screen.
#include "bench/benchmovies.h"
#include "driver.h"
#include "fixtures.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

constexpr DWORD kMeasureMs = 5000;

// New pictures per second at that screen point, or a negative number when the saver could
// not be run.
double updatesPerSecond(driver::TempDir& dir, const std::string& name, const std::vector<uint8_t>& movie, POINT point) {
    driver::writeFile(dir.file(name + ".swf"), movie);
    const long packed = driver::runAndWait(
        driver::shipDir() + "saverpack.exe",
        "saver --movie \"" + dir.file(name + ".swf") + "\" --out \"" + dir.file(name + ".scr") + "\" --force", 30000);
    if (packed != 0) return -1;
    driver::Process saver = driver::Process::start(dir.file(name + ".scr"), "/s");
    if (!driver::waitForWindow("WindowsScreenSaverClass", "Screen Saver", saver.pid())) return -1;
    Sleep(1000);  // past the start-up
    const std::vector<uint32_t> seen = driver::pixelColours(point.x, point.y, kMeasureMs);
    saver.kill();
    return double(seen.size() - 1) * 1000.0 / kMeasureMs;
}

}  // namespace

int main() {
    driver::TempDir dir;
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    // The gradient's stage (1920×1080) shown whole: a point that its centre comes nearer to
    // in every frame, so that its colour changes in each.
    const double scale = std::min(width / 1920.0, height / 1080.0);
    const POINT onGradient{LONG((width - 1920 * scale) / 2 + 1600 * scale),
                           LONG((height - 1080 * scale) / 2 + 873 * scale)};
    int status = 0;
    for (double fps : {30.0, 60.0}) {
        struct Case {
            const char* name;  // of the saver's files
            const char* what;
            std::vector<uint8_t> movie;
            POINT point;
        };
        const Case cases[] = {
            {"Colours", "colour frames", fixtures::colourFramesMovie(fps, 30),
             fixtures::onWindow(width, height, 200, 150)},
            {"Gradient", "moving full-screen gradient", benchmovies::movingGradient(fps), onGradient},
        };
        for (const Case& c : cases) {
            const std::string name = c.name + std::to_string(int(fps));
            const double rate = updatesPerSecond(dir, name, c.movie, c.point);
            if (rate < 0) {
                std::fprintf(stderr, "the saver of the %.0f fps %s could not be run\n", fps, c.what);
                status = 1;
                continue;
            }
            std::printf("%.0f fps %s, full screen %dx%d: %.1f new pictures a second (%.0f%% of its frames)\n", fps,
                        c.what, width, height, rate, 100.0 * rate / fps);
        }
    }
    return status;
}
