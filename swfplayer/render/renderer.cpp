#include "swfplayer/render/renderer.h"

#include "swfplayer/render/blend.h"
#include "swfplayer/base/pixel.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace swf {

Matrix place(const Matrix& parent, const Matrix& local) {
    // Translations are kept in whole twips at every level, as in the reference player:
    // this decides on which side of a pixel centre some edges fall.
    Matrix m = parent * local;
    m.tx = std::round(m.tx);
    m.ty = std::round(m.ty);
    return m;
}

Matrix showAllMatrix(const TwipRect& stage, int width, int height) {
    double w = (static_cast<double>(stage.xmax) - stage.xmin) / 20.0;
    double h = (static_cast<double>(stage.ymax) - stage.ymin) / 20.0;
    if (!(w > 0) || !(h > 0)) return Matrix{0, 0, 0, 0, 0, 0};
    double s = std::min(width / w, height / h);
    double ox = (width - s * w) / 2, oy = (height - s * h) / 2;
    return Matrix::translate(ox, oy) * Matrix::scale(s / 20.0, s / 20.0) *
           Matrix::translate(-static_cast<double>(stage.xmin), -static_cast<double>(stage.ymin));
}

void Renderer::render(const Stage& stage, Surface& surface, Quality quality) {
    movie_ = &stage.movie();
    antialias_ = quality == Quality::kHigh;
    width_ = surface.width();
    height_ = surface.height();
    Rgba bg = stage.background();
    bg.a = 255;
    surface.fill(packPremultiplied(bg));
    if (width_ == 0 || height_ == 0) return;

    stage_ = showAllMatrix(movie_->stage(), width_, height_);
    if (stage_.determinant() == 0) return;
    target_ = Target{surface.data(), nullptr, width_, nullptr, IntRect{0, 0, width_, height_}};
    compositor_.setTarget(target_);
    maskLevel_ = 0;
    drawTimeline(stage.root(), Matrix(), ColorTransform(), false);
    compositor_.flush();
    cache_.endFrame();
}

void Renderer::renderClip(const Stage& stage, const Timeline& clip, const Matrix& toPixels, const ColorTransform& cx,
                          Bitmap& into, Quality quality) {
    if (into.width <= 0 || into.height <= 0 || toPixels.determinant() == 0) return;
    movie_ = &stage.movie();
    antialias_ = quality == Quality::kHigh;
    Surface surface(into.width, into.height);
    std::copy(into.pixels.begin(), into.pixels.end(), surface.data());
    width_ = surface.width();
    height_ = surface.height();
    stage_ = toPixels;
    target_ = Target{surface.data(), nullptr, width_, nullptr, IntRect{0, 0, width_, height_}};
    compositor_.setTarget(target_);
    maskLevel_ = 0;
    drawTimeline(clip, Matrix(), cx, false);
    compositor_.flush();
    std::copy(surface.data(), surface.data() + into.pixels.size(), into.pixels.begin());
}

namespace {

// A clip's coordinates to the stage's (the showAll matrix not included).
Matrix worldMatrix(std::shared_ptr<const Timeline> t) {
    Matrix m;
    for (; t && t->placed; t = t->parent.lock()) m = t->placed->matrix * m;
    return m;
}

}  // namespace

void Renderer::drawTimeline(const Timeline& t, const Matrix& m, const ColorTransform& cx, bool maskMode) {
    struct ActiveClip {
        uint16_t clipDepth;
        Target saved;
    };
    std::vector<ActiveClip> clips;
    auto popClip = [&]() {
        target_ = clips.back().saved;
        compositor_.setTarget(target_);
        clips.pop_back();
        --maskLevel_;
    };
    if (t.drawing && !t.drawing->empty()) drawShape(*t.drawing->shape(), m, cx, maskMode);
    for (const auto& [depth, inst] : t.displayList) {
        while (!clips.empty() && depth > clips.back().clipDepth) popClip();
        if (inst.clipDepth != 0) {
            // A clip layer is never drawn itself; inside a mask it masks nothing either.
            if (maskMode || inst.clipDepth <= depth) continue;
            Target saved = target_;
            if (pushMask(inst, m, cx)) clips.push_back({inst.clipDepth, saved});
            continue;
        }
        if (!inst.visible && !maskMode) continue;
        if (!maskMode && inst.sprite && (inst.sprite->masking || drawMasked(inst, m, cx))) continue;
        drawInstance(inst, m, cx, maskMode);
    }
    while (!clips.empty()) popClip();
}

