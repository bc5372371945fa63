// The body of an LZMA-compressed (ZWS) movie, decoded with the LZMA SDK's decoder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace swf {

// Decodes the raw LZMA stream that follows the 5 property bytes `props`, producing at most
// `limit` bytes. The output grows as data arrives instead of trusting a declared size; a
// stream that breaks off or turns corrupt keeps what it produced.
std::vector<uint8_t> decodeLzmaBody(const uint8_t* props, const uint8_t* data, size_t size, size_t limit);

}  // namespace swf
