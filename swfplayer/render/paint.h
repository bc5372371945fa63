// What fills a span: a solid colour, a gradient or a bitmap, evaluated per device pixel
// with the object's colour transform already applied, as premultiplied pixels.
#pragma once

#include "swfplayer/format/bitmap.h"
#include "swfplayer/base/geometry.h"
#include "swfplayer/format/styles.h"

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
    // A pixel's colour depends on its position only, not on where the span asked for
    // starts (a bitmap's is stepped along its span from the first pixel).
    bool perPixel = false;
    // Every colour shade() gives is opaque.
    bool opaque = false;
};

class SolidPaint : public Paint {
public:
    explicit SolidPaint(uint32_t premultiplied) {
        solid = true;
        perPixel = true;
        color = premultiplied;
    }
    void shade(int x, int y, int len, uint32_t* out) const override;
};

class GradientPaint : public Paint {
public:
    // toGradient maps device pixels to the gradient square (±16384). The ramp is read
    // filtered between entries, or at the entry at or before the position: the reference
    // images show filtering at low quality and unfiltered entries at high quality.
    GradientPaint(FillKind kind, const Gradient& g, const Matrix& toGradient, const ColorTransform& cx, bool filtered);
    void shade(int x, int y, int len, uint32_t* out) const override;

    // The ramp position of each pixel of a span, times 256 less half an entry (so that its
    // floor is the entry at or before it), from the pixel's centre mapped on its own: a
    // pixel's colour never depends on where its span starts.
    void positions(int x, int y, int len, double* u) const;

private:
    // One entry's colour, colour transform applied, premultiplied: what an unfiltered read
    // of entry i gives (baked into entries_ once per paint), or a filtered read f of the
    // way to entry i1.
    uint32_t color(int i0, int i1, float f) const;

    FillKind kind_;
    Spread spread_;
    bool linearRgb_;
    bool filtered_;
    double focal_;
    Matrix inverse_;
    ColorTransform cx_;
    float ramp_[256][4];      // straight r, g, b, a (linear light when linearRgb_)
    float srgbRamp_[256][3];  // a linear-light ramp's entries back in sRGB, as read unfiltered
    uint32_t entries_[256];   // the unfiltered reads
};

class BitmapPaint : public Paint {
public:
    // toBitmap maps device pixels to bitmap pixels. repeat wraps around the edges, else the
    // edge pixels continue; smooth samples bilinearly, else the nearest pixel.
    BitmapPaint(const Bitmap& bitmap, const Matrix& toBitmap, const ColorTransform& cx, bool repeat, bool smooth);
    void shade(int x, int y, int len, uint32_t* out) const override;

private:
    uint32_t transform(uint32_t premultiplied) const;

    const Bitmap& bitmap_;
    Matrix inverse_;
    ColorTransform cx_;
    bool identity_, repeat_, smooth_;
};

// The 256 colours of a gradient's ramp, one per ratio; a linear-RGB gradient's are in
// linear light (still 8 bits per channel), converted back per pixel.
void buildRamp(const Gradient& g, Rgba out[256]);

}  // namespace swf