bool Renderer::drawMasked(const Instance& inst, const Matrix& m, const ColorTransform& cx) {
    auto mask = inst.sprite->mask.lock();
    if (!mask || mask->removed || !mask->placed) return false;
    // The mask stands where its own parents put it, whatever masks it.
    Target saved = target_;
    if (!pushMask(*mask->placed, worldMatrix(mask->parent.lock()), ColorTransform())) return false;
    drawInstance(inst, m, cx, false);
    target_ = saved;
    compositor_.setTarget(target_);
    --maskLevel_;
    return true;
}

bool Renderer::pushMask(const Instance& inst, const Matrix& m, const ColorTransform& cx) {
    // An empty sprite masks nothing: its range is drawn unmasked.
    if (inst.sprite && inst.sprite->displayList.empty() && (!inst.sprite->drawing || inst.sprite->drawing->empty()))
        return false;
    IntRect area = bounds(inst, m).pixels(1, target_.clip);
    if (masks_.size() <= maskLevel_) masks_.resize(maskLevel_ + 1);
    std::vector<uint8_t>& buffer = masks_[maskLevel_];
    buffer.resize(static_cast<size_t>(width_) * height_);
    for (int y = area.y0; y < area.y1; ++y)
        std::fill_n(buffer.data() + static_cast<size_t>(y) * width_ + area.x0, area.x1 - area.x0, 0);

    Target outer = target_;
    target_ = Target{nullptr, buffer.data(), width_, nullptr, area};
    compositor_.setTarget(target_);
    if (!area.empty()) drawInstance(inst, m, cx, true);
    compositor_.flush();
    // Nested clip layers show only where all of them cover.
    if (outer.mask)
        for (int y = area.y0; y < area.y1; ++y) {
            uint8_t* row = buffer.data() + static_cast<size_t>(y) * width_;
            const uint8_t* parent = outer.mask + static_cast<size_t>(y) * width_;
            for (int x = area.x0; x < area.x1; ++x) row[x] = mul255(row[x], parent[x]);
        }
    target_ = outer;
    target_.mask = buffer.data();
    target_.clip = area;
    compositor_.setTarget(target_);
    ++maskLevel_;
    return true;
}

double Renderer::filterScale() const { return std::sqrt(std::fabs(stage_.determinant())) * 20; }

Bounds Renderer::bounds(const Instance& inst, const Matrix& parent) {
    Bounds b = contentBounds(inst, parent);
    // What a filter spreads belongs to the object: a cached parent must hold it all.
    if (inst.filters && !inst.filters->empty() && !b.empty()) {
        int margin = filterMargin(*inst.filters, filterScale());
        b.x0 -= margin;
        b.y0 -= margin;
        b.x1 += margin;
        b.y1 += margin;
    }
    return b;
}

Bounds Renderer::contentBounds(const Instance& inst, const Matrix& parent) {
    Matrix m = place(parent, inst.matrix);
    Bounds b;
    if (!inst.character) return b;
    if (inst.character->kind == CharacterKind::kShape) {
        const Shape& s = static_cast<const ShapeCharacter*>(inst.character)->shape;
        return s.bounds.transformed(stage_ * m);
    }
    if (inst.morph) return inst.morph->bounds.transformed(stage_ * m);
    if (inst.character->kind == CharacterKind::kText)
        return static_cast<const TextCharacter*>(inst.character)->text.bounds.transformed(stage_ * m);
    if (inst.textField) {
        const TwipRect& box = layout(*inst.textField).box;
        b.add(Point{double(box.xmin), double(box.ymin)});
        b.add(Point{double(box.xmax), double(box.ymax)});
        return b.transformed(stage_ * m);
    }
    if (inst.sprite) {
        if (inst.sprite->drawing) b.add(inst.sprite->drawing->shape()->bounds.transformed(stage_ * m));
        for (const auto& [depth, child] : inst.sprite->displayList)
            if (child.clipDepth == 0) b.add(bounds(child, m));
    }
    return b;
}

