// Blend modes of PlaceObject3: compositing an object drawn on its own (a transparent layer)
// onto what lies below it.
#pragma once

#include "swfplayer/base/geometry.h"

#include <cstdint>

namespace swf {

enum BlendMode : uint8_t {
    kBlendNormal = 1,  // 0 means normal too
    kBlendLayer = 2,
    kBlendMultiply = 3,
    kBlendScreen = 4,
    kBlendLighten = 5,
    kBlendDarken = 6,
    kBlendDifference = 7,
    kBlendAdd = 8,
    kBlendSubtract = 9,
    kBlendInvert = 10,
    kBlendAlpha = 11,
    kBlendErase = 12,
    kBlendOverlay = 13,
    kBlendHardLight = 14,
};

// True when the mode needs the object drawn into a layer first (unknown modes: normal).
inline bool needsLayer(uint8_t mode) { return mode >= kBlendLayer && mode <= kBlendHardLight; }

// Blends layer over dst (premultiplied pixels, same stride) inside area; mask, when given,
// scales the effect per pixel.
void compositeLayer(const uint32_t* layer, uint32_t* dst, const uint8_t* mask, int stride, const IntRect& area,
                    uint8_t mode);

}  // namespace swf
