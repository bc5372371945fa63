// Bitmap filters of PlaceObject3 and DefineButton2 records (format/filterlist.h): applying
// each filter to an object drawn alone into a premultiplied off-screen image.
// Sizes (blur, distance) are in stage pixels; the caller passes the stage-to-device scale.
#pragma once

#include "swfplayer/format/filterlist.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace swf {

// An off-screen image: premultiplied 0xAARRGGBB pixels, rows top-down.
struct FilterImage {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
};

// Device pixels a filter list adds around the object's bounds, at a stage-to-device scale.
int filterMargin(const FilterList& filters, double scale);

// The work of applying the filters to one pixel, in passes (a convolution counts its
// matrix cells, a colour matrix one), for the frame's bound of limits.h.
uint64_t filterWork(const FilterList& filters);

// Applies the filters in order to image (whose margin must be filterMargin wide) at a
// stage-to-device scale.
void applyFilters(const FilterList& filters, double scale, FilterImage& image);

// Box blur of `channels` interleaved 8-bit channels per pixel, by running sums: one pass is
// a horizontal box of width bx then a vertical one of height by (fractional widths weigh
// the end pixels partially), repeated `passes` times, truncating to 8 bits after each (closer to the reference images
// than rounding). Pixels beyond the image count as `outside`. Widths of 1 or less leave that direction unchanged.
void boxBlur(uint8_t* data, int width, int height, int channels, double bx, double by, int passes, uint8_t outside = 0);

}  // namespace swf