void Renderer::drawInstance(const Instance& inst, const Matrix& parent, const ColorTransform& parentCx, bool maskMode) {
    if (!inst.character) return;
    if (!maskMode && needsLayer(inst.blendMode)) {
        // Alpha and erase cut into the layer of an ancestor; with none they do nothing.
        bool cutsParent = inst.blendMode == kBlendAlpha || inst.blendMode == kBlendErase;
        if (!cutsParent || layerLevel_ > 0) drawLayered(inst, parent, parentCx);
        return;
    }
    bool filtered = inst.filters && !inst.filters->empty();
    if (!maskMode && (filtered || inst.cacheAsBitmap) && drawOffscreen(inst, parent, parentCx)) return;
    Matrix m = place(parent, inst.matrix);
    ColorTransform cx = parentCx.then(inst.cxform);
    switch (inst.character->kind) {
    case CharacterKind::kShape:
        drawShape(static_cast<const ShapeCharacter*>(inst.character)->shape, m, cx, maskMode);
        break;
    case CharacterKind::kMorphShape:
        if (inst.morph) drawShape(*inst.morph, m, cx, maskMode);
        break;
    case CharacterKind::kSprite:
        if (inst.sprite) drawTimeline(*inst.sprite, m, cx, maskMode);
        break;
    case CharacterKind::kBitmap:
    case CharacterKind::kFont:
    case CharacterKind::kSound:
        break;  // bitmaps are placed by scripts only; fonts and sounds are never drawn
    case CharacterKind::kText:
        drawGlyphs(static_cast<const TextCharacter*>(inst.character)->text.glyphs, m, cx, maskMode);
        break;
    case CharacterKind::kEditText:
        if (inst.textField) drawTextField(*inst.textField, m, cx, maskMode);
        break;
    }
}

void Renderer::drawGlyphs(const std::vector<PlacedGlyph>& glyphs, const Matrix& m, const ColorTransform& cx,
                          bool maskMode) {
    for (const PlacedGlyph& g : glyphs) drawShape(*g.shape, m * g.matrix, glyphColor(cx.apply(g.color)), maskMode);
}

const TextLayout& Renderer::layout(TextField& field) {
    const EditTextDef& def = field.def();
    return field.layout([&](const CharFormat& f) -> const Font* {
        if (!def.useOutlines) return deviceFonts_.find(f.face, f.bold, f.italic);
        if (const Font* font = movie_->font(f.face, f.bold, f.italic)) return font;
        return f.face == def.format.face ? def.font : nullptr;
    });
}

void Renderer::drawTextField(TextField& field, const Matrix& m, const ColorTransform& cx, bool maskMode) {
    const TextLayout& l = layout(field);
    if (!l.frame.layers.empty()) drawShape(l.frame, m, cx, maskMode);
    drawGlyphs(l.glyphs, m, cx, maskMode);
}

Instance Renderer::alone(const Instance& inst) {
    Instance plain;
    plain.character = inst.character;
    plain.matrix = inst.matrix;
    plain.cxform = inst.cxform;
    plain.sprite = inst.sprite;
    plain.morph = inst.morph;
    plain.textField = inst.textField;
    return plain;
}

void Renderer::drawLayered(const Instance& inst, const Matrix& parent, const ColorTransform& cx) {
    // Strokes may reach a little beyond the measured bounds (the one-pixel minimum). Alpha
    // acts on the whole layer it cuts into: where the object is absent, nothing is left.
    IntRect area = inst.blendMode == kBlendAlpha ? target_.clip : bounds(inst, parent).pixels(2, target_.clip);
    if (area.empty()) return;
    if (layers_.size() <= layerLevel_) layers_.resize(layerLevel_ + 1);
    std::vector<uint32_t>& layer = layers_[layerLevel_];
    layer.resize(static_cast<size_t>(width_) * height_);
    for (int y = area.y0; y < area.y1; ++y)
        std::fill_n(layer.data() + static_cast<size_t>(y) * width_ + area.x0, area.x1 - area.x0, 0u);

    // Draw the object alone into the layer (masks apply when the layer is blended), ...
    Target outer = target_;
    target_ = Target{layer.data(), nullptr, width_, nullptr, area};
    compositor_.setTarget(target_);
    size_t maskLevel = maskLevel_;
    ++layerLevel_;
    Instance plain = alone(inst);  // the same object with normal blending
    plain.filters = inst.filters;
    plain.cacheAsBitmap = inst.cacheAsBitmap;
    drawInstance(plain, parent, cx, false);
    --layerLevel_;
    maskLevel_ = maskLevel;
    target_ = outer;
    compositor_.setTarget(target_);
    // ... then blend it onto what lies below.
    compositeLayer(layer.data(), target_.pixels, target_.mask, width_, area, inst.blendMode);
}

