// The pixel buffer the player renders into.
//
// Pixel format: 32 bits per pixel, rows top-down without padding (stride = width), each
// pixel one uint32_t 0xAARRGGBB, which little-endian machines store as the bytes B, G, R, A:
// the layout of a 32-bit top-down Windows DIB, so a frame can be handed to GDI as it is.
// Colours are premultiplied by alpha. A rendered frame is opaque (alpha 255 everywhere)
// because the background colour fills the whole surface first, so the alpha byte may be
// ignored when blitting.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace swf {

class Surface {
public:
    Surface() = default;
    // Sides are clamped to 0…kMaxSurfaceSide (limits.h). When memory runs out (bad_alloc)
    // the surface keeps its size and pixels.
    Surface(int width, int height);
    void resize(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    uint32_t* row(int y) { return pixels_.data() + static_cast<size_t>(y) * width_; }
    const uint32_t* row(int y) const { return pixels_.data() + static_cast<size_t>(y) * width_; }
    uint32_t pixel(int x, int y) const { return row(y)[x]; }
    uint32_t* data() { return pixels_.data(); }
    const uint32_t* data() const { return pixels_.data(); }
    void fill(uint32_t argb);

private:
    int width_ = 0, height_ = 0;
    std::vector<uint32_t> pixels_;
};

}  // namespace swf
