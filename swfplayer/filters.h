// Bitmap filters of PlaceObject3 and DefineButton2 records: reading FILTERLIST, and
// applying each filter to an object drawn alone into a premultiplied off-screen image.
// Sizes (blur, distance) are in stage pixels; the caller passes the stage-to-device scale.
#pragma once

#include "swfplayer/bitreader.h"
#include "swfplayer/geometry.h"

#include <cstdint>
#include <memory>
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

// An off-screen image: premultiplied 0xAARRGGBB pixels, rows top-down.
struct FilterImage {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
};

// Device pixels a filter list adds around the object's bounds, at a stage-to-device scale.
int filterMargin(const FilterList& filters, double scale);

// Applies the filters in order to image (whose margin must be filterMargin wide) at a
// stage-to-device scale.
void applyFilters(const FilterList& filters, double scale, FilterImage& image);

// Box blur of `channels` interleaved 8-bit channels per pixel, by running sums: one pass is
// a horizontal box of width bx then a vertical one of height by (fractional widths weigh
// the end pixels partially), repeated `passes` times, truncating to 8 bits after each (closer to the reference images
// than rounding). Pixels beyond the image count as `outside`. Widths of 1 or less leave that direction unchanged.
void boxBlur(uint8_t* data, int width, int height, int channels, double bx, double by, int passes, uint8_t outside = 0);

}  // namespace swf
