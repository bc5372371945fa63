#include "swfplayer/render/blend.h"

#include "swfplayer/base/pixel.h"

#include <algorithm>
#include <cmath>

namespace swf {

namespace {

struct Px {
    float r, g, b, a;  // premultiplied, 0…1
};

Px unpack(uint32_t p) {
    return {(p >> 16 & 0xFF) / 255.f, (p >> 8 & 0xFF) / 255.f, (p & 0xFF) / 255.f, (p >> 24) / 255.f};
}

uint32_t pack(Px p) {
    auto q = [](float v) { return static_cast<uint32_t>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); };
    uint32_t a = q(p.a);
    return a << 24 | std::min(q(p.r), a) << 16 | std::min(q(p.g), a) << 8 | std::min(q(p.b), a);
}

// The separable blend functions on straight colours s (object) and d (backdrop).
float mix(uint8_t mode, float s, float d) {
    switch (mode) {
    case kBlendMultiply:
        return s * d;
    case kBlendScreen:
        return s + d - s * d;
    case kBlendLighten:
        return std::max(s, d);
    case kBlendDarken:
        return std::min(s, d);
    case kBlendDifference:
        return std::fabs(s - d);
    case kBlendOverlay:
        return d <= 0.5f ? 2 * s * d : 1 - 2 * (1 - s) * (1 - d);
    case kBlendHardLight:
        return s <= 0.5f ? 2 * s * d : 1 - 2 * (1 - s) * (1 - d);
    default:
        return s;
    }
}

Px blend(uint8_t mode, Px s, Px d) {
    switch (mode) {
    case kBlendLayer:
        return {s.r + d.r * (1 - s.a), s.g + d.g * (1 - s.a), s.b + d.b * (1 - s.a), s.a + d.a * (1 - s.a)};
    case kBlendAdd:
        return {s.r + d.r, s.g + d.g, s.b + d.b, s.a + d.a};
    case kBlendSubtract:
        return {d.r - s.r, d.g - s.g, d.b - s.b, d.a};
    case kBlendInvert:
        // The backdrop inverted where the object covers it.
        return {s.a * (d.a - d.r) + (1 - s.a) * d.r, s.a * (d.a - d.g) + (1 - s.a) * d.g,
                s.a * (d.a - d.b) + (1 - s.a) * d.b, d.a};
    case kBlendAlpha:
        return {d.r * s.a, d.g * s.a, d.b * s.a, d.a * s.a};
    case kBlendErase:
        return {d.r * (1 - s.a), d.g * (1 - s.a), d.b * (1 - s.a), d.a * (1 - s.a)};
    default: {
        // Separable modes: what only one side covers shows as it is, the overlap blends.
        auto channel = [&](float sc, float dc) {
            float ss = s.a > 0 ? sc / s.a : 0, dd = d.a > 0 ? dc / d.a : 0;
            return (1 - d.a) * sc + (1 - s.a) * dc + s.a * d.a * mix(mode, ss, dd);
        };
        return {channel(s.r, d.r), channel(s.g, d.g), channel(s.b, d.b), s.a + d.a - s.a * d.a};
    }
    }
}

}  // namespace

void compositeLayer(const uint32_t* layer, uint32_t* dst, const uint8_t* mask, int stride, const IntRect& area,
                    uint8_t mode) {
    // Alpha and erase act on the backdrop even where the layer is empty; the others leave
    // it alone there.
    bool emptyMatters = mode == kBlendAlpha;
    for (int y = area.y0; y < area.y1; ++y) {
        size_t row = static_cast<size_t>(y) * stride;
        for (int x = area.x0; x < area.x1; ++x) {
            uint32_t s = layer[row + x];
            if (s == 0 && !emptyMatters) continue;
            uint32_t m = mask ? mask[row + x] : 255;
            if (m == 0) continue;
            uint32_t& d = dst[row + x];
            uint32_t blended = pack(blend(mode, unpack(s), unpack(d)));
            if (m == 255) {
                d = blended;
            } else {
                // Partly masked: in between the backdrop and the blended result.
                d = scalePixel(blended, m) + scalePixel(d, 255 - m);
            }
        }
    }
}

}  // namespace swf
