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

namespace {

// The pixels of rects as rectangles apart from one another: for each stretch of rows
// between two rectangle edges, the runs of columns that some rectangle covers there.
std::vector<IntRect> apart(const std::vector<IntRect>& rects) {
    std::vector<int> ys;
    for (const IntRect& r : rects) {
        ys.push_back(r.y0);
        ys.push_back(r.y1);
    }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    std::vector<IntRect> out;
    std::vector<std::pair<int, int>> runs;
    for (size_t i = 0; i + 1 < ys.size(); ++i) {
        const int y0 = ys[i], y1 = ys[i + 1];
        runs.clear();
        for (const IntRect& r : rects)
            if (r.y0 <= y0 && r.y1 >= y1) runs.emplace_back(r.x0, r.x1);
        std::sort(runs.begin(), runs.end());
        for (size_t k = 0; k < runs.size();) {
            int x0 = runs[k].first, x1 = runs[k].second;
            for (++k; k < runs.size() && runs[k].first <= x1; ++k) x1 = std::max(x1, runs[k].second);
            // Joined with the piece above when it spans the same columns.
            bool joined = false;
            for (IntRect& o : out)
                if (o.y1 == y0 && o.x0 == x0 && o.x1 == x1) {
                    o.y1 = y1;
                    joined = true;
                    break;
                }
            if (!joined) out.push_back(IntRect{x0, y0, x1, y1});
        }
    }
    return out;
}

}  // namespace

bool Renderer::begin(const Stage& stage, Surface& surface, Quality quality) {
    if (movie_ != &stage.movie()) {
        // What it measured went with its movie.
        leaks_.clear();
        opaqueBitmaps_.clear();
    }
    movie_ = &stage.movie();
    antialias_ = quality == Quality::kHigh;
    filterWorkLeft_ = kMaxFilterWorkPerFrame;
    width_ = surface.width();
    height_ = surface.height();
    if (width_ == 0 || height_ == 0) return false;
    stage_ = showAllMatrix(movie_->stage(), width_, height_);
    if (stage_.determinant() == 0) return false;
    compositor_.discard();
    target_ = Target{surface.data(), nullptr, width_, nullptr, IntRect{0, 0, width_, height_}};
    compositor_.setTarget(target_);
    maskLevel_ = 0;
    return true;
}

void Renderer::setDrawn(const IntRect& area) {
    rowsY0_ = area.y0;
    rowsY1_ = std::max(area.y0, area.y1);
    colsX0_ = area.x0;
    colsX1_ = std::max(area.x0, area.x1);
    compositor_.setColumns(colsX0_, colsX1_);
}

void Renderer::drawArea(const Stage& stage, Surface& surface, const IntRect& area) {
    Rgba bg = stage.background();
    bg.a = 255;
    const uint32_t background = packPremultiplied(bg);
    for (int y = area.y0; y < area.y1; ++y) std::fill_n(surface.row(y) + area.x0, area.x1 - area.x0, background);
    setDrawn(area);
    drawTimeline(stage.root(), stage.rootMatrix(), stage.rootColor(), false);
    compositor_.flush();
}

void Renderer::render(const Stage& stage, Surface& surface, Quality quality) {
    // Until it is drawn, no picture is known to be in the surface (a draw may end by
    // bad_alloc).
    drawn_.surface = nullptr;
    damage_.assign(1, IntRect{0, 0, surface.width(), surface.height()});
    Rgba bg = stage.background();
    bg.a = 255;
    Drawn drawn{&surface, surface.width(), surface.height(), quality, packPremultiplied(bg), stage.changes(), {}};
    if (!begin(stage, surface, quality)) {
        surface.fill(drawn.background);
    } else {
        recordTimeline(stage.root(), stage.rootMatrix(), stage.rootColor(), 0, 0, drawn.record);
        drawBands(stage, surface, quality, {IntRect{0, 0, width_, height_}});
        cache_.endFrame();
    }
    drawn_ = std::move(drawn);
}

