// The body of a zlib-compressed (CWS) movie.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace swf {

// Inflates the zlib stream, producing at most `limit` bytes. The output grows as data arrives
// instead of trusting a declared size; a stream that breaks off or turns corrupt keeps what it
// produced.
std::vector<uint8_t> inflateZlibBody(const uint8_t* data, size_t size, size_t limit);

}  // namespace swf
