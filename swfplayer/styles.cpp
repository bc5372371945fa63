/*
 * Decodes the fill and line styles of shapes from the bit stream. shapeVersion selects the layout:
 * long counts from 2, alpha from 3, and line styles with flags and fills from 4. The list readers
 * go through readFillStyle() for fills and return false when a fill type is unknown or the stream
 * has failed, in which case the list may be partly filled.
 */
#include "swfplayer/styles.h"

#include "swfplayer/records.h"

#include <algorithm>

namespace swf {

namespace {

// A focal point of ±1 puts the focus on the circle, where the gradient position has no
// finite value on the far side; keep it just inside.
const double kMaxFocalPoint = 0.998;

// A first byte of 0xFF announces a 16-bit count where that is allowed; otherwise it simply means
// 255.
uint32_t readCount(BitReader& r, bool extendedAllowed) {
    uint32_t n = r.ui8();
    if (n == 0xFF && extendedAllowed) n = r.ui16();
    return n;
}

Rgba readColor(BitReader& r, bool withAlpha) { return withAlpha ? readRgba(r) : readRgb(r); }

// 0 and the unassigned value 3 both give round caps.
Cap capFrom(unsigned v) { return v == 1 ? Cap::kNone : v == 2 ? Cap::kSquare : Cap::kRound; }

}  // namespace

// Guarantees at least one stop, opaque black at ratio 0, so that a gradient is never without a
// colour.
void normalizeGradient(Gradient& g) {
    if (g.stops.empty()) g.stops.push_back(GradientStop{0, Rgba{0, 0, 0, 255}});
}

void readGradient(BitReader& r, bool withAlpha, Gradient& out) {
    // Two bits of spread, two of interpolation and four of stop count: 0x52 means reflect, linear
    // RGB and two stops.
    uint8_t head = r.ui8();
    unsigned spread = head >> 6, interpolation = (head >> 4) & 3;
    out.spread = spread == 1 ? Spread::kReflect : spread == 2 ? Spread::kRepeat : Spread::kPad;
    out.linearRgb = interpolation == 1;
    unsigned count = head & 15;
    out.stops.clear();
    for (unsigned i = 0; i < count && r.ok(); ++i) {
        GradientStop s;
        s.ratio = r.ui8();
        s.color = readColor(r, withAlpha);
        out.stops.push_back(s);
    }
    normalizeGradient(out);
}

// False means an unknown type, whose length can't be known, so nothing after it can be parsed.
// True doesn't vouch for the data having been complete; callers check r.ok() for that.
bool readFillStyle(BitReader& r, bool withAlpha, FillStyle& out) {
    uint8_t type = r.ui8();
    out = FillStyle();
    switch (type) {
    case 0x00:
        out.color = readColor(r, withAlpha);
        return true;
    case 0x10:
    case 0x12:
    case 0x13:
        out.kind = type == 0x10 ? FillKind::kLinear : type == 0x12 ? FillKind::kRadial : FillKind::kFocal;
        out.matrix = readMatrix(r);
        readGradient(r, withAlpha, out.gradient);
        // The focal point follows the stops in the data, so it has to be read after
        // readGradient().
        if (type == 0x13)
            out.gradient.focalPoint = std::clamp(r.fixed8(), -kMaxFocalPoint, kMaxFocalPoint);
        return true;
    case 0x40:
    case 0x41:
    case 0x42:
    case 0x43:
        out.kind = FillKind::kBitmap;
        out.bitmapId = r.ui16();
        out.matrix = readMatrix(r);
        // The low bit turns repeating off and the next one smoothing: 0x41 is clipped and smooth,
        // 0x42 repeats unsmoothed.
        out.repeat = !(type & 1);
        out.smooth = !(type & 2);
        return true;
    default:
        return false;
    }
}

bool readFillStyles(BitReader& r, int shapeVersion, std::vector<FillStyle>& out) {
    uint32_t count = readCount(r, shapeVersion >= 2);
    out.clear();
    // Every style takes at least one byte: never reserve from the count alone.
    for (uint32_t i = 0; i < count && r.ok(); ++i) {
        FillStyle f;
        if (!readFillStyle(r, shapeVersion >= 3, f)) return false;
        out.push_back(f);
    }
    return r.ok();
}

// With flags 0x0260 the start cap is none (1), the join a miter (2) and the end cap square (2).
void decodeLineFlags(uint16_t flags, LineStyle& out) {
    out.startCap = capFrom(flags >> 6 & 3);
    unsigned join = flags >> 4 & 3;
    out.join = join == 1 ? Join::kBevel : join == 2 ? Join::kMiter : Join::kRound;
    out.hasFill = flags & 0x0008;
    out.noHScale = flags & 0x0004;
    out.noVScale = flags & 0x0002;
    out.noClose = flags & 0x0400;
    out.endCap = capFrom(flags >> 8 & 3);
}

bool readLineStyles(BitReader& r, int shapeVersion, std::vector<LineStyle>& out) {
    uint32_t count = readCount(r, shapeVersion >= 2);
    out.clear();
    for (uint32_t i = 0; i < count && r.ok(); ++i) {
        LineStyle l;
        l.width = r.ui16();
        if (shapeVersion < 4) {
            l.color = readColor(r, shapeVersion >= 3);
        } else {
            decodeLineFlags(r.ui16(), l);
            // The limit is in the data for miter joins alone; reading it for others would shift
            // everything behind it.
            if (l.join == Join::kMiter) l.miterLimit = r.fixed8();
            if (l.hasFill) {
                if (!readFillStyle(r, true, l.fill)) return false;
                // A solid fill becomes the line's plain colour, so hasFill stays set just for
                // gradients and bitmaps.
                if (l.fill.kind == FillKind::kSolid) {
                    l.color = l.fill.color;
                    l.hasFill = false;
                }
            } else {
                l.color = readRgba(r);
            }
        }
        out.push_back(l);
    }
    return r.ok();
}

}  // namespace swf
