/*
 * Produces video packet bytes, either by cutting them out of an FLV file or by building headers
 * and pictures field by field. The functions share no state; the noise generator's seed belongs to
 * the caller.
 */
#include "swfwriter/videopackets.h"

#include "swfwriter/moviewriter.h"

#include <algorithm>

namespace swfwriter {

FlvVideo readFlvVideo(const Bytes& flv) {
    FlvVideo out;
    if (flv.size() < 13 || flv[0] != 'F' || flv[1] != 'L' || flv[2] != 'V') return out;
    // The header's big-endian offset leads to the first tag once the 4-byte size field before it
    // is skipped: 9 + 4 = 13.
    size_t pos = (size_t(flv[5]) << 24 | size_t(flv[6]) << 16 | size_t(flv[7]) << 8 | flv[8]) + 4;
    while (pos + 11 <= flv.size()) {
        uint8_t type = flv[pos];
        size_t size = size_t(flv[pos + 1]) << 16 | size_t(flv[pos + 2]) << 8 | flv[pos + 3];
        size_t body = pos + 11;
        // A tag cut off by the end of the file stops the scan, keeping the packets found so far.
        if (body + size > flv.size()) break;
        if (type == 9 && size > 1) {
            uint8_t codec = flv[body] & 0x0F;
            size_t skip = codec == 4 || codec == 5 ? 2 : 1;
            // Tags with no payload are skipped entirely, so packets and keyFrames keep matching
            // indices.
            if (size > skip) {
                out.codec = codec;
                out.packets.emplace_back(flv.begin() + body + skip, flv.begin() + body + size);
                out.keyFrames.push_back((flv[body] >> 4) == 1);
            }
        }
        pos = body + size + 4;
    }
    return out;
}

Bytes h263IntraHeader(uint16_t width, uint16_t height) {
    BitWriter w;
    w.ub(1, 17);  // start code
    w.ub(0, 5);   // version
    w.ub(0, 8);   // temporal reference
    w.ub(1, 3);   // 16-bit width and height follow
    w.ub(width, 16);
    w.ub(height, 16);
    w.ub(0, 2);  // intra
    w.ub(0, 1);  // deblocking
    w.ub(8, 5);  // quantiser
    w.ub(0, 1);  // no extra information
    Bytes out = w.data();
    out.resize(out.size() + 8, 0);
    return out;
}

Bytes vp6NoiseFrame(bool key, uint8_t rows, uint8_t columns, size_t bytes, uint32_t& seed) {
    const uint8_t quantiser = 20;
    Bytes p;
    // The top bit of the first byte tells the frames apart: 0x28 for a key frame, 0xA8 for a delta
    // frame, which has no size fields.
    if (key) p = {uint8_t(quantiser << 1), uint8_t(8 << 3 | 0x06), rows, columns, rows, columns};
    else p = {uint8_t(0x80 | quantiser << 1)};
    for (size_t i = 0; i < bytes; ++i) {
        // The seed is updated in place, so successive calls continue the sequence and equal
        // starting seeds repeat it. The top byte is used because the low bits of such a generator
        // repeat quickly.
        seed = seed * 1664525u + 1013904223u;
        p.push_back(uint8_t(seed >> 24));
    }
    return p;
}

Bytes screenVideoFrame(uint16_t width, uint16_t height, uint8_t r, uint8_t g, uint8_t b) {
    constexpr int kBlock = 64;
    BitWriter w;
    w.ub(kBlock / 16 - 1, 4);
    w.ub(width, 12);
    w.ub(kBlock / 16 - 1, 4);
    w.ub(height, 12);
    // Blocks left to right, bottom row first, their pixels bottom-up in blue, green, red.
    for (int y = 0; y < height; y += kBlock)
        for (int x = 0; x < width; x += kBlock) {
            // Blocks at the right and top edges are cut to the picture: a width of 100 gives
            // blocks of 64 and 36.
            const int pixels = std::min(kBlock, width - x) * std::min(kBlock, height - y);
            Bytes raw;
            for (int i = 0; i < pixels; ++i) raw.insert(raw.end(), {b, g, r});
            const Bytes packed = zlibCompress(raw);
            w.ub(uint32_t(packed.size()), 16);
            w.bytes(packed);
        }
    return w.data();
}

}  // namespace swfwriter
