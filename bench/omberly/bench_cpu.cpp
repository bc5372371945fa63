// The CPU that a full-screen run of the sample saver uses over 10 seconds, in percent of
// one core (the saver process only; the X server's share is not counted). Goal: under 15%.
#include "benchutil.h"
#include "driver.h"

#include <fstream>
#include <sstream>
#include <string>

namespace {

// Wine does not tell one process the CPU times of another (GetProcessTimes gives 0), so
// the figure comes from the host's process table, which Wine shows on drive Z:. The saver
// is the host process whose command line names its file; the result is the user and system
// time in clock ticks (100 per second), or -1 when it is not found.
long long cpuTicks(const std::string& programName) {
    for (const WIN32_FIND_DATAW& entry : driver::findEntries(L"Z:\\proc\\*")) {
        const std::wstring name = entry.cFileName;
        if (name.find_first_not_of(L"0123456789") != std::wstring::npos) continue;
        const std::string pid(name.begin(), name.end());  // digits only
        std::ifstream cmdline("Z:\\proc\\" + pid + "\\cmdline", std::ios::binary);
        std::string args((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
        if (args.find(programName) == std::string::npos) continue;
        std::ifstream stat("Z:\\proc\\" + pid + "\\stat");
        std::string line;
        std::getline(stat, line);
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
    return -1;
}

}  // namespace

int main() {
    driver::TempDir dir;
    const std::vector<uint8_t> movie = bench::sampleMovie();
    driver::writeFile(dir.file("Sample.swf"), movie);
    const long packed = driver::runAndWait(
        driver::shipDir() + "saverpack.exe",
        "saver --movie \"" + dir.file("Sample.swf") + "\" --out \"" + dir.file("BenchSample.scr") + "\"", 30000);
    if (packed != 0) {
        std::fprintf(stderr, "saverpack failed (%ld)\n", packed);
        return 1;
    }
    driver::Process saver = driver::Process::start(dir.file("BenchSample.scr"), "/s");
    if (!driver::waitForWindow("WindowsScreenSaverClass", "Screen Saver", saver.pid())) {
        std::fprintf(stderr, "no saver window\n");
        return 1;
    }
    Sleep(1000);  // past the start-up
    const long long cpu0 = cpuTicks("BenchSample.scr");
    const double t0 = bench::nowMs();
    Sleep(10000);
    const long long cpu1 = cpuTicks("BenchSample.scr");
    const double t1 = bench::nowMs();
    if (cpu0 < 0 || cpu1 < 0) {
        std::fprintf(stderr, "the saver's process was not found in Z:\\proc\n");
        return 1;
    }
    std::printf("full-screen run of the sample, %dx%d, 10 s: %.1f%% of one core (goal < 15%%)\n",
                GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                100.0 * double(cpu1 - cpu0) * 10.0 / (t1 - t0));
    saver.kill();
    return 0;
}