std::unique_ptr<Paint> Renderer::makePaint(const FillStyle& f, const Matrix& m, const ColorTransform& cx) {
    if (target_.coverage) return std::make_unique<SolidPaint>(0xFFFFFFFFu);
    switch (f.kind) {
    case FillKind::kSolid: {
        Rgba c = cx.apply(f.color);
        if (c.a == 0) return nullptr;
        return std::make_unique<SolidPaint>(packPremultiplied(c));
    }
    case FillKind::kLinear:
    case FillKind::kRadial:
    case FillKind::kFocal: {
        Matrix inverse;
        if (!(m * f.matrix).invert(inverse)) return nullptr;
        return std::make_unique<GradientPaint>(f.kind, f.gradient, inverse, cx, !antialias_);
    }
    case FillKind::kBitmap: {
        // Bitmaps are looked up when drawn: a file may define one after the shape using it.
        const Character* c = f.pixels ? nullptr : movie_->character(f.bitmapId);
        Matrix inverse;
        if (!f.pixels && (!c || c->kind != CharacterKind::kBitmap)) return nullptr;
        if (!(m * f.matrix).invert(inverse)) return nullptr;
        const Bitmap& b = f.pixels ? *f.pixels : static_cast<const BitmapCharacter*>(c)->bitmap;
        if (b.width <= 0 || b.height <= 0) return nullptr;
        // Smoothing: asked for by the fill, honoured from SWF 8 on and at high quality.
        bool smooth = f.smooth && antialias_ && movie_->version() >= 8;
        return std::make_unique<BitmapPaint>(b, inverse, cx, f.repeat, smooth);
    }
    }
    return nullptr;
}

void Renderer::addEdge(Rasterizer& r, const Edge& e, const Matrix& m) {
    Point a = m.apply({static_cast<double>(e.x0), static_cast<double>(e.y0)});
    Point b = m.apply({static_cast<double>(e.x1), static_cast<double>(e.y1)});
    if (!e.curved) {
        r.line(a, b);
        return;
    }
    r.quad(a, m.apply({static_cast<double>(e.cx), static_cast<double>(e.cy)}), b, curveSteps());
}

Rasterizer& Renderer::startPath(AreaRasterizer& area, SampleRasterizer& sampled, bool maskMode, const IntRect& clip,
                                size_t maxCells) {
    if (antialias_ && !maskMode && !target_.mask) {
        area.reset(clip, maxCells, &areaRows_);
        return area;
    }
    sampled.reset(clip, antialias_, maxCells);
    return sampled;
}

void Renderer::sweep(Rasterizer& r, FillRule rule, const Paint& paint) {
    for (int y = r.rowBegin(); y < r.rowEnd(); ++y) {
        const std::vector<Span>& spans = r.rowSpans(y, rule);
        if (!spans.empty()) compositor_.blend(y, spans, paint, false);
    }
}

void Renderer::drawShape(const Shape& shape, const Matrix& world, const ColorTransform& cx, bool maskMode) {
    if (target_.clip.empty()) return;
    Matrix m = stage_ * world;
    FillRule rule = shape.nonZero ? FillRule::kNonZero : FillRule::kEvenOdd;
    for (const ShapeLayer& layer : shape.layers) {
        fillLayer(layer, rule, m, cx, maskMode);
        // Masks are made of fills only.
        if (!maskMode) strokeLayer(layer, m, cx);
    }
}

void Renderer::fillLayer(const ShapeLayer& layer, FillRule rule, const Matrix& m, const ColorTransform& cx,
                         bool maskMode) {
    size_t n = layer.fillPaths.size();
    if (layerArea_.size() < n) {
        layerArea_.resize(n);
        layerSampled_.resize(n);
    }
    layerRasters_.resize(n);
    layerPaints_.resize(n);
    for (size_t i = 0; i < n; ++i) layerPaints_[i] = makePaint(layer.fills[layer.fillPaths[i].style], m, cx);
    if (maskMode) {
        // Clip layers take the union of their fills: one at a time.
        for (size_t i = 0; i < n; ++i) fillRows(layer, i, i + 1, rule, m, true, target_.clip, 0);
        return;
    }
    // Several fills: all of them row by row, so that the partial pixels of fills sharing an
    // edge can be summed before they are blended.
    fillRows(layer, 0, n, rule, m, false, target_.clip, 0);
}

