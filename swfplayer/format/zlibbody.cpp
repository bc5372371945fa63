#include "swfplayer/format/zlibbody.h"

#include <zlib.h>

#include <algorithm>

namespace swf {

std::vector<uint8_t> inflateZlibBody(const uint8_t* data, size_t size, size_t limit) {
    std::vector<uint8_t> out;
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return out;
    zs.next_in = const_cast<Bytef*>(data);
    zs.avail_in = static_cast<uInt>(std::min<size_t>(size, UINT32_MAX));
    // Grow as data arrives instead of trusting the declared length up front.
    out.resize(std::min<size_t>(limit, 1u << 20));
    size_t produced = 0;
    while (produced < limit) {
        if (produced == out.size()) out.resize(std::min(limit, out.size() * 2));
        zs.next_out = out.data() + produced;
        zs.avail_out = static_cast<uInt>(std::min<size_t>(out.size() - produced, UINT32_MAX));
        int rc = inflate(&zs, Z_NO_FLUSH);
        produced = out.size() - zs.avail_out;
        if (rc != Z_OK) break;  // Z_STREAM_END, or a corrupt or truncated stream
    }
    inflateEnd(&zs);
    out.resize(produced);
    return out;
}

}  // namespace swf
