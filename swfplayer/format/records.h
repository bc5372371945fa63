// Reading the small records shared by many tags: RECT, MATRIX, CXFORM(WITHALPHA), colours.
#pragma once

#include "swfplayer/base/bitreader.h"
#include "swfplayer/base/geometry.h"

namespace swf {

// Twips.
struct TwipRect {
    int32_t xmin = 0, xmax = 0, ymin = 0, ymax = 0;
};

TwipRect readRect(BitReader& r);
// Translation stays in twips; a, b, c, d are plain factors.
Matrix readMatrix(BitReader& r);
ColorTransform readCxForm(BitReader& r, bool withAlpha);
Rgba readRgb(BitReader& r);
Rgba readRgba(BitReader& r);

}  // namespace swf
