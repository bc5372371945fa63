// What a script draws into a clip with the drawing API: a pen that moves, lines and curves
// in the current line style, and fills that each close into one filled path. Kept as a
// Shape the renderer draws below the clip's children, each fill with the strokes drawn
// while it was open on one layer, strokes outside fills on layers of their own.
#pragma once

#include "swfplayer/format/shape.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace swf {

class Drawing {
public:
    // Coordinates in twips of the clip; points beyond kMaxDrawnCoordinate are pulled in.
    void moveTo(double x, double y);
    void lineTo(double x, double y);
    void curveTo(double cx, double cy, double x, double y);
    // A cubic Bézier, drawn as quadratic pieces within a twip or so of it.
    void cubicTo(double c1x, double c1y, double c2x, double c2y, double x, double y);
    // Closed figures, each its own subpath from its top left corner (or its right end).
    void drawRect(double x, double y, double w, double h);
    void drawRoundRect(double x, double y, double w, double h, double ellipseW, double ellipseH);
    void drawEllipse(double x, double y, double w, double h);
    // No style: later edges are not stroked.
    void lineStyle(std::optional<LineStyle> style);
    const std::optional<LineStyle>& line() const { return line_; }
    // Closes and fills an open fill first.
    void beginFill(const FillStyle& fill);
    // Closes the open fill's path with a straight edge back to its start.
    void endFill();
    // Removes everything drawn, the line style included; the pen goes back to (0, 0).
    void clear();

    bool empty() const { return layers_.empty() && !fill_ && stroked_.strokes.empty(); }
    // What is drawn, an open fill closed as endFill would close it.
    std::shared_ptr<const Shape> shape() const;
    // Changes with every change of what is drawn, and is never the same for two drawings
    // (a cleared one included), so that a renderer can tell a drawing it has seen.
    uint64_t version() const { return version_; }

private:
    struct Point32 {
        int32_t x = 0, y = 0;
        bool operator!=(const Point32& p) const { return x != p.x || y != p.y; }
    };
    static Point32 snap(double x, double y);
    void addEdge(const Edge& e);
    void closeSubpath();
    void flushStrokes();
    ShapeLayer& strokeTarget() { return fill_ ? *fill_ : stroked_; }
    static uint64_t nextVersion();
    void changed() {
        shape_.reset();
        version_ = nextVersion();
    }

    std::vector<ShapeLayer> layers_;
    std::optional<ShapeLayer> fill_;  // the open fill, with its strokes
    ShapeLayer stroked_;              // strokes since the last fill
    std::optional<LineStyle> line_;
    bool runOpen_ = false;  // the last edge was stroked and the pen has not moved since
    Point32 pen_, start_;
    size_t edges_ = 0;
    mutable std::shared_ptr<const Shape> shape_;
    uint64_t version_ = nextVersion();
};

// The drawing API's arguments as styles, for both script engines: a colour 0xRRGGBB with an
// alpha from 0 to 1 (clamped); a line of a width in pixels (0 to 255) with the scale mode
// ("normal", "none", "horizontal", "vertical"), caps ("none", "square", else round), joints
// ("miter", "bevel", else round) and miter limit (1 to 255) named as scripts name them.
Rgba drawingColor(uint32_t rgb, double alpha);
LineStyle drawingLine(double widthPixels, Rgba color, const std::string& scaleMode, const std::string& caps,
                      const std::string& joints, double miterLimit);
// A gradient fill of type "linear" or "radial" from parallel lists (alphas 0 to 1, ratios 0
// to 255), the matrix from the gradient square (±16384) to twips, spread ("pad", "reflect",
// "repeat"), interpolation ("linearRGB" or RGB) and focal point; false when the lists do not
// make one (empty, over 15 stops, of different lengths) or the matrix is not finite.
bool makeGradient(const std::string& type, const std::vector<uint32_t>& colors, const std::vector<double>& alphas,
                  const std::vector<double>& ratios, const Matrix& matrix, const std::string& spread,
                  const std::string& interpolation, double focal, FillStyle& fill);
// The gradient matrix of a box in pixels (createGradientBox), from the square into twips.
Matrix gradientBox(double width, double height, double rotation, double x, double y);

}  // namespace swf
