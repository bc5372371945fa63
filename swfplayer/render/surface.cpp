#include "swfplayer/render/surface.h"

#include "swfplayer/base/limits.h"

#include <algorithm>

namespace swf {

Surface::Surface(int width, int height) { resize(width, height); }

void Surface::resize(int width, int height) {
    width_ = std::clamp(width, 0, kMaxSurfaceSide);
    height_ = std::clamp(height, 0, kMaxSurfaceSide);
    pixels_.assign(static_cast<size_t>(width_) * height_, 0);
}

void Surface::fill(uint32_t argb) { std::fill(pixels_.begin(), pixels_.end(), argb); }

}  // namespace swf
