/*
 * Records the drawing commands of a script as edges and assembles them into a Shape for display.
 * The move, line and curve calls work from a shared pen position, and the rectangle, ellipse and
 * cubic helpers are built on them. Edges go to the open fill and, when a line style is set, to a
 * stroke run; finished fills and strokes move to a list of layers whose order is the painting
 * order. shape() copies that list together with whatever is still open. The free functions at the
 * end turn script arguments into colours, line styles and gradients, replacing or limiting odd
 * numbers.
 */
#include "swfplayer/stage/drawing.h"

#include "swfplayer/base/limits.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace swf {

Drawing::Point32 Drawing::snap(double x, double y) {
    auto one = [](double v) {
        // NaN has to be caught first, because it passes through the clamp unchanged and has no
        // integer value. Infinities are brought to the limit by the clamp.
        if (std::isnan(v)) return 0;
        return static_cast<int32_t>(std::lround(std::clamp(v, -kMaxDrawnCoordinate, kMaxDrawnCoordinate)));
    };
    return {one(x), one(y)};
}

void Drawing::flushStrokes() {
    bool any = std::any_of(stroked_.strokes.begin(), stroked_.strokes.end(),
                           [](const StrokeRun& r) { return !r.edges.empty(); });
    // Runs that were opened by a style but got no edge are not worth a layer. Either way stroked_
    // ends up fresh, as a moved-from layer has no dependable content.
    if (!any) {
        stroked_ = ShapeLayer();
        return;
    }
    layers_.push_back(std::move(stroked_));
    stroked_ = ShapeLayer();
}

void Drawing::addEdge(const Edge& e) {
    // Past the limit edges are dropped silently, but the callers still move the pen, so later
    // commands keep their positions.
    if (edges_ >= kMaxDrawnEdges) return;
    ++edges_;
    changed();
    if (fill_) fill_->fillPaths.front().edges.push_back(e);
    if (line_) {
        ShapeLayer& layer = strokeTarget();
        // A run is a connected line. A new one starts after a pen move or in a layer that has no
        // style yet, which first gets a copy of the current one; the run refers to the last style
        // by its index.
        if (layer.lines.empty() || !runOpen_) {
            if (layer.lines.empty()) layer.lines.push_back(*line_);
            layer.strokes.push_back(StrokeRun{static_cast<uint32_t>(layer.lines.size() - 1), {}});
        }
        layer.strokes.back().edges.push_back(e);
        runOpen_ = true;
    }
}

void Drawing::closeSubpath() {
    if (!fill_ || !(pen_ != start_)) return;
    // Just the fill gets the closing edge; the outline stays open, as it was drawn. After lines
    // from (0,0) to (100,0) to (100,100) this adds the edge back to (0,0).
    fill_->fillPaths.front().edges.push_back(Edge{pen_.x, pen_.y, 0, 0, start_.x, start_.y, false});
    changed();
}

void Drawing::moveTo(double x, double y) {
    // Must come before start_ is overwritten, since the closing edge leads back to the old start.
    closeSubpath();
    pen_ = start_ = snap(x, y);
    runOpen_ = false;
}

void Drawing::lineTo(double x, double y) {
    Point32 to = snap(x, y);
    addEdge(Edge{pen_.x, pen_.y, 0, 0, to.x, to.y, false});
    pen_ = to;
}

void Drawing::curveTo(double cx, double cy, double x, double y) {
    Point32 c = snap(cx, cy), to = snap(x, y);
    addEdge(Edge{pen_.x, pen_.y, c.x, c.y, to.x, to.y, true});
    pen_ = to;
}

void Drawing::lineStyle(std::optional<LineStyle> style) {
    // An empty style ends the outline: addEdge() then feeds just the fill.
    line_ = std::move(style);
    runOpen_ = false;
    if (line_) {
        ShapeLayer& layer = strokeTarget();
        // Added even when the style equals the last one, so earlier runs keep the entry their
        // index refers to.
        layer.lines.push_back(*line_);
        layer.strokes.push_back(StrokeRun{static_cast<uint32_t>(layer.lines.size() - 1), {}});
        runOpen_ = true;
    }
}

