// ZWS (LZMA) fixtures, made from plain movies with the host's liblzma encoder.
#pragma once

#include <lzma.h>

#include <cstdint>
#include <vector>

// The ZWS form of a plain movie: the body compressed by liblzma's .lzma encoder, whose
// 13-byte header (5 property bytes, 8 size bytes) becomes the ZWS one.
inline std::vector<uint8_t> toZws(const std::vector<uint8_t>& fws) {
    lzma_options_lzma options;
    lzma_lzma_preset(&options, 6);
    lzma_stream s = LZMA_STREAM_INIT;
    if (lzma_alone_encoder(&s, &options) != LZMA_OK) return {};
    std::vector<uint8_t> packed(fws.size() + 1024);
    s.next_in = fws.data() + 8;
    s.avail_in = fws.size() - 8;
    s.next_out = packed.data();
    s.avail_out = packed.size();
    lzma_ret rc = lzma_code(&s, LZMA_FINISH);
    packed.resize(packed.size() - s.avail_out);
    lzma_end(&s);
    if (rc != LZMA_STREAM_END || packed.size() < 13) return {};
    std::vector<uint8_t> zws{'Z', 'W', 'S', fws[3], fws[4], fws[5], fws[6], fws[7]};
    uint32_t compressed = static_cast<uint32_t>(packed.size() - 13);
    for (int i = 0; i < 4; ++i) zws.push_back(static_cast<uint8_t>(compressed >> (8 * i)));
    zws.insert(zws.end(), packed.begin(), packed.begin() + 5);
    zws.insert(zws.end(), packed.begin() + 13, packed.end());
    return zws;
}
