#include "swfplayer/stage/drawing.h"

#include "swfplayer/base/limits.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace swf {

Drawing::Point32 Drawing::snap(double x, double y) {
    auto one = [](double v) {
        if (std::isnan(v)) return 0;
        return static_cast<int32_t>(std::lround(std::clamp(v, -kMaxDrawnCoordinate, kMaxDrawnCoordinate)));
    };
    return {one(x), one(y)};
}

void Drawing::flushStrokes() {
    bool any = std::any_of(stroked_.strokes.begin(), stroked_.strokes.end(),
                           [](const StrokeRun& r) { return !r.edges.empty(); });
    if (!any) {
        stroked_ = ShapeLayer();
        return;
    }
    layers_.push_back(std::move(stroked_));
    stroked_ = ShapeLayer();
}

void Drawing::addEdge(const Edge& e) {
    if (edges_ >= kMaxDrawnEdges) return;
    ++edges_;
    changed();
    if (fill_) fill_->fillPaths.front().edges.push_back(e);
    if (line_) {
        ShapeLayer& layer = strokeTarget();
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
    fill_->fillPaths.front().edges.push_back(Edge{pen_.x, pen_.y, 0, 0, start_.x, start_.y, false});
    changed();
}

void Drawing::moveTo(double x, double y) {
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
    line_ = std::move(style);
    runOpen_ = false;
    if (line_) {
        ShapeLayer& layer = strokeTarget();
        layer.lines.push_back(*line_);
        layer.strokes.push_back(StrokeRun{static_cast<uint32_t>(layer.lines.size() - 1), {}});
        runOpen_ = true;
    }
}

void Drawing::beginFill(const FillStyle& fill) {
    endFill();
    flushStrokes();
    ShapeLayer layer;
    layer.fills.push_back(fill);
    layer.fillPaths.push_back(FillPath{0, {}});
    fill_ = std::move(layer);
    start_ = pen_;
    // The line style goes on in the new layer.
    if (line_) lineStyle(line_);
    changed();
}

void Drawing::endFill() {
    if (!fill_) return;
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
    return ++last;
}

void Drawing::clear() { *this = Drawing(); }

std::shared_ptr<const Shape> Drawing::shape() const {
    if (shape_) return shape_;
    auto s = std::make_shared<Shape>();
    s->layers = layers_;
    if (fill_) {
        s->layers.push_back(*fill_);
        if (pen_ != start_)
            s->layers.back().fillPaths.front().edges.push_back(Edge{pen_.x, pen_.y, 0, 0, start_.x, start_.y, false});
    }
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
                if (e.curved) s->bounds.add(Point{double(e.cx), double(e.cy)});
            }
        for (const StrokeRun& r : layer.strokes) {
            widest = std::max(widest, layer.lines[r.style].width);
            for (const Edge& e : r.edges) {
                s->bounds.add(Point{double(e.x0), double(e.y0)});
                s->bounds.add(Point{double(e.x1), double(e.y1)});
                if (e.curved) s->bounds.add(Point{double(e.cx), double(e.cy)});
            }
        }
    }
    if (!s->bounds.empty()) {
        s->bounds.x0 -= widest / 2;
        s->bounds.y0 -= widest / 2;
        s->bounds.x1 += widest / 2;
        s->bounds.y1 += widest / 2;
    }
    shape_ = s;
    return shape_;
}

}  // namespace swf
