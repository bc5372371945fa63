// The MovieClip drawing API: moveTo, lineTo, curveTo, lineStyle, lineGradientStyle,
// beginFill, beginGradientFill, endFill and clear, turned from script values (pixels,
// 0xRRGGBB colours, alphas in percent) into the clip's Drawing (twips, RGBA).
#include "swfplayer/avm1/library.h"

#include "swfplayer/stage/stage.h"

#include <algorithm>
#include <cmath>

namespace swf::avm1 {

namespace {

// The clip's drawing, made on first use; null when `self` is not a clip.
Drawing* drawingOf(Vm& vm, const Value& self) {
    auto t = vm.clipOf(self);
    if (!t) return nullptr;
    if (!t->drawing) t->drawing = std::make_shared<Drawing>();
    vm.stage().markChanged();
    return t->drawing.get();
}

// A number argument, or `fallback` when it is missing, undefined or NaN.
double number(Vm& vm, Args& a, size_t i, double fallback) {
    if (i >= a.size() || a[i].isUndefined()) return fallback;
    double d = vm.toNumber(a[i]);
    return std::isnan(d) ? fallback : d;
}

// 0xRRGGBB with an alpha in percent (clamped to 0-100).
Rgba colorOf(Vm& vm, const Value& rgb, double alphaPercent) {
    uint32_t c = rgb.isUndefined() ? 0 : toUint32(vm.toNumber(rgb));
    double alpha = std::clamp(std::isnan(alphaPercent) ? 100 : alphaPercent, 0.0, 100.0);
    return Rgba{static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c),
                static_cast<uint8_t>(std::lround(alpha * 255 / 100))};
}

// Two or four finite coordinates in pixels, as twips; false when one is missing.
bool points(Vm& vm, Args& a, size_t count, double* out) {
    if (a.size() < count) return false;
    for (size_t i = 0; i < count; ++i) out[i] = vm.toNumber(a[i]) * 20;
    return true;
}

Value moveTo(Vm& vm, const Value& self, Args& a) {
    double p[2];
    Drawing* d = drawingOf(vm, self);
    if (d && points(vm, a, 2, p)) d->moveTo(p[0], p[1]);
    return Value();
}

Value lineTo(Vm& vm, const Value& self, Args& a) {
    double p[2];
    Drawing* d = drawingOf(vm, self);
    if (d && points(vm, a, 2, p)) d->lineTo(p[0], p[1]);
    return Value();
}

Value curveTo(Vm& vm, const Value& self, Args& a) {
    double p[4];
    Drawing* d = drawingOf(vm, self);
    if (d && points(vm, a, 4, p)) d->curveTo(p[0], p[1], p[2], p[3]);
    return Value();
}

std::string text(Vm& vm, Args& a, size_t i) { return i < a.size() && !a[i].isUndefined() ? vm.toString(a[i]) : ""; }

// lineStyle(thickness, rgb, alpha, pixelHinting, noScale, capsStyle, jointStyle, miterLimit).
Value lineStyle(Vm& vm, const Value& self, Args& a) {
    Drawing* d = drawingOf(vm, self);
    if (!d) return Value();
    if (a.empty() || a[0].isUndefined()) {
        d->lineStyle(std::nullopt);
        return Value();
    }
    LineStyle line;
    line.width = std::clamp(number(vm, a, 0, 0), 0.0, 255.0) * 20;
    line.color = colorOf(vm, arg(a, 1), number(vm, a, 2, 100));
    std::string noScale = text(vm, a, 4), caps = text(vm, a, 5), joints = text(vm, a, 6);
    line.noHScale = noScale == "none" || noScale == "horizontal";
    line.noVScale = noScale == "none" || noScale == "vertical";
    line.startCap = line.endCap = caps == "none" ? Cap::kNone : caps == "square" ? Cap::kSquare : Cap::kRound;
    line.join = joints == "miter" ? Join::kMiter : joints == "bevel" ? Join::kBevel : Join::kRound;
    line.miterLimit = std::clamp(number(vm, a, 7, 3), 1.0, 255.0);
    d->lineStyle(line);
    return Value();
}

Value beginFill(Vm& vm, const Value& self, Args& a) {
    Drawing* d = drawingOf(vm, self);
    if (!d) return Value();
    d->endFill();
    if (a.empty() || a[0].isUndefined()) return Value();
    FillStyle fill;
    fill.color = colorOf(vm, a[0], number(vm, a, 1, 100));
    d->beginFill(fill);
    return Value();
}

// The gradient matrix of beginGradientFill: a flash.geom.Matrix (pixels), the box form
// {matrixType: "box", x, y, w, h, r}, or the 3x3 form {a, b, d, e, g, h} of a unit square.
// Into the gradient square's twips (±16384) to the clip's twips.
bool gradientMatrix(Vm& vm, const Value& v, Matrix& out) {
    if (!v.isObject()) return false;
    auto field = [&](const char* name) { return vm.toNumber(vm.get(v, name)); };
    if (vm.toString(vm.get(v, "matrixType")) == "box") {
        double x = field("x"), y = field("y"), w = field("w"), h = field("h"), r = field("r");
        out = Matrix{w / 1638.4 * std::cos(r), w / 1638.4 * std::sin(r), -h / 1638.4 * std::sin(r),
                     h / 1638.4 * std::cos(r), (x + w / 2) * 20,         (y + h / 2) * 20};
    } else if (vm.hasProperty(v.asObject(), "tx")) {
        out = Matrix{field("a"), field("b"), field("c"), field("d"), field("tx") * 20, field("ty") * 20};
    } else {
        constexpr double kUnit = 20.0 / 32768;
        out = Matrix{field("a") * kUnit, field("b") * kUnit, field("d") * kUnit,
                     field("e") * kUnit, field("g") * 20,    field("h") * 20};
    }
    for (double c : {out.a, out.b, out.c, out.d, out.tx, out.ty})
        if (!std::isfinite(c)) return false;
    return true;
}

// (type, colors, alphas, ratios, matrix[, spreadMethod[, interpolationMethod[, focalPoint]]])
// as a fill; false when the arguments do not make one.
bool gradientFill(Vm& vm, Args& a, FillStyle& fill) {
    if (a.size() < 5) return false;
    std::string type = vm.toString(a[0]);
    if (type != "linear" && type != "radial") return false;
    Object* arrays[3];
    for (int i = 0; i < 3; ++i) {
        const Value& v = a[static_cast<size_t>(i) + 1];
        if (!v.isObject() || v.asObject()->kind != Kind::kArray) return false;
        arrays[i] = v.asObject();
    }
    size_t n = arrays[0]->elements.size();
    if (n == 0 || n > 15 || arrays[1]->elements.size() != n || arrays[2]->elements.size() != n) return false;
    if (!gradientMatrix(vm, a[4], fill.matrix)) return false;
    for (size_t i = 0; i < n; ++i) {
        GradientStop stop;
        stop.color = colorOf(vm, arrays[0]->elements[i], vm.toNumber(arrays[1]->elements[i]));
        double ratio = vm.toNumber(arrays[2]->elements[i]);
        stop.ratio = static_cast<uint8_t>(std::lround(std::clamp(std::isnan(ratio) ? 0 : ratio, 0.0, 255.0)));
        fill.gradient.stops.push_back(stop);
    }
    std::string spread = text(vm, a, 5);
    fill.gradient.spread = spread == "reflect" ? Spread::kReflect : spread == "repeat" ? Spread::kRepeat : Spread::kPad;
    fill.gradient.linearRgb = text(vm, a, 6) == "linearRGB";
    fill.kind = type == "linear" ? FillKind::kLinear : FillKind::kRadial;
    double focal = number(vm, a, 7, 0);
    if (fill.kind == FillKind::kRadial && focal != 0) {
        fill.kind = FillKind::kFocal;
        fill.gradient.focalPoint = std::clamp(focal, -1.0, 1.0);
    }
    return true;
}

Value beginGradientFill(Vm& vm, const Value& self, Args& a) {
    Drawing* d = drawingOf(vm, self);
    if (!d) return Value();
    d->endFill();
    FillStyle fill;
    if (gradientFill(vm, a, fill)) d->beginFill(fill);
    return Value();
}

// The current line's paint becomes a gradient; without a line nothing changes.
Value lineGradientStyle(Vm& vm, const Value& self, Args& a) {
    Drawing* d = drawingOf(vm, self);
    FillStyle fill;
    if (!d || !d->line() || !gradientFill(vm, a, fill)) return Value();
    LineStyle line = *d->line();
    line.hasFill = true;
    line.fill = fill;
    d->lineStyle(line);
    return Value();
}

Value endFill(Vm& vm, const Value& self, Args&) {
    if (Drawing* d = drawingOf(vm, self)) d->endFill();
    return Value();
}

Value clear(Vm& vm, const Value& self, Args&) {
    if (Drawing* d = drawingOf(vm, self)) d->clear();
    return Value();
}

}  // namespace

void installDrawingApi(Vm& vm) {
    struct Method {
        const char* name;
        Native fn;
    };
    for (const Method& m : {Method{"moveTo", moveTo},
                            {"lineTo", lineTo},
                            {"curveTo", curveTo},
                            {"lineStyle", lineStyle},
                            {"lineGradientStyle", lineGradientStyle},
                            {"beginFill", beginFill},
                            {"beginGradientFill", beginGradientFill},
                            {"endFill", endFill},
                            {"clear", clear}})
        vm.defineFn(vm.clipProto, m.name, m.fn, kDontEnum | kOnlySwf6);
}

}  // namespace swf::avm1
