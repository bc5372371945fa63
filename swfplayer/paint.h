// What fills a span: a solid colour, a gradient or a bitmap, evaluated per device pixel
// with the object's colour transform already applied, as premultiplied pixels.
#pragma once

#include "swfplayer/geometry.h"
#include "swfplayer/styles.h"

#include <memory>

namespace swf {

class Paint {
public:
    virtual ~Paint() = default;
    // Colours of pixels [x, x + len) of row y (sampled at pixel centres).
    virtual void shade(int x, int y, int len, uint32_t* out) const = 0;

    // Solid paints skip shade(): every pixel has `color`.
    bool solid = false;
    uint32_t color = 0;
};

class SolidPaint : public Paint {
public:
    explicit SolidPaint(uint32_t premultiplied) {
        solid = true;
        color = premultiplied;
    }
    void shade(int x, int y, int len, uint32_t* out) const override;
};

class GradientPaint : public Paint {
public:
    // toGradient maps device pixels to the gradient square (±16384).
    GradientPaint(FillKind kind, const Gradient& g, const Matrix& toGradient,
                  const ColorTransform& cx);
    void shade(int x, int y, int len, uint32_t* out) const override;

private:
    FillKind kind_;
    Spread spread_;
    double focal_;
    Matrix inverse_;
    uint32_t ramp_[256];
};

// Builds the ramp of 256 straight colours for gradient positions 0–255.
void buildRamp(const Gradient& g, Rgba out[256]);

}  // namespace swf
