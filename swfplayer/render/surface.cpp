#include "swfplayer/render/surface.h"

#include "swfplayer/base/limits.h"

#include <algorithm>

namespace swf {

Surface::Surface(int width, int height) { resize(width, height); }

void Surface::resize(int width, int height) {
    width = std::clamp(width, 0, kMaxSurfaceSide);
    height = std::clamp(height, 0, kMaxSurfaceSide);
    // The pixels first: when memory runs out the surface stays as it was, its sides those
    // of its pixels.
    pixels_.assign(static_cast<size_t>(width) * height, 0);
    width_ = width;
    height_ = height;
}

void Surface::fill(uint32_t argb) { std::fill(pixels_.begin(), pixels_.end(), argb); }

}  // namespace swf
