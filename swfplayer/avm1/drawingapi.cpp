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

// 0xRRGGBB with an alpha in percent.
Rgba colorOf(Vm& vm, const Value& rgb, double alphaPercent) {
    return drawingColor(rgb.isUndefined() ? 0 : toUint32(vm.toNumber(rgb)), alphaPercent / 100);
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
    LineStyle line = drawingLine(number(vm, a, 0, 0), colorOf(vm, arg(a, 1), number(vm, a, 2, 100)), text(vm, a, 4),
                                 text(vm, a, 5), text(vm, a, 6), number(vm, a, 7, 3));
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
        out = gradientBox(field("w"), field("h"), field("r"), field("x"), field("y"));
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
    Object* arrays[3];
    for (int i = 0; i < 3; ++i) {
        const Value& v = a[static_cast<size_t>(i) + 1];
        if (!v.isObject() || v.asObject()->kind != Kind::kArray) return false;
        arrays[i] = v.asObject();
    }
    std::vector<uint32_t> colors;
    std::vector<double> alphas, ratios;
    for (const Value& v : arrays[0]->elements) colors.push_back(toUint32(vm.toNumber(v)));
    for (const Value& v : arrays[1]->elements) alphas.push_back(vm.toNumber(v) / 100);
    for (const Value& v : arrays[2]->elements) ratios.push_back(vm.toNumber(v));
    Matrix m;
    if (!gradientMatrix(vm, a[4], m)) return false;
    return makeGradient(vm.toString(a[0]), colors, alphas, ratios, m, text(vm, a, 5), text(vm, a, 6),
                        number(vm, a, 7, 0), fill);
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