void Renderer::renderChanges(const Stage& stage, Surface& surface, Quality quality) {
    Rgba bg = stage.background();
    bg.a = 255;
    if (drawn_.surface != &surface || drawn_.width != surface.width() || drawn_.height != surface.height() ||
        drawn_.quality != quality || drawn_.background != packPremultiplied(bg)) {
        render(stage, surface, quality);
        return;
    }
    damage_.clear();
    if (drawn_.changes == stage.changes()) return;
    if (!begin(stage, surface, quality)) {  // the background only, as before
        drawn_.changes = stage.changes();
        return;
    }
    std::vector<DamageEntry> record;
    recordTimeline(stage.root(), stage.rootMatrix(), stage.rootColor(), 0, 0, record);
    std::vector<IntRect> damage = damageBetween(drawn_.record, record, IntRect{0, 0, width_, height_});
    if (!damage.empty()) {
        drawn_.surface = nullptr;  // partly drawn until done
        drawBands(stage, surface, quality, apart(damage));
        cache_.endFrame();
    }
    drawn_.surface = &surface;
    drawn_.changes = stage.changes();
    drawn_.record = std::move(record);
    damage_ = std::move(damage);
}

void Renderer::setThreads(int threads) {
    bandRenderers_.clear();
    pool_.reset();
    if (threads <= 1) return;
    pool_ = std::make_unique<BandPool>(threads);
    for (int i = 1; i < threads; ++i) {
        bandRenderers_.push_back(std::make_unique<Renderer>());
        bandRenderers_.back()->shared_ = &cache_;
    }
}