void Drawing::beginFill(const FillStyle& fill) {
    // The order sets what is painted over what: the previous fill becomes a layer first, then
    // strokes drawn outside a fill, and the new fill will land above both.
    endFill();
    flushStrokes();
    ShapeLayer layer;
    layer.fills.push_back(fill);
    layer.fillPaths.push_back(FillPath{0, {}});
    fill_ = std::move(layer);
    // The fill starts a subpath at the pen, so its closing edge returns here and not to an earlier
    // moveTo().
    start_ = pen_;
    // The line style goes on in the new layer.
    if (line_) lineStyle(line_);
    changed();
}

void Drawing::endFill() {
    if (!fill_) return;
    // Needs fill_ still in place, so it runs before the layer is moved out.
    closeSubpath();
    layers_.push_back(std::move(*fill_));
    fill_.reset();
    runOpen_ = false;
    if (line_) lineStyle(line_);
    changed();
}

uint64_t Drawing::nextVersion() {
    // Drawings of players on other threads take their numbers too.
    static std::atomic<uint64_t> last{0};
    // The increment is atomic and its result is used directly, so two drawings cannot get the same
    // number.
    return ++last;
}

// Assigning a fresh object resets the pen, the styles, the layers and the edge count together.
void Drawing::clear() { *this = Drawing(); }

std::shared_ptr<const Shape> Drawing::shape() const {
    if (shape_) return shape_;
    auto s = std::make_shared<Shape>();
    // Copied, not moved, so that drawing can go on after a snapshot. The open fill is likewise
    // closed in the copy alone, and its real subpath stays open for more edges.
    s->layers = layers_;
    if (fill_) {
        s->layers.push_back(*fill_);
        if (pen_ != start_)
            s->layers.back().fillPaths.front().edges.push_back(Edge{pen_.x, pen_.y, 0, 0, start_.x, start_.y, false});
    }
    // Strokes still being collected go on top of the finished layers.
    if (!stroked_.strokes.empty()) s->layers.push_back(stroked_);
    double widest = 0;
    for (ShapeLayer& layer : s->layers) {
        // Runs without edges (a style set and never used) are dropped.
        layer.strokes.erase(std::remove_if(layer.strokes.begin(), layer.strokes.end(),
                                           [](const StrokeRun& r) { return r.edges.empty(); }),
                            layer.strokes.end());
        for (const FillPath& p : layer.fillPaths)
            for (const Edge& e : p.edges) {
                s->bounds.add(Point{double(e.x0), double(e.y0)});
                s->bounds.add(Point{double(e.x1), double(e.y1)});
                // A quadratic curve stays inside the triangle of its ends and control point, so
                // adding that point covers the curve, though the box may be larger than needed.
                if (e.curved) s->bounds.add(Point{double(e.cx), double(e.cy)});
            }
        for (const StrokeRun& r : layer.strokes) {
            // Empty runs are gone by now, so a wide style that was set and not used does not
            // enlarge the bounds.
            widest = std::max(widest, layer.lines[r.style].width);
            for (const Edge& e : r.edges) {
                s->bounds.add(Point{double(e.x0), double(e.y0)});
                s->bounds.add(Point{double(e.x1), double(e.y1)});
                if (e.curved) s->bounds.add(Point{double(e.cx), double(e.cy)});
            }
        }
    }
    // Half the widest line is added on all sides, whichever edge it belongs to: width 40 adds 20.
    // Empty bounds stay untouched so that they still read as empty.
    if (!s->bounds.empty()) {
        s->bounds.x0 -= widest / 2;
        s->bounds.y0 -= widest / 2;
        s->bounds.x1 += widest / 2;
        s->bounds.y1 += widest / 2;
    }
    shape_ = s;
    return shape_;
}

