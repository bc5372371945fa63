// A zip archive whose bytes depend only on the files' names and contents: every entry carries
// the same time (1980-01-01 00:00, the format's first), the same attributes and no extra
// fields, and the entries stand in the order given. The download of ./run dist is made with
// it, so that the same source gives the same archives.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace distzip {

struct Entry {
    std::string name;  // with forward slashes, as the archive stores it
    std::vector<uint8_t> bytes;
};

// The archive of the entries, each deflated (or stored, when deflating would not make it
// smaller). Throws std::runtime_error for a name or size the format cannot hold.
std::vector<uint8_t> makeZip(const std::vector<Entry>& entries);

}  // namespace distzip
