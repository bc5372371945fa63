// Arithmetic on premultiplied 0xAARRGGBB pixels, two channels at a time.
#pragma once

#include <cstdint>

namespace swf {

// x · a / 255, rounded, for each of the four channels of a premultiplied pixel.
inline uint32_t scalePixel(uint32_t px, uint32_t a) {
    uint32_t rb = (px & 0x00FF00FFu) * a + 0x00800080u;
    rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    uint32_t ag = ((px >> 8) & 0x00FF00FFu) * a + 0x00800080u;
    ag = (ag + ((ag >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
    return rb | ag;
}

// Source-over: src + dst · (1 − src alpha).
inline uint32_t over(uint32_t src, uint32_t dst) { return src + scalePixel(dst, 255 - (src >> 24)); }

inline uint8_t mul255(uint32_t a, uint32_t b) {
    uint32_t t = a * b + 128;
    return static_cast<uint8_t>((t + (t >> 8)) >> 8);
}

}  // namespace swf