void Renderer::drawBands(const Stage& stage, Surface& surface, Quality quality, const std::vector<IntRect>& areas) {
    // Below this many pixels a frame is drawn on one thread: starting the bands would cost
    // more than they save.
    constexpr int64_t kMinBandedPixels = 1 << 17;
    int64_t total = 0;
    IntRect all{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (const IntRect& r : areas) {
        total += int64_t(r.x1 - r.x0) * (r.y1 - r.y0);
        all = IntRect{std::min(all.x0, r.x0), std::min(all.y0, r.y0), std::max(all.x1, r.x1), std::max(all.y1, r.y1)};
    }
    const int bands = pool_ ? pool_->threads() : 1;
    if (bands == 1 || total < kMinBandedPixels) {
        for (const IntRect& r : areas) drawArea(stage, surface, r);
        return;
    }
    // Everything the bands share is made first: the off-screen images the areas show (into
    // the cache), the text layouts. No pixel is drawn.
    preparing_ = all;
    setDrawn(IntRect{});
    drawTimeline(stage.root(), stage.rootMatrix(), stage.rootColor(), false);
    compositor_.flush();
    preparing_.reset();
    // Equal shares of the pixels, in bands of whole rows of each area.
    std::vector<std::vector<IntRect>> parts(static_cast<size_t>(bands));
    const int64_t share = (total + bands - 1) / bands;
    int64_t taken = 0;
    for (IntRect r : areas) {
        const int64_t width = r.x1 - r.x0;
        while (r.y0 < r.y1) {
            const size_t band = std::min(static_cast<size_t>(taken / share), parts.size() - 1);
            const int64_t room = share * static_cast<int64_t>(band + 1) - taken;
            const int rows = static_cast<int>(std::clamp<int64_t>((room + width - 1) / width, 1, r.y1 - r.y0));
            parts[band].push_back(IntRect{r.x0, r.y0, r.x1, r.y0 + rows});
            taken += rows * width;
            r.y0 += rows;
        }
    }
    pool_->run(bands, [&](int band) {
        Renderer& r = band == 0 ? *this : *bandRenderers_[static_cast<size_t>(band - 1)];
        if (band != 0) r.begin(stage, surface, quality);
        for (const IntRect& area : parts[static_cast<size_t>(band)]) r.drawArea(stage, surface, area);
    });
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
    filterWorkLeft_ = kMaxFilterWorkPerFrame;
    setDrawn(IntRect{0, 0, width_, height_});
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
    // Cleared (and combined with an outer clip layer) where drawn only: nothing reads it
    // elsewhere.
    const IntRect drawn = area.intersect(IntRect{colsX0_, rowsY0_, colsX1_, rowsY1_});
    for (int y = drawn.y0; y < drawn.y1; ++y)
        std::fill_n(buffer.data() + static_cast<size_t>(y) * width_ + drawn.x0, drawn.x1 - drawn.x0, 0);

    Target outer = target_;
    target_ = Target{nullptr, buffer.data(), width_, nullptr, area};
    compositor_.setTarget(target_);
    if (!area.empty()) drawInstance(inst, m, cx, true);
    compositor_.flush();
    // Nested clip layers show only where all of them cover.
    if (outer.mask)
        for (int y = drawn.y0; y < drawn.y1; ++y) {
            uint8_t* row = buffer.data() + static_cast<size_t>(y) * width_;
            const uint8_t* parent = outer.mask + static_cast<size_t>(y) * width_;
            for (int x = drawn.x0; x < drawn.x1; ++x) row[x] = mul255(row[x], parent[x]);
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
    if (inst.character->kind == CharacterKind::kShape)
        return shapeBounds(static_cast<const ShapeCharacter*>(inst.character)->shape, stage_ * m);
    if (inst.morph) return shapeBounds(*inst.morph, stage_ * m);
    if (inst.video) {
        // The stream's rectangle (the picture's own size where the stream gives none): asking
        // for bounds, as the record of each frame does, must not decode.
        const VideoPlayback& v = *inst.video;
        const double w = (v.stream().width ? v.stream().width : v.pictureWidth()) * 20.0;
        const double h = (v.stream().height ? v.stream().height : v.pictureHeight()) * 20.0;
        if (w <= 0 || h <= 0) return b;
        Bounds r;
        r.add(Point{0, 0});
        r.add(Point{w, h});
        return r.transformed(stage_ * m);
    }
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

Bounds Renderer::shapeBounds(const Shape& s, const Matrix& m) const {
    Bounds b = s.bounds.transformed(m);
    if (b.empty()) return b;
    // The shape's bounds hold its strokes at their declared widths; a stroke drawn wider
    // (a non-scaling one under a shrinking matrix, or any at its one-pixel minimum) reaches
    // further, by half its drawn width along the matrix's longest stretch.
    double stretch = std::max(std::hypot(m.a, m.b), std::hypot(m.c, m.d));
    double reach = 0;
    for (const ShapeLayer& layer : s.layers)
        for (const LineStyle& l : layer.lines) reach = std::max(reach, (strokeWidth(l, m) - l.width) * stretch / 2);
    if (reach > 0 && std::isfinite(reach)) {
        b.x0 -= reach;
        b.y0 -= reach;
        b.x1 += reach;
        b.y1 += reach;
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
    case CharacterKind::kVideo:
        if (inst.video) drawShape(inst.video->show(inst.ratio), m, cx, maskMode);
        break;
    }
}

void Renderer::drawGlyphs(const std::vector<PlacedGlyph>& glyphs, const Matrix& m, const ColorTransform& cx,
                          bool maskMode) {
    // The reference flattens a glyph in the font's own units to the tolerance it keeps for
    // shapes in twips: as those units are 1/1024 (DefineFont, DefineFont2) or 1/20480
    // (DefineFont3) of the em, glyph curves come out far finer than shape curves (a tenth
    // of a pixel times the twips per glyph unit), which decides the pixel centres along
    // them at low quality. Anti-aliased, the coarser chords of shapes cover each edge pixel
    // within a few hundredths of its area of the finer ones, for a third of the chords: high
    // quality keeps them. Never coarser than a shape's curves.
    const double unitTolerance = kCurveFlatness / std::sqrt(std::fabs(stage_.determinant()));
    for (const PlacedGlyph& g : glyphs) {
        Matrix glyph = m * g.matrix;
        double fine = unitTolerance * std::sqrt(std::fabs((stage_ * glyph).determinant()));
        flatness_ = antialias_ ? kCurveFlatness : std::min(fine, kCurveFlatness);
        drawShape(*g.shape, glyph, glyphColor(cx.apply(g.color)), maskMode);
    }
    flatness_ = kCurveFlatness;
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
    const EditTextDef& def = field.def();
    if (def.border || def.background) drawFieldFrame(l.box, def, m, cx, maskMode);
    drawGlyphs(l.glyphs, m, cx, maskMode);
}

void Renderer::drawFieldFrame(const TwipRect& box, const EditTextDef& def, const Matrix& m, const ColorTransform& cx,
                              bool maskMode) {
    // The reference draws a field's border and background on whole device pixels: the
    // translation is snapped to a pixel first, then each edge to the first pixel whose centre
    // lies at or past it (a pixel-centre decision, as for any aliased fill, so 20.5 goes to
    // 20), and the border stays one device pixel wide at any scale: a field at 38.2 px,
    // 13.65 px wide, spans the pixels 38 to 52. Rotation or shear too small to move the
    // far corners by half a pixel is dropped with it; larger ones draw the frame as a
    // shape of the field, one stage pixel wide.
    Matrix d = stage_ * m;
    double w = box.xmax - box.xmin, h = box.ymax - box.ymin;
    if (!(std::fabs(d.b) * w < 0.5 && std::fabs(d.c) * h < 0.5)) {
        drawShape(frameShape(IntRect{box.xmin, box.ymin, box.xmax, box.ymax}, 20, def), m, cx, maskMode);
        return;
    }
    auto snap = [](double v) { return std::ceil(v - 0.5); };
    double tx = snap(d.tx), ty = snap(d.ty);
    double x0 = snap(tx + d.a * box.xmin), x1 = snap(tx + d.a * box.xmax);
    double y0 = snap(ty + d.d * box.ymin), y1 = snap(ty + d.d * box.ymax);
    // Far outside the surface nothing is drawn; the bounds keep the shape's coordinates small.
    const double limit = 1 << 20;
    if (std::fabs(x0) > limit || std::fabs(x1) > limit || std::fabs(y0) > limit || std::fabs(y1) > limit) return;
    IntRect pixels{int(std::min(x0, x1)), int(std::min(y0, y1)), int(std::max(x0, x1)), int(std::max(y0, y1))};
    // In twentieths of a device pixel, drawn with the device matrix itself.
    Shape frame = frameShape({pixels.x0 * 20, pixels.y0 * 20, pixels.x1 * 20, pixels.y1 * 20}, 20, def);
    drawDeviceShape(frame, Matrix::scale(0.05, 0.05), cx, maskMode);
}

Instance Renderer::alone(const Instance& inst) {
    Instance plain;
    plain.character = inst.character;
    plain.matrix = inst.matrix;
    plain.cxform = inst.cxform;
    plain.sprite = inst.sprite;
    plain.morph = inst.morph;
    plain.textField = inst.textField;
    plain.video = inst.video;
    plain.ratio = inst.ratio;  // the frame a video shows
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
    // Only where drawn: the layer is cleared and blended there alone.
    const IntRect drawn = area.intersect(IntRect{colsX0_, rowsY0_, colsX1_, rowsY1_});
    if (drawn.empty() && !preparing_) return;
    for (int y = drawn.y0; y < drawn.y1; ++y)
        std::fill_n(layer.data() + static_cast<size_t>(y) * width_ + drawn.x0, drawn.x1 - drawn.x0, 0u);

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
    compositeLayer(layer.data(), target_.pixels, target_.mask, width_, drawn, inst.blendMode);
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
        const Bitmap* made = f.pixels ? f.pixels.get() : f.bitmap;
        const Character* c = made ? nullptr : movie_->character(f.bitmapId);
        Matrix inverse;
        if (!made && (!c || c->kind != CharacterKind::kBitmap)) return nullptr;
        if (!(m * f.matrix).invert(inverse)) return nullptr;
        const Bitmap& b = made ? *made : static_cast<const BitmapCharacter*>(c)->bitmap;
        if (b.width <= 0 || b.height <= 0) return nullptr;
        // Smoothing: asked for by the fill, honoured from SWF 8 on and at high quality; a
        // video's smoothing flag is older than that.
        bool smooth = f.smooth && antialias_ && (f.bitmap || movie_->version() >= 8);
        auto paint = std::make_unique<BitmapPaint>(b, inverse, cx, f.repeat, smooth);
        // Texels of an opaque bitmap, and their mixes, are opaque: measured once per bitmap of
        // the movie. Bitmaps made at run time change (a video's picture with each frame, a
        // BitmapData with each script) and are never taken as opaque.
        if (!made) {
            auto [it, added] = opaqueBitmaps_.try_emplace(&b, false);
            if (added)
                it->second = std::all_of(b.pixels.begin(), b.pixels.end(), [](uint32_t p) { return p >> 24 == 255; });
            paint->opaque = it->second && cx.isIdentity();
        }
        return paint;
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
    r.quad(a, m.apply({static_cast<double>(e.cx), static_cast<double>(e.cy)}), b, curveSteps(), flatness_);
}

Rasterizer& Renderer::startPath(AreaRasterizer& area, SampleRasterizer& sampled, bool maskMode, const IntRect& clip,
                                size_t maxCells) {
    if (antialias_ && !maskMode && !target_.mask) {
        area.reset(clip, maxCells, &areaRows_);
        area.limitRows(rowsY0_, rowsY1_);
        return area;
    }
    sampled.reset(clip, antialias_, maxCells);
    sampled.limitRows(rowsY0_, rowsY1_);
    return sampled;
}

void Renderer::sweep(Rasterizer& r, FillRule rule, const Paint& paint) {
    for (int y = r.rowBegin(); y < r.rowEnd(); ++y) {
        const std::vector<Span>& spans = r.rowSpans(y, rule);
        if (!spans.empty()) compositor_.blend(y, spans, paint, false);
    }
}

void Renderer::drawShape(const Shape& shape, const Matrix& world, const ColorTransform& cx, bool maskMode) {
    drawDeviceShape(shape, stage_ * world, cx, maskMode);
}

void Renderer::drawDeviceShape(const Shape& shape, const Matrix& m, const ColorTransform& cx, bool maskMode) {
    if (target_.clip.empty()) return;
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
    // The reference sizes a stroke by the scales of the matrix's axes measured along the
    // diagonal, sx = |a + c| and sy = |b + d|: normal strokes get width · sqrt((sx² + sy²) / 2)
    // device pixels, NoVScale ones width · sx, NoHScale ones width · sy, and strokes with
    // both flags their width at the stage's own scale. That device width, at least one
    // pixel, is turned back into shape twips by the same sqrt((sx² + sy²) / 2) and the outline
    // is transformed with the shape. A normal stroke thus keeps its shape width and thickens
    // with the shape under non-uniform scale, and a non-scaling one under a squashed matrix
    // is as wide in shape space as its device width over the mean scale, not over the area
    // scale sqrt|det|, which would thin it where the shape is stretched.
    double sx = std::fabs(m.a + m.c), sy = std::fabs(m.b + m.d);
    double mean = std::sqrt((sx * sx + sy * sy) / 2);  // device pixels per shape twip
    // A matrix whose diagonal collapses (a = −c, b = −d) leaves the area scale.
    if (!(mean > 0)) mean = std::sqrt(std::fabs(m.determinant()));
    if (!(mean > 0)) return 0;
    double device;
    if (l.noHScale && l.noVScale) device = l.width * stage_.a;  // the stage's uniform twips-to-pixels scale
    else if (l.noVScale) device = l.width * sx;
    else if (l.noHScale) device = l.width * sy;
    else device = l.width * mean;
    // Never thinner than one device pixel.
    return std::max(device, 1.0) / mean;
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
                    QuadSteps steps(m.apply(a), m.apply(c), m.apply(b), curveSteps(), flatness_);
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
