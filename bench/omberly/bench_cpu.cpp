// The CPU that a full-screen run of a saver uses over 10 seconds, in percent of one core: the
// saver process, and beside it the X server that shows its pictures (when the Wine bench
// tells its process). Without an argument: the demo's sample movie, a movie that is still
// after its first frame, and a 100×100 pixel object moving over a still full-screen
// gradient and on a blank stage (benchmovies.h); with one, that movie file alone.
//   bench_cpu [--ship DIR] [MOVIE.swf]
// Goals: the sample at most 5% of one core at 3840×2160 and 2% at 1920×1080; the still movie
// at most 0.3% at 3840×2160; the object over the gradient within twice its cost on a blank
// stage. The screen is the bench's (BENCH_SCREEN in bench/run.sh). --ship DIR takes saverpack
// and the saver from another build's folder (say, Z:\work\main\out\win64), so that two builds
// can be compared in one session.
#include "bench/benchmovies.h"
#include "benchutil.h"
#include "driver.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr DWORD kMeasureMs = 10000;

// The user and system time of a host process in clock ticks (100 per second), or -1 when it
// is not there. Wine does not tell one process the CPU times of another (GetProcessTimes
// gives 0), so it comes from the host's process table, which Wine shows on drive Z:.
long long pidTicks(const std::string& pid) {
    std::ifstream stat("Z:\\proc\\" + pid + "\\stat");
    std::string line;
    if (!std::getline(stat, line) || line.rfind(')') == std::string::npos) return -1;
    // Fields after the command's closing parenthesis: state is the 3rd, utime the 14th.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    long long utime = 0, stime = 0;
    for (int i = 3; fields >> field; ++i) {
        if (i == 14) utime = std::stoll(field);
        if (i == 15) stime = std::stoll(field);
    }
    return utime + stime;
}

// The host process whose command line names the program's file; empty when none does.
std::string programPid(const std::string& programName) {
    for (const WIN32_FIND_DATAW& entry : driver::findEntries(L"Z:\\proc\\*")) {
        const std::wstring name = entry.cFileName;
        if (name.find_first_not_of(L"0123456789") != std::wstring::npos) continue;
        const std::string pid(name.begin(), name.end());  // digits only
        std::ifstream cmdline("Z:\\proc\\" + pid + "\\cmdline", std::ios::binary);
        const std::string args((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
        if (args.find(programName) != std::string::npos) return pid;
    }
    return {};
}

struct Share {
    double saver = -1, xServer = -1;  // percent of one core; negative: not measured
};

// Where saverpack is (with a trailing backslash).
std::string ship = driver::shipDir();

// Makes a saver of the movie, runs it full screen and measures it past its start-up.
Share measure(driver::TempDir& dir, const std::string& name, const std::vector<uint8_t>& movie) {
    driver::writeFile(dir.file(name + ".swf"), movie);
    const long packed = driver::runAndWait(
        ship + "saverpack.exe",
        "saver --movie \"" + dir.file(name + ".swf") + "\" --out \"" + dir.file(name + ".scr") + "\" --force", 30000);
    if (packed != 0) {
        std::fprintf(stderr, "saverpack failed on %s (%ld)\n", name.c_str(), packed);
        return {};
    }
    driver::Process saver = driver::Process::start(dir.file(name + ".scr"), "/s");
    if (!driver::waitForWindow("WindowsScreenSaverClass", "Screen Saver", saver.pid())) {
        std::fprintf(stderr, "no saver window for %s\n", name.c_str());
        return {};
    }
    Sleep(1500);  // past the start-up
    const std::string pid = programPid(name + ".scr");
    const char* xPid = std::getenv("WINEBENCH_XVFB_PID");
    const std::string x = xPid ? xPid : "";
    const long long saver0 = pid.empty() ? -1 : pidTicks(pid), x0 = x.empty() ? -1 : pidTicks(x);
    const double t0 = bench::nowMs();
    Sleep(kMeasureMs);
    const long long saver1 = pid.empty() ? -1 : pidTicks(pid), x1 = x.empty() ? -1 : pidTicks(x);
    const double t1 = bench::nowMs();
    saver.kill();
    Share share;
    // Ticks of 10 ms over the elapsed milliseconds, in percent: ticks × 1000 / ms.
    if (saver0 >= 0 && saver1 >= 0) share.saver = double(saver1 - saver0) * 1000.0 / (t1 - t0);
    if (x0 >= 0 && x1 >= 0) share.xServer = double(x1 - x0) * 1000.0 / (t1 - t0);
    if (share.saver < 0) std::fprintf(stderr, "the saver's process of %s was not found in Z:\\proc\n", name.c_str());
    return share;
}

void print(const char* what, const Share& share, const char* goal) {
    std::printf("%-48s saver %6.2f%%", what, share.saver);
    if (share.xServer >= 0) std::printf("   X server %6.2f%%", share.xServer);
    std::printf("   %s\n", goal);
}

}  // namespace

int main(int argc, char** argv) {
    driver::TempDir dir;
    std::printf("full-screen runs at %dx%d, %u ms each, percent of one core:\n", GetSystemMetrics(SM_CXSCREEN),
                GetSystemMetrics(SM_CYSCREEN), unsigned(kMeasureMs));
    int first = 1;
    if (argc > 2 && std::string(argv[1]) == "--ship") {
        ship = std::string(argv[2]) + "\\";
        std::printf("saverpack and the saver from %s\n", argv[2]);
        first = 3;
    }
    if (argc > first) {
        std::ifstream in(argv[first], std::ios::binary);
        const std::vector<uint8_t> movie((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (movie.empty()) {
            std::fprintf(stderr, "cannot read %s\n", argv[first]);
            return 1;
        }
        const Share share = measure(dir, "BenchMovie", movie);
        print(argv[first], share, "");
        return share.saver < 0 ? 1 : 0;
    }
    const Share sample = measure(dir, "BenchSample", bench::sampleMovie());
    const Share still = measure(dir, "BenchStill", benchmovies::stillMovie());
    const Share overGradient = measure(dir, "BenchOverGradient", benchmovies::movingSquare(true));
    const Share onBlank = measure(dir, "BenchOnBlank", benchmovies::movingSquare(false));
    print("the demo's sample movie", sample, "(goal: 5% at 3840x2160, 2% at 1920x1080)");
    print("still after its first frame", still, "(goal: 0.3% at 3840x2160)");
    print("100x100 moving over a still gradient", overGradient, "");
    print("100x100 moving on a blank stage", onBlank, "");
    if (overGradient.saver >= 0 && onBlank.saver > 0)
        std::printf("over the gradient / on a blank stage: %.2fx (goal: at most 2x)\n",
                    overGradient.saver / onBlank.saver);
    return sample.saver < 0 || still.saver < 0 || overGradient.saver < 0 || onBlank.saver < 0 ? 1 : 0;
}