void Renderer::fillRows(const ShapeLayer& layer, size_t begin, size_t end, FillRule rule, const Matrix& m,
                        bool maskMode, const IntRect& rows, int splits) {
    // All of them are alive at once: they share the cell allowance.
    size_t used = 0;
    bool overflowed = false;
    int rowBegin = INT_MAX, rowEnd = INT_MIN;
    for (size_t i = begin; i < end; ++i) {
        if (!layerPaints_[i]) continue;
        Rasterizer& r = startPath(layerArea_[i], layerSampled_[i], maskMode, rows, kMaxRasterCells - used);
        layerRasters_[i] = &r;
        for (const Edge& e : layer.fillPaths[i].edges) addEdge(r, e, m);
        used += r.cellCount();
        overflowed |= r.overflowed();
        rowBegin = std::min(rowBegin, r.rowBegin());
        rowEnd = std::max(rowEnd, r.rowEnd());
    }
    if (overflowed && splits < kMaxBandSplits && rows.y1 - rows.y0 > 1) {
        int middle = rows.y0 + (rows.y1 - rows.y0) / 2;
        fillRows(layer, begin, end, rule, m, maskMode, {rows.x0, rows.y0, rows.x1, middle}, splits + 1);
        fillRows(layer, begin, end, rule, m, maskMode, {rows.x0, middle, rows.x1, rows.y1}, splits + 1);
        return;
    }
    bool together = end - begin > 1;
    for (int y = rowBegin; y < rowEnd; ++y) {
        for (size_t i = begin; i < end; ++i) {
            // A path missing some of its crossings would leave its winding open to the end
            // of its rows.
            if (!layerPaints_[i] || layerRasters_[i]->overflowed()) continue;
            const std::vector<Span>& spans = layerRasters_[i]->rowSpans(y, rule);
            if (!spans.empty()) compositor_.blend(y, spans, *layerPaints_[i], together);
        }
        if (together) compositor_.flush();
    }
}

double Renderer::strokeWidth(const LineStyle& l, const Matrix& m) const {
    // Strokes are drawn in shape space and transformed with the shape, so a non-uniform
    // scale makes them thicker in one direction, as the reference player does. Non-scaling
    // strokes get the width that keeps them at their device width on average.
    double scale = std::sqrt(std::fabs(m.determinant()));  // device pixels per shape twip
    if (!(scale > 0)) return 0;
    double device;
    double sx = std::fabs(m.a + m.c), sy = std::fabs(m.b + m.d);
    if (l.noHScale && l.noVScale) device = l.width * stage_.a;  // the stage's uniform twips-to-pixels scale
    else if (l.noVScale) device = l.width * sx;
    else if (l.noHScale) device = l.width * sy;
    else device = l.width * scale;
    // Never thinner than one device pixel.
    return std::max(device, 1.0) / scale;
}

void Renderer::strokeLayer(const ShapeLayer& layer, const Matrix& m, const ColorTransform& cx) {
    double scale = std::sqrt(std::fabs(m.determinant()));
    if (!(scale > 0) || !std::isfinite(scale)) return;
    for (size_t i = 0; i < layer.strokes.size();) {
        uint32_t styleIndex = layer.strokes[i].style;
        const LineStyle& style = layer.lines[styleIndex];
        std::unique_ptr<Paint> paint;
        if (style.hasFill) {
            paint = makePaint(style.fill, m, cx);
        } else {
            FillStyle solid;
            solid.color = style.color;
            paint = makePaint(solid, m, cx);
        }
        StrokeStyle ss;
        ss.width = strokeWidth(style, m);
        ss.startCap = style.startCap;
        ss.endCap = style.endCap;
        ss.join = style.join;
        ss.miterLimit = std::max(1.0, style.miterLimit);
        ss.tolerance = 0.1 / scale;
        Rasterizer* r = paint ? &startPath(area_, sampled_, false, target_.clip) : nullptr;
        // All runs of one style are filled together, so where they overlap they blend once.
        for (; i < layer.strokes.size() && layer.strokes[i].style == styleIndex; ++i) {
            if (!paint) continue;
            const std::vector<Edge>& edges = layer.strokes[i].edges;
            polyline_.clear();
            polyline_.push_back({double(edges.front().x0), double(edges.front().y0)});
            for (const Edge& e : edges) {
                Point a = polyline_.back(), b{double(e.x1), double(e.y1)};
                if (e.curved) {
                    // As many steps as the curve needs on screen.
                    Point c{double(e.cx), double(e.cy)};
                    QuadSteps steps(m.apply(a), m.apply(c), m.apply(b), curveSteps());
                    for (int k = 1; k < steps.count(); ++k) polyline_.push_back(quadPoint(a, c, b, steps.t(k)));
                }
                polyline_.push_back(b);
            }
            const Edge &first = edges.front(), &last = edges.back();
            bool closed = !style.noClose && first.x0 == last.x1 && first.y0 == last.y1;
            stroker_.stroke(polyline_, closed, ss, m, *r);
        }
        // A stroke missing some of its crossings would run to the row's end.
        if (r && !r->overflowed()) sweep(*r, FillRule::kNonZero, *paint);
    }
}

}  // namespace swf
