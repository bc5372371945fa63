// The small records shared by many tags: RECT, MATRIX, CXFORM, colours and styles.
#pragma once

#include "swfplayer/base/swfcodes.h"
#include "swfwriter/bitwriter.h"

#include <optional>
#include <vector>

namespace swfwriter {

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 255;
};

// Twips.
struct Rect {
    int32_t xmin = 0, xmax = 0, ymin = 0, ymax = 0;
};

// x' = a·x + c·y + tx, y' = b·x + d·y + ty; translation in twips.
struct Matrix {
    double a = 1, b = 0, c = 0, d = 1;
    int32_t tx = 0, ty = 0;

    static Matrix translate(int32_t tx, int32_t ty);
    // Scale, then rotate (radians, clockwise on screen), then translate.
    static Matrix transform(double sx, double sy, double angle, int32_t tx, int32_t ty);
};

// Multiply terms in 8.8 (256 = 1.0), add terms in colour units; order r, g, b, a.
struct CxForm {
    int16_t mult[4] = {256, 256, 256, 256};
    int16_t add[4] = {0, 0, 0, 0};

    static CxForm alpha(double factor);
};

struct GradientStop {
    uint8_t ratio = 0;
    Rgba color;
};

struct Gradient {
    uint8_t spread = 0;         // 0 pad, 1 reflect, 2 repeat
    uint8_t interpolation = 0;  // 0 normal RGB, 1 linear RGB
    std::vector<GradientStop> stops;
    double focalPoint = 0;  // written only for focal fills
};

struct FillStyle {
    uint8_t type = swf::kFillSolid;
    Rgba color;     // solid
    Matrix matrix;  // gradient or bitmap matrix
    Gradient gradient;
    uint16_t bitmapId = 0;

    static FillStyle solid(Rgba c);
    static FillStyle gradientFill(uint8_t type, const Matrix& m, Gradient g);
    static FillStyle bitmap(uint8_t type, uint16_t id, const Matrix& m);
};

// LINESTYLE, or LINESTYLE2 in DefineShape4 (then the extra fields count).
struct LineStyle {
    uint16_t width = 20;
    Rgba color;
    uint8_t startCap = 0, endCap = 0;  // 0 round, 1 none, 2 square
    uint8_t join = 0;                  // 0 round, 1 bevel, 2 miter
    double miterLimit = 3;
    bool noHScale = false, noVScale = false, pixelHinting = false, noClose = false;
    std::optional<FillStyle> fill;
};

void writeRect(BitWriter& w, const Rect& r);
void writeMatrix(BitWriter& w, const Matrix& m);
void writeCxForm(BitWriter& w, const CxForm& cx, bool withAlpha);
void writeColor(BitWriter& w, Rgba c, bool withAlpha);
// shapeVersion 1–4 chooses RGB or RGBA colours and LINESTYLE or LINESTYLE2.
void writeFillStyles(BitWriter& w, const std::vector<FillStyle>& fills, int shapeVersion);
void writeLineStyles(BitWriter& w, const std::vector<LineStyle>& lines, int shapeVersion);

}  // namespace swfwriter
