/*
 * Turns a counted list of filter records into Filter values. Each record opens with an id that
 * selects its layout, and the fields are read strictly in stream order, since every record starts
 * where the one before it ended. The shadow-like kinds read their colours first and then share one
 * reader for the rest.
 */
#include "swfplayer/format/filterlist.h"

#include <cmath>
#include <cstring>

namespace swf {

namespace {

Rgba readRgbaBytes(BitReader& r) {
    Rgba c;
    c.r = r.ui8();
    c.g = r.ui8();
    c.b = r.ui8();
    c.a = r.ui8();
    return c;
}

// Signed 16.16 fixed point: 0x00018000 gives 1.5, and 0xFFFF8000 gives -0.5 through the signed
// cast.
double readFixed(BitReader& r) { return static_cast<int32_t>(r.ui32()) / 65536.0; }

// NaN and infinities become 0, so they cannot spread through later arithmetic.
float readFloat(BitReader& r) {
    uint32_t bits = r.ui32();
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return std::isfinite(f) ? f : 0.0f;
}

// The fields after the colours of the shadow-like filters: blur, angle and distance (all
// but the glow), strength and the flags byte: inner, knockout, composite source, on top
// (bevel and gradient filters only) and the passes in the bits below.
void readShadowFields(BitReader& r, bool withDistance, bool hasOnTop, Filter& f) {
    f.blurX = readFixed(r);
    f.blurY = readFixed(r);
    if (withDistance) {
        f.angle = readFixed(r);
        f.distance = readFixed(r);
    }
    f.strength = r.fixed8();
    uint8_t flags = r.ui8();
    f.inner = flags & 0x80;
    f.knockout = flags & 0x40;
    f.compositeSource = flags & 0x20;
    // The same byte splits differently: 0x91 gives onTop and 1 pass here, but 17 passes in the
    // other branch.
    if (hasOnTop) {
        f.onTop = flags & 0x10;
        f.passes = flags & 0x0F;
    } else {
        f.passes = flags & 0x1F;
    }
}

}  // namespace

bool readFilterList(BitReader& r, FilterList& out) {
    unsigned count = r.ui8();
    for (unsigned i = 0; i < count; ++i) {
        Filter f;
        uint8_t id = r.ui8();
        // Records carry no length, so an unknown one cannot be skipped to reach the next.
        if (id > 7) return false;
        f.kind = static_cast<FilterKind>(id);
        switch (f.kind) {
        case FilterKind::kDropShadow:
        case FilterKind::kGlow:
            f.colors.push_back(readRgbaBytes(r));
            readShadowFields(r, f.kind == FilterKind::kDropShadow, false, f);
            break;
        case FilterKind::kBlur:
            f.blurX = readFixed(r);
            f.blurY = readFixed(r);
            // The passes sit in the upper five bits: 0x18 gives 3.
            f.passes = r.ui8() >> 3;
            break;
        case FilterKind::kBevel:
            f.colors.push_back(readRgbaBytes(r));  // highlight
            f.colors.push_back(readRgbaBytes(r));  // shadow
            readShadowFields(r, true, true, f);
            break;
        case FilterKind::kGradientGlow:
        case FilterKind::kGradientBevel: {
            unsigned n = r.ui8();
            // All colours come before all ratios; colors[k] pairs with ratios[k].
            for (unsigned k = 0; k < n && r.ok(); ++k) f.colors.push_back(readRgbaBytes(r));
            for (unsigned k = 0; k < n && r.ok(); ++k) f.ratios.push_back(r.ui8());
            readShadowFields(r, true, true, f);
            break;
        }
        case FilterKind::kConvolution: {
            f.matrixX = r.ui8();
            f.matrixY = r.ui8();
            f.divisor = readFloat(r);
            f.bias = readFloat(r);
            size_t taps = static_cast<size_t>(f.matrixX) * f.matrixY;
            // Checked before the loop so that a short record cannot grow the matrix: 5 by 3 needs
            // 15 floats, 60 bytes.
            if (r.remaining() < taps * 4) return false;
            for (size_t k = 0; k < taps; ++k) f.matrix.push_back(readFloat(r));
            f.defaultColor = readRgbaBytes(r);
            uint8_t flags = r.ui8();
            f.clamp = flags & 0x02;
            f.preserveAlpha = flags & 0x01;
            break;
        }
        case FilterKind::kColorMatrix:
            for (int k = 0; k < 20; ++k) f.matrix.push_back(readFloat(r));
            break;
        }
        // A filter cut short is dropped here, before it reaches the list.
        if (!r.ok()) return false;
        out.push_back(std::move(f));
    }
    return r.ok();
}

}  // namespace swf