void Drawing::cubicTo(double c1x, double c1y, double c2x, double c2y, double x, double y) {
    // Each quarter of the cubic as one quadratic whose control point meets both end
    // tangents' mean: close enough for the curves scripts draw at screen sizes.
    const double x0 = pen_.x, y0 = pen_.y;
    auto at = [&](double t, double a, double b, double c, double d) {
        double u = 1 - t;
        return u * u * u * a + 3 * u * u * t * b + 3 * u * t * t * c + t * t * t * d;
    };
    auto slope = [&](double t, double a, double b, double c, double d) {
        double u = 1 - t;
        return 3 * u * u * (b - a) + 6 * u * t * (c - b) + 3 * t * t * (d - c);
    };
    constexpr int kPieces = 4;
    for (int i = 0; i < kPieces; ++i) {
        double t0 = static_cast<double>(i) / kPieces, t1 = static_cast<double>(i + 1) / kPieces, h = t1 - t0;
        double px0 = at(t0, x0, c1x, c2x, x), py0 = at(t0, y0, c1y, c2y, y);
        double px1 = at(t1, x0, c1x, c2x, x), py1 = at(t1, y0, c1y, c2y, y);
        // Following the tangent for half the piece from either end gives two guesses, and the
        // control point is their mean. On a straight cubic with x at 0, 40, 80 and 120 the first
        // piece runs from 0 to 30, and both guesses are 15.
        double cx = (px0 + slope(t0, x0, c1x, c2x, x) * h / 2 + px1 - slope(t1, x0, c1x, c2x, x) * h / 2) / 2;
        double cy = (py0 + slope(t0, y0, c1y, c2y, y) * h / 2 + py1 - slope(t1, y0, c1y, c2y, y) * h / 2) / 2;
        curveTo(cx, cy, px1, py1);
    }
}

void Drawing::drawRect(double x, double y, double w, double h) {
    moveTo(x, y);
    lineTo(x + w, y);
    lineTo(x + w, y + h);
    lineTo(x, y + h);
    // Drawn explicitly because the automatic closing edge goes to the fill and would leave the
    // outline without its last side.
    lineTo(x, y);
}

void Drawing::drawEllipse(double x, double y, double w, double h) {
    // Eight quadratic arcs of 45 degrees from the right end, as the reference draws them.
    const double rx = w / 2, ry = h / 2, cx = x + rx, cy = y + ry;
    // Puts the control point where the tangents at both arc ends meet. For radius 100 the first
    // arc has it at distance 108.24 and 22.5 degrees, which is (100, 41.4) from the centre.
    const double k = 1 / std::cos(kPi / 8);
    moveTo(cx + rx, cy);
    for (int i = 1; i <= 8; ++i) {
        double a = i * kPi / 4, m = a - kPi / 8;
        curveTo(cx + rx * k * std::cos(m), cy + ry * k * std::sin(m), cx + rx * std::cos(a), cy + ry * std::sin(a));
    }
}

void Drawing::drawRoundRect(double x, double y, double w, double h, double ellipseW, double ellipseH) {
    // Limiting the radii to half the sides keeps opposite corners from overlapping: an ellipse
    // width of 300 on a width of 100 gives a radius of 50.
    double rx = std::min(std::fabs(ellipseW) / 2, std::fabs(w) / 2),
           ry = std::min(std::fabs(ellipseH) / 2, std::fabs(h) / 2);
    if (rx == 0 || ry == 0) {
        drawRect(x, y, w, h);
        return;
    }
    // Each corner a quarter ellipse of two 45-degree arcs.
    const double k = 1 / std::cos(kPi / 8);
    // Turns a quarter from the given angle. The pen must already be at the corner's starting
    // point, which the moveTo() or lineTo() before each call sees to.
    auto corner = [&](double cx, double cy, double from) {
        for (int i = 1; i <= 2; ++i) {
            double a = from + i * kPi / 4, m = a - kPi / 8;
            curveTo(cx + rx * k * std::cos(m), cy + ry * k * std::sin(m), cx + rx * std::cos(a), cy + ry * std::sin(a));
        }
    };
    // Starts on the right side above the bottom corner and goes round by bottom right, bottom
    // left, top left and top right, matching angles that grow by a quarter turn. The last line
    // closes the outline.
    moveTo(x + w, y + h - ry);
    corner(x + w - rx, y + h - ry, 0);
    lineTo(x + rx, y + h);
    corner(x + rx, y + h - ry, kPi / 2);
    lineTo(x, y + ry);
    corner(x + rx, y + ry, kPi);
    lineTo(x + w - rx, y);
    corner(x + w - rx, y + ry, 3 * kPi / 2);
    lineTo(x + w, y + h - ry);
}

