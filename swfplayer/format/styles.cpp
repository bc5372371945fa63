/*
 * Reads the fill and line style lists of shapes, with the shape version deciding the count format,
 * the presence of alpha and the layout of line styles. Both lists go through readFillRecord,
 * directly for fills and for version 4 lines that carry a fill. That function can also read a
 * start and an end state in one pass. A false result means the reader's position can no longer be
 * relied on, so callers must stop there.
 */
#include "swfplayer/format/styles.h"

#include "swfplayer/format/records.h"
#include "swfplayer/base/swfcodes.h"

#include <algorithm>

namespace swf {

namespace {

// A focal point of ±1 puts the focus on the circle, where the gradient position has no
// finite value on the far side; keep it just inside.
const double kMaxFocalPoint = 0.998;

// A byte of 255 announces a 16-bit count where the extended form is allowed; otherwise it simply
// means 255 entries.
uint32_t readCount(BitReader& r, bool extendedAllowed) {
    uint32_t n = r.ui8();
    if (n == 0xFF && extendedAllowed) n = r.ui16();
    return n;
}

Rgba readColor(BitReader& r, bool withAlpha) { return withAlpha ? readRgba(r) : readRgb(r); }

// Spread is in the top two bits and interpolation in the next two; the callers take the stop count
// from the low four. A head of 0x52 means reflect, linear RGB and two stops. Unlisted spread
// values fall back to pad.
void decodeGradientHead(uint8_t head, Gradient& out) {
    const unsigned spread = head >> 6, interpolation = (head >> 4) & 3;
    out.spread = spread == 1 ? Spread::kReflect : spread == 2 ? Spread::kRepeat : Spread::kPad;
    out.linearRgb = interpolation == 1;
}

GradientStop readGradientStop(BitReader& r, bool withAlpha) {
    GradientStop s;
    s.ratio = r.ui8();
    s.color = readColor(r, withAlpha);
    return s;
}

Cap capFrom(unsigned v) { return v == 1 ? Cap::kNone : v == 2 ? Cap::kSquare : Cap::kRound; }

}  // namespace

// Gives a gradient without stops a single opaque black one, so that users of the list find at
// least one entry.
void normalizeGradient(Gradient& g) {
    if (g.stops.empty()) g.stops.push_back(GradientStop{0, Rgba{0, 0, 0, 255}});
}

void readGradient(BitReader& r, bool withAlpha, Gradient& out) {
    const uint8_t head = r.ui8();
    decodeGradientHead(head, out);
    out.stops.clear();
    for (unsigned i = 0; i < (head & 15u) && r.ok(); ++i) out.stops.push_back(readGradientStop(r, withAlpha));
    normalizeGradient(out);
}

// Fills one state when end is null, otherwise both. The states are reset to defaults before the
// type is examined, so old contents are lost even when the result is false.
bool readFillRecord(BitReader& r, bool withAlpha, FillStyle& start, FillStyle* end) {
    // A morph record writes each field twice in a row, for the start and then the end.
    FillStyle* const states[] = {&start, end};
    const int n = end ? 2 : 1;
    const uint8_t type = r.ui8();
    for (int i = 0; i < n; ++i) *states[i] = FillStyle();
    switch (type) {
    case kFillSolid:
        for (int i = 0; i < n; ++i) states[i]->color = readColor(r, withAlpha);
        return true;
    case kFillLinearGradient:
    case kFillRadialGradient:
    case kFillFocalGradient: {
        const FillKind kind = type == kFillLinearGradient   ? FillKind::kLinear
                              : type == kFillRadialGradient ? FillKind::kRadial
                                                            : FillKind::kFocal;
        for (int i = 0; i < n; ++i) {
            states[i]->kind = kind;
            states[i]->matrix = readMatrix(r);
        }
        // One header byte for both states: spread and interpolation bits count in each.
        const uint8_t head = r.ui8();
        for (int i = 0; i < n; ++i) decodeGradientHead(head, states[i]->gradient);
        // Stops alternate between the states: start stop 0, end stop 0, start stop 1, and so on.
        // Reading one whole state first would mix up their values.
        for (unsigned stop = 0; stop < (head & 15u) && r.ok(); ++stop)
            for (int i = 0; i < n; ++i) states[i]->gradient.stops.push_back(readGradientStop(r, withAlpha));
        // The focal point follows all the stops, so it cannot be read along with the matrix. A
        // stored 1.0 is clamped to 0.998.
        if (type == kFillFocalGradient)
            for (int i = 0; i < n; ++i)
                states[i]->gradient.focalPoint = std::clamp(r.fixed8(), -kMaxFocalPoint, kMaxFocalPoint);
        for (int i = 0; i < n; ++i) normalizeGradient(states[i]->gradient);
        return true;
    }
    case kFillRepeatingBitmap:
    case kFillClippedBitmap:
    case kFillRepeatingBitmapHard:
    case kFillClippedBitmapHard: {
        // Unlike the matrix, the bitmap id is stored once and shared by both states.
        const uint16_t bitmapId = r.ui16();
        for (int i = 0; i < n; ++i) {
            states[i]->kind = FillKind::kBitmap;
            states[i]->bitmapId = bitmapId;
            states[i]->matrix = readMatrix(r);
            // This relies on the numeric values of the bitmap fill types: bit 0 set turns
            // repeating off, bit 1 set turns smoothing off.
            states[i]->repeat = !(type & 1);
            states[i]->smooth = !(type & 2);
        }
        return true;
    }
    // The length of an unknown fill type is unknown too, so nothing after it could be located.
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
        if (!readFillRecord(r, shapeVersion >= 3, f, nullptr)) return false;
        out.push_back(f);
    }
    return r.ok();
}

// Unpacks the version 4 line flags. For example, 0x0260 gives no start cap (bits 6-7 are 1), a
// miter join (bits 4-5 are 2) and a square end cap (bits 8-9 are 2). Unlisted cap and join values
// become round.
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
            // The limit is present in the data only for miter joins; reading it for others would
            // shift all later fields.
            if (l.join == Join::kMiter) l.miterLimit = r.fixed8();
            if (l.hasFill) {
                if (!readFillRecord(r, true, l.fill, nullptr)) return false;
                // A solid fill is reduced to a plain colour, so after reading, hasFill means a
                // gradient or bitmap line.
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
    // Running out of data is reported here as false, though the styles read up to then remain in
    // the list.
    return r.ok();
}

}  // namespace swf
