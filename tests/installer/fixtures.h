// What the installer unit tests share: the helper programs of the build, program files
// with chosen raw-data resources, and the probe that runs a helper in a process of its own.
#pragma once

#include "driver.h"

#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

// A program of the build beside the tests: "probe.exe" and "probe_empty.exe" here, "recorder.exe" and
// "holdfile.exe" in the driver's folder.
std::string probeProgram(const char* name = "probe.exe");
std::string driverProgram(const char* name);

struct RawResource {
    std::string name;
    std::vector<uint8_t> bytes;
};
// Adds raw-data resources (language neutral) to a program file.
void addResources(const std::string& path, const std::vector<RawResource>& resources);
// A copy of the probe at path with those resources added.
void makeProbe(const std::string& path, const std::vector<RawResource>& resources);

// Runs a probe copy with the argument text and collects what it prints.
driver::RunResult runProbe(const std::string& probe, const std::string& args);
// The UTF-16 units that the probe printed after "label:", as a string.
std::wstring printedUnits(const std::string& output, const std::string& label);

std::vector<uint8_t> bytesOf(const std::string& text);
std::vector<uint8_t> bytesOf(const std::wstring& text);  // UTF-16 little-endian

// Holds a file open with no sharing from another process (holdfile.exe) for ms, or until
// the object goes; the constructor returns once the file is taken.
struct HeldFile {
    HeldFile(const std::string& path, unsigned long ms);
    driver::Process holder;
};

// The system's text for the error that creating path (create-always, read and write, no
// sharing) meets now; empty when it can be created.
std::string createErrorText(const std::string& path);

}  // namespace fixtures
