// Bitmap filters of PlaceObject3 and DefineButton2 records as the file gives them
// (FILTERLIST); render/filters.h applies them. Sizes (blur, distance) are in stage pixels.
#pragma once

#include "swfplayer/base/bitreader.h"
#include "swfplayer/base/geometry.h"

#include <cstdint>
#include <vector>

namespace swf {

enum class FilterKind : uint8_t {
    kDropShadow = 0,
    kBlur = 1,
    kGlow = 2,
    kBevel = 3,
    kGradientGlow = 4,
    kConvolution = 5,
    kColorMatrix = 6,
    kGradientBevel = 7,
};

struct Filter {
    FilterKind kind = FilterKind::kBlur;
    // Drop shadow and glow: colors[0]. Bevel: highlight then shadow. Gradient filters:
    // their stops, with ratios.
    std::vector<Rgba> colors;
    std::vector<uint8_t> ratios;
    double blurX = 0, blurY = 0;  // stage pixels
    double angle = 0;             // radians, clockwise on screen
    double distance = 0;          // stage pixels
    double strength = 1;
    int passes = 1;
    bool inner = false, knockout = false, compositeSource = true, onTop = false;
    // Convolution.
    int matrixX = 0, matrixY = 0;
    double divisor = 1, bias = 0;
    bool clamp = true, preserveAlpha = true;
    Rgba defaultColor{0, 0, 0, 0};
    // Convolution weights (matrixX · matrixY), or the 20 colour-matrix entries.
    std::vector<float> matrix;
};

using FilterList = std::vector<Filter>;

// Reads a FILTERLIST. An unknown filter id makes the rest unreadable: false, with out
// holding the filters before it.
bool readFilterList(BitReader& r, FilterList& out);

}  // namespace swf