Rgba drawingColor(uint32_t rgb, double alpha) {
    // A NaN alpha counts as opaque. An alpha of 0.5 gives 127.5, which rounds to 128.
    double a = std::clamp(std::isnan(alpha) ? 1.0 : alpha, 0.0, 1.0);
    return Rgba{static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb),
                static_cast<uint8_t>(std::lround(a * 255))};
}

LineStyle drawingLine(double widthPixels, Rgba color, const std::string& scaleMode, const std::string& caps,
                      const std::string& joints, double miterLimit) {
    LineStyle line;
    // Pixels become twentieths of a pixel: 2 gives 40, and the limit of 255 gives 5100. NaN is
    // treated as 0.
    line.width = std::clamp(std::isnan(widthPixels) ? 0 : widthPixels, 0.0, 255.0) * 20;
    line.color = color;
    line.noHScale = scaleMode == "none" || scaleMode == "horizontal";
    line.noVScale = scaleMode == "none" || scaleMode == "vertical";
    // Unknown names fall back to round caps, and the joints below do the same.
    line.startCap = line.endCap = caps == "none" ? Cap::kNone : caps == "square" ? Cap::kSquare : Cap::kRound;
    line.join = joints == "miter" ? Join::kMiter : joints == "bevel" ? Join::kBevel : Join::kRound;
    line.miterLimit = std::clamp(std::isnan(miterLimit) ? 3 : miterLimit, 1.0, 255.0);
    return line;
}

bool makeGradient(const std::string& type, const std::vector<uint32_t>& colors, const std::vector<double>& alphas,
                  const std::vector<double>& ratios, const Matrix& matrix, const std::string& spread,
                  const std::string& interpolation, double focal, FillStyle& fill) {
    // All checks come before the first write, so a refused gradient leaves the caller's fill as it
    // was.
    if (type != "linear" && type != "radial") return false;
    size_t n = colors.size();
    if (n == 0 || n > 15 || alphas.size() != n || ratios.size() != n) return false;
    for (double c : {matrix.a, matrix.b, matrix.c, matrix.d, matrix.tx, matrix.ty})
        if (!std::isfinite(c)) return false;
    fill.matrix = matrix;
    fill.gradient.stops.clear();
    for (size_t i = 0; i < n; ++i) {
        GradientStop stop;
        stop.color = drawingColor(colors[i], alphas[i]);
        double ratio = ratios[i];
        // Stops keep the order they were given in; a ratio outside 0 to 255 moves to the nearer
        // limit and NaN becomes 0.
        stop.ratio = static_cast<uint8_t>(std::lround(std::clamp(std::isnan(ratio) ? 0 : ratio, 0.0, 255.0)));
        fill.gradient.stops.push_back(stop);
    }
    fill.gradient.spread = spread == "reflect" ? Spread::kReflect : spread == "repeat" ? Spread::kRepeat : Spread::kPad;
    fill.gradient.linearRgb = interpolation == "linearRGB";
    fill.kind = type == "linear" ? FillKind::kLinear : FillKind::kRadial;
    // A focal point matters just for radial gradients; one of 0 or a non-finite one leaves the
    // plain radial kind.
    if (fill.kind == FillKind::kRadial && std::isfinite(focal) && focal != 0) {
        fill.kind = FillKind::kFocal;
        fill.gradient.focalPoint = std::clamp(focal, -1.0, 1.0);
    }
    return true;
}

Matrix gradientBox(double width, double height, double rotation, double x, double y) {
    return Matrix{width / 1638.4 * std::cos(rotation),
                  width / 1638.4 * std::sin(rotation),
                  -height / 1638.4 * std::sin(rotation),
                  height / 1638.4 * std::cos(rotation),
                  (x + width / 2) * 20,
                  (y + height / 2) * 20};
}

}  // namespace swf
