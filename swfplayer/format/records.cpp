/*
 * Reads small bit-packed records in which a leading field often gives the bit width of the values
 * after it. The rectangle, matrix and colour transform readers align the reader on entry and exit,
 * so a caller can carry on with whole-byte fields; the two colour readers take plain bytes.
 */
#include "swfplayer/format/records.h"

namespace swf {

TwipRect readRect(BitReader& r) {
    r.align();
    unsigned n = r.ub(5);
    TwipRect out;
    out.xmin = r.sb(n);
    out.xmax = r.sb(n);
    out.ymin = r.sb(n);
    out.ymax = r.sb(n);
    r.align();
    return out;
}

Matrix readMatrix(BitReader& r) {
    r.align();
    Matrix m;
    if (r.ub(1)) {
        unsigned n = r.ub(5);
        m.a = r.fb(n);
        m.d = r.fb(n);
    }
    if (r.ub(1)) {
        unsigned n = r.ub(5);
        m.b = r.fb(n);
        m.c = r.fb(n);
    }
    unsigned n = r.ub(5);
    m.tx = r.sb(n);
    m.ty = r.sb(n);
    r.align();
    return m;
}

ColorTransform readCxForm(BitReader& r, bool withAlpha) {
    r.align();
    bool hasAdd = r.ub(1), hasMult = r.ub(1);
    unsigned n = r.ub(4);
    int channels = withAlpha ? 4 : 3;
    ColorTransform cx;
    // Multipliers come before offsets in the data, although the offset flag comes first. A raw
    // multiplier of 128 becomes 0.5.
    if (hasMult)
        for (int i = 0; i < channels; ++i) cx.mult[i] = r.sb(n) / 256.f;
    if (hasAdd)
        for (int i = 0; i < channels; ++i) cx.add[i] = static_cast<float>(r.sb(n));
    r.align();
    return cx;
}

Rgba readRgb(BitReader& r) {
    Rgba c;
    c.r = r.ui8();
    c.g = r.ui8();
    c.b = r.ui8();
    return c;
}

Rgba readRgba(BitReader& r) {
    Rgba c = readRgb(r);
    c.a = r.ui8();
    return c;
}

}  // namespace swf
