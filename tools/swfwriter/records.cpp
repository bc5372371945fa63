/*
 * Serialises the small SWF records that many tags share, and builds the values they are made from.
 * Rectangles, matrices and colour transforms store a bit width ahead of the fields that use it,
 * and align to a byte at both ends. The style-array writers put out a count and then the entries,
 * and a filled stroke goes through the same fill writer as a shape's fill. shapeVersion picks the
 * layout: extended counts from 2, alpha from 3 and the longer line style from 4.
 */
#include "swfwriter/records.h"

#include <algorithm>
#include <cmath>

namespace swfwriter {

namespace {

int32_t fixed16(double v) { return static_cast<int32_t>(std::lround(v * 65536.0)); }

// Array counts: a UI8, or 0xFF and a UI16 when the shape version allows the extended form.
void writeCount(BitWriter& w, size_t count, bool extendedAllowed) {
    // 0xFF is the escape value, so a count of exactly 255 already needs the long form: 254 is one
    // byte, 255 is 0xFF followed by a 16-bit 255.
    if (count >= 0xFF && extendedAllowed) {
        w.ui8(0xFF);
        w.ui16(static_cast<uint16_t>(count));
    } else {
        w.ui8(static_cast<uint8_t>(count));
    }
}

void writeFillStyle(BitWriter& w, const FillStyle& f, bool withAlpha) {
    w.ui8(f.type);
    switch (f.type) {
    case swf::kFillSolid:
        writeColor(w, f.color, withAlpha);
        break;
    case swf::kFillLinearGradient:
    case swf::kFillRadialGradient:
    case swf::kFillFocalGradient: {
        writeMatrix(w, f.matrix);
        const Gradient& g = f.gradient;
        // Spread takes the top two bits, interpolation the next two and the stop count the low
        // four: reflect, normal RGB and three stops give 0x43.
        w.ui8(static_cast<uint8_t>((g.spread & 3) << 6 | (g.interpolation & 3) << 4 | (g.stops.size() & 15)));
        for (const GradientStop& s : g.stops) {
            w.ui8(s.ratio);
            writeColor(w, s.color, withAlpha);
        }
        if (f.type == swf::kFillFocalGradient) w.fixed8(g.focalPoint);
        break;
    }
    // Every type not handled above is written with the bitmap layout, id before matrix.
    default:  // bitmaps
        w.ui16(f.bitmapId);
        writeMatrix(w, f.matrix);
        break;
    }
}

}  // namespace

Matrix Matrix::translate(int32_t tx, int32_t ty) {
    Matrix m;
    m.tx = tx;
    m.ty = ty;
    return m;
}

// Scaling comes first, so sx multiplies the whole first column (a, b) and sy the second (c, d).
// With sx = 2 and a quarter turn, a is about 0 and b is 2, which sends (1, 0) to (0, 2), downwards
// on screen.
Matrix Matrix::transform(double sx, double sy, double angle, int32_t tx, int32_t ty) {
    Matrix m;
    double cs = std::cos(angle), sn = std::sin(angle);
    m.a = sx * cs;
    m.b = sx * sn;
    m.c = -sy * sn;
    m.d = sy * cs;
    m.tx = tx;
    m.ty = ty;
    return m;
}

CxForm CxForm::alpha(double factor) {
    CxForm cx;
    cx.mult[3] = static_cast<int16_t>(std::lround(factor * 256.0));
    return cx;
}

FillStyle FillStyle::solid(Rgba c) {
    FillStyle f;
    f.color = c;
    return f;
}

FillStyle FillStyle::gradientFill(uint8_t type, const Matrix& m, Gradient g) {
    FillStyle f;
    f.type = type;
    f.matrix = m;
    f.gradient = std::move(g);
    return f;
}

FillStyle FillStyle::bitmap(uint8_t type, uint16_t id, const Matrix& m) {
    FillStyle f;
    f.type = type;
    f.bitmapId = id;
    f.matrix = m;
    return f;
}

void writeRect(BitWriter& w, const Rect& r) {
    w.align();
    unsigned n = signedBits({r.xmin, r.xmax, r.ymin, r.ymax});
    w.ub(n, 5);
    w.sb(r.xmin, n);
    w.sb(r.xmax, n);
    w.sb(r.ymin, n);
    w.sb(r.ymax, n);
    w.align();
}

void writeMatrix(BitWriter& w, const Matrix& m) {
    w.align();
    int32_t a = fixed16(m.a), b = fixed16(m.b), c = fixed16(m.c), d = fixed16(m.d);
    // The test uses the rounded 16.16 values, so a scale that rounds to 1.0 is left out just like
    // an exact one.
    bool hasScale = a != 0x10000 || d != 0x10000;
    w.ub(hasScale, 1);
    if (hasScale) {
        unsigned n = signedBits({a, d});
        w.ub(n, 5);
        w.sb(a, n);
        w.sb(d, n);
    }
    bool hasRotate = b != 0 || c != 0;
    w.ub(hasRotate, 1);
    if (hasRotate) {
        unsigned n = signedBits({b, c});
        w.ub(n, 5);
        w.sb(b, n);
        w.sb(c, n);
    }
    unsigned n = signedBits({m.tx, m.ty});
    w.ub(n, 5);
    w.sb(m.tx, n);
    w.sb(m.ty, n);
    w.align();
}

void writeCxForm(BitWriter& w, const CxForm& cx, bool withAlpha) {
    w.align();
    int channels = withAlpha ? 4 : 3;
    bool hasMult = false, hasAdd = false;
    // One width serves both the multiply and the add terms, so it must cover the widest value of
    // whichever groups are written; it stays 0 for an identity transform.
    unsigned n = 0;
    for (int i = 0; i < channels; ++i) {
        hasMult |= cx.mult[i] != 256;
        hasAdd |= cx.add[i] != 0;
    }
    for (int i = 0; i < channels; ++i) {
        if (hasMult) n = std::max(n, signedBits({cx.mult[i]}));
        if (hasAdd) n = std::max(n, signedBits({cx.add[i]}));
    }
    // The add flag precedes the multiply flag, yet the multiply terms come first in the data
    // below.
    w.ub(hasAdd, 1);
    w.ub(hasMult, 1);
    w.ub(n, 4);
    if (hasMult)
        for (int i = 0; i < channels; ++i) w.sb(cx.mult[i], n);
    if (hasAdd)
        for (int i = 0; i < channels; ++i) w.sb(cx.add[i], n);
    w.align();
}

void writeColor(BitWriter& w, Rgba c, bool withAlpha) {
    w.ui8(c.r);
    w.ui8(c.g);
    w.ui8(c.b);
    if (withAlpha) w.ui8(c.a);
}

void writeFillStyles(BitWriter& w, const std::vector<FillStyle>& fills, int shapeVersion) {
    writeCount(w, fills.size(), shapeVersion >= 2);
    for (const FillStyle& f : fills) writeFillStyle(w, f, shapeVersion >= 3);
}

void writeLineStyles(BitWriter& w, const std::vector<LineStyle>& lines, int shapeVersion) {
    writeCount(w, lines.size(), shapeVersion >= 2);
    for (const LineStyle& l : lines) {
        w.ui16(l.width);
        if (shapeVersion < 4) {
            writeColor(w, l.color, shapeVersion >= 3);
            continue;
        }
        w.ui8(static_cast<uint8_t>((l.startCap & 3) << 6 | (l.join & 3) << 4 | (l.fill ? 0x08 : 0) |
                                   (l.noHScale ? 0x04 : 0) | (l.noVScale ? 0x02 : 0) | (l.pixelHinting ? 0x01 : 0)));
        w.ui8(static_cast<uint8_t>((l.noClose ? 0x04 : 0) | (l.endCap & 3)));
        // The miter limit is present only for join 2; readers infer its presence from the join
        // bits.
        if (l.join == 2) w.fixed8(l.miterLimit);
        // The 0x08 flag above tells readers which follows: a fill style in place of the colour, or
        // the colour.
        if (l.fill) writeFillStyle(w, *l.fill, true);
        else writeColor(w, l.color, true);
    }
}

}  // namespace swfwriter
