// Writing raw-data resources into a copy of a program file, and the file helpers of the
// tool. Output is written all or nothing: beside the output under a temporary name, moved
// over the output at the end. An output never replaces an input, and replaces an existing
// file only when the user asked for that.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace saverpack {

// A failure that the user can act on; main prints its message on one line.
struct PackError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Resource {
    std::wstring name;           // upper-case resource name, e.g. L"SCR"
    std::vector<uint8_t> bytes;  // the resource's content
    uint16_t type = 10;          // RT_RCDATA unless told
    uint16_t number = 0;         // a numbered resource's number, in place of the name
};

// The names of the resources that saverpack puts into a build; a program given as the
// source must not carry them already.
bool IsPayloadName(const std::wstring& name);

// Refuses (PackError) a file that is not a screensaver made by "saverpack saver": a program
// that carries a movie as its resource SWF.
void CheckIsPackedSaver(const std::wstring& path);

struct IconResources;

// Copies source to output with the resources added (language neutral), and
// with the icon in place of the program's own when one is given.
void WriteProgramWithResources(const std::wstring& source, const std::wstring& output,
                               const std::vector<Resource>& resources, const IconResources* icon = nullptr);

// Refuses (PackError) to write output when it is a folder, when it names the same file as
// one of the inputs (through any spelling: case, short names, "." and "..", links), or when
// it exists and replace is false. The inputs are checked whether or not they exist yet.
void CheckOutput(const std::wstring& output, const std::vector<std::wstring>& inputs, bool replace);
// Whether the two paths name the same file: the same file on disk where both exist, else
// the same full path in long form, letters compared without regard to case.
bool SameFile(const std::wstring& a, const std::wstring& b);

// The whole file; PackError when it cannot be read.
std::vector<uint8_t> ReadWholeFile(const std::wstring& path);
// Replaces the file at path with bytes, or leaves it as it was.
void WriteWholeFile(const std::wstring& path, const std::vector<uint8_t>& bytes);

}  // namespace saverpack
