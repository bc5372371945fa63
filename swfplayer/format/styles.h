// Fill and line styles of shapes, and reading their arrays.
#pragma once

#include "swfplayer/base/bitreader.h"
#include "swfplayer/base/geometry.h"
#include "swfplayer/format/bitmap.h"

#include <memory>
#include <vector>

namespace swf {

struct Bitmap;

enum class FillKind : uint8_t { kSolid, kLinear, kRadial, kFocal, kBitmap };
enum class Spread : uint8_t { kPad, kReflect, kRepeat };

struct GradientStop {
    uint8_t ratio = 0;
    Rgba color;
};

struct Gradient {
    Spread spread = Spread::kPad;
    bool linearRgb = false;
    std::vector<GradientStop> stops;  // in file order (ratios may be out of order), at least one
    double focalPoint = 0;            // focal fills only, within (−1, 1)
};

struct FillStyle {
    FillKind kind = FillKind::kSolid;
    Rgba color;
    Matrix matrix;  // gradient square or bitmap pixels → shape twips
    Gradient gradient;
    uint16_t bitmapId = 0;
    // Drawn instead of the bitmap of bitmapId when set: a bitmap made at run time (BitmapData),
    // or a video's picture.
    std::shared_ptr<const Bitmap> pixels;
    const Bitmap* bitmap = nullptr;
    bool repeat = false;  // bitmaps: wrap instead of clamping to the edge
    bool smooth = false;  // bitmaps: bilinear sampling
};

enum class Cap : uint8_t { kRound, kNone, kSquare };
enum class Join : uint8_t { kRound, kBevel, kMiter };

struct LineStyle {
    double width = 0;  // twips
    Rgba color;
    Cap startCap = Cap::kRound, endCap = Cap::kRound;
    Join join = Join::kRound;
    double miterLimit = 3;
    bool noHScale = false, noVScale = false, noClose = false;
    bool hasFill = false;
    FillStyle fill;  // when hasFill: the paint of the stroke
};

// Shape versions 1–4 (DefineShape … DefineShape4).
bool readFillStyles(BitReader& r, int shapeVersion, std::vector<FillStyle>& out);
bool readLineStyles(BitReader& r, int shapeVersion, std::vector<LineStyle>& out);
// One FILLSTYLE into start (end null), or one MORPHFILLSTYLE into its start and end states;
// false for an unknown type (the rest of the array is then unreadable). Morph colours are
// always RGBA.
bool readFillRecord(BitReader& r, bool withAlpha, FillStyle& start, FillStyle* end);
// GRADIENT header byte and records (focal point not included).
void readGradient(BitReader& r, bool withAlpha, Gradient& out);
// Substitutes solid black for a gradient without stops.
void normalizeGradient(Gradient& g);
void decodeLineFlags(uint16_t flags, LineStyle& out);

}  // namespace swf
