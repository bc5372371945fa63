// flash.display: DisplayObject, DisplayObjectContainer, Sprite, MovieClip, Shape, Stage and
// Graphics (on the stage's Drawing, which the AS2 drawing API also draws with).
#include "swfplayer/avm2/displaytree.h"
#include "swfplayer/avm2/library.h"

#include "swfplayer/base/limits.h"
#include "swfplayer/base/swfcodes.h"

#include <algorithm>
#include <cmath>

namespace swf::avm2 {

namespace {

// Calls displayOf for its check and drops the result, so that the cast below is not made on a
// value that has not been looked up as a display object.
DispatcherObject* self(Vm& vm, Value v) {
    displayOf(vm, v);
    return static_cast<DispatcherObject*>(v.o);
}

DisplayNode& node(Vm& vm, Value v) { return *displayOf(vm, v); }

// Entry check of the container methods: the value must be a display object that can hold children,
// otherwise TypeError 1034 is thrown before its child list is touched.
DisplayNode& container(Vm& vm, Value v) {
    DisplayNode& n = node(vm, v);
    if (!isContainer(n)) vm.throwError("TypeError", 1034, {vm.describe(v), "flash.display.DisplayObjectContainer"});
    return n;
}

// An argument that is absent or undefined takes the fallback. Null does not: it goes through
// toNumber like other values.
double number(Vm& vm, Value* a, int argc, int i, double fallback = 0) {
    return i < argc && !a[i].isUndefined() ? vm.toNumber(a[i]) : fallback;
}

// Positions are whole twips within an int's range, as the reference keeps them.
double toTwips(double px) {
    // A pixel is 20 twips and fractions are cut towards zero: 1.27 px is 25.4, stored as 25, and
    // reads back as 1.25. NaN and infinities become 0, which also keeps them out of the clamp.
    return std::isfinite(px) ? std::clamp(std::trunc(px * 20), -2147483648.0, 2147483647.0) : 0;
}

// Rebuilds the scaling and rotating part of the matrix from the node's own scaleX, scaleY and
// rotation and leaves tx and ty alone. Scripts read those three fields rather than the matrix, so
// a scale of 0 does not lose the rotation. With scaleX 2 and rotation 90, a is about 0 and b is 2.
void composeMatrix(DisplayNode& n) {
    double r = n.rotation * kPi / 180;
    double cr = std::cos(r), sr = std::sin(r);
    n.matrix.a = n.scaleX * cr;
    n.matrix.b = n.scaleX * sr;
    n.matrix.c = -n.scaleY * sr;
    n.matrix.d = n.scaleY * cr;
}

// Local bounds of an object's content and children, in its own twips.
Bounds contentBounds(const DisplayNode& n, int level) {
    // Starts empty and grows by the object's character, its script drawing and its children. The
    // object's own matrix is not applied, so callers must transform the result into the space they
    // need.
    Bounds b;
    if (n.character) {
        switch (n.character->kind) {
        case CharacterKind::kShape:
            b.add(static_cast<const ShapeCharacter*>(n.character)->shape.bounds);
            break;
        case CharacterKind::kMorphShape:
            // A morph shape has bounds only once its current in-between shape exists; until then
            // it adds nothing.
            if (n.morph) b.add(n.morph->bounds);
            break;
        case CharacterKind::kText:
            b.add(static_cast<const TextCharacter*>(n.character)->text.bounds);
            break;
        case CharacterKind::kEditText: {
            // A text field counts with the rectangle of its definition, whatever text it holds.
            const TwipRect& r = static_cast<const EditTextCharacter*>(n.character)->def.bounds;
            b.add(Point{static_cast<double>(r.xmin), static_cast<double>(r.ymin)});
            b.add(Point{static_cast<double>(r.xmax), static_cast<double>(r.ymax)});
            break;
        }
        default:
            break;
        }
    }
    if (n.graphics && !n.graphics->empty()) b.add(n.graphics->shape()->bounds);
    // The level stops the recursion at kMaxNesting, so very deep trees cannot exhaust the stack.
    // Children below that depth are left out of the bounds.
    if (level < kMaxNesting)
        for (const DispatcherObject* c : n.children) {
            Bounds cb = contentBounds(*c->display, level + 1);
            // A child's bounds come back in the child's own space, so its matrix brings them into
            // this one. Empty bounds are skipped so that an empty child does not add a point of
            // its own.
            if (!cb.empty()) b.add(cb.transformed(c->display->matrix));
        }
    return b;
}

// Matrix from the object's own space to that of its topmost ancestor. It walks up the parents and
// multiplies each matrix on the left, so the innermost is applied to a point first. The step limit
// ends the walk on overly deep chains.
Matrix concatenated(const DisplayNode* n) {
    Matrix m;
    for (int level = 0; n && level < 4 * kMaxNesting; ++level) {
        m = n->matrix * m;
        n = n->parent ? n->parent->display.get() : nullptr;
    }
    return m;
}

Value makePoint(Vm& vm, double x, double y) {
    Value cls = Value::object(vm.builtin("flash.geom.Point"));
    Value args[] = {Value::number(x), Value::number(y)};
    return vm.construct(cls, args, 2);
}

// Turns bounds in twips into a flash.geom.Rectangle in pixels given as x, y, width and height.
// Empty bounds become a rectangle of four zeros rather than one made from unset edges.
Value makeRectangle(Vm& vm, const Bounds& b) {
    Value cls = Value::object(vm.builtin("flash.geom.Rectangle"));
    Value args[4];
    if (!b.empty()) {
        args[0] = Value::number(b.x0 / 20);
        args[1] = Value::number(b.y0 / 20);
        // Edges in pixels first, as the reference subtracts them.
        args[2] = Value::number(b.x1 / 20 - b.x0 / 20);
        args[3] = Value::number(b.y1 / 20 - b.y0 / 20);
    } else {
        for (Value& v : args) v = Value::integer(0);
    }
    return vm.construct(cls, args, 4);
}

// Common to getBounds and getRect: takes the local bounds up to the top of the tree, then down
// into the given space by the inverse of that space's matrix. If space is the object itself, the
// two cancel out and the local bounds remain.
Value boundsIn(Vm& vm, Value selfV, Value space) {
    DisplayNode& n = node(vm, selfV);
    Bounds local = contentBounds(n, 0);
    if (local.empty()) return makeRectangle(vm, local);
    Matrix toSpace = concatenated(&n);
    if (isDisplay(space)) {
        Matrix inv;
        // When space is not a display object, or its matrix has no inverse (a scale of 0, for
        // example), the bounds stay in the coordinates of the top of the tree.
        if (concatenated(displayOf(vm, space)).invert(inv)) toSpace = inv * toSpace;
    }
    return makeRectangle(vm, local.transformed(toSpace));
}

Value childAt(Vm& vm, Value selfV, Value index) {
    DisplayNode& n = container(vm, selfV);
    double i = vm.toNumber(index);
    // Written as a negated range so that NaN, for which both comparisons are false, is refused
    // too. A fraction is cut: 1.7 gives child 1.
    if (!(i >= 0 && i < static_cast<double>(n.children.size()))) vm.throwError("RangeError", 2006);
    return Value::object(n.children[static_cast<size_t>(i)]);
}

// Yields -1 for a missing, negative, NaN or too large index, so that callers have a single value
// to refuse. The signed 64-bit result keeps large unsigned indices from turning negative.
int64_t indexArg(Vm& vm, Value* a, int argc, int i) {
    double d = number(vm, a, argc, i, -1);
    return d >= 0 && d <= 4294967295.0 ? static_cast<int64_t>(d) : -1;
}

// Getter and setter for one bit of DisplayNode::flags, with the bit as template argument, so that
// one pair serves the switches such as mouseEnabled, tabChildren and buttonMode.
template <uint16_t Flag>
Value getFlag(Vm& vm, Value s, Value*, int) {
    return Value::boolean(node(vm, s).flags & Flag);
}
template <uint16_t Flag>
Value setFlag(Vm& vm, Value s, Value* a, int argc) {
    DisplayNode& n = node(vm, s);
    // Sets or clears just this bit, leaving the other switches in the same field as they were.
    n.flags = vm.toBoolean(arg(a, argc, 0)) ? n.flags | Flag : n.flags & ~Flag;
    return Value();
}

// --- Graphics ---

Drawing* drawingOf(Vm& vm, Value g) {
    // A Graphics object holds no drawing itself. Its box points at the display object it belongs
    // to, and the Drawing is found there on each call. A Graphics that is tied to no display
    // object throws TypeError 1009.
    if (!g.isObject() || g.o->kind != ObjKind::Boxed) vm.throwError("TypeError", 1009);
    auto* box = static_cast<BoxObject*>(g.o);
    if (!isDisplay(box->a)) vm.throwError("TypeError", 1009);
    // Reports a change here, once for all Graphics methods, so the methods below need no call of
    // their own. It is reported even if the method then draws nothing.
    changed(vm);
    return displayOf(vm, box->a)->graphics.get();
}

Value graphicsOf(Vm& vm, Value selfV) {
    DisplayNode& n = node(vm, selfV);
    // Made on first use and kept on the node, so that repeated reads of the graphics property give
    // scripts the same object.
    if (!n.graphicsObject) {
        auto* g = static_cast<BoxObject*>(vm.newInstance(vm.builtin("flash.display.Graphics")));
        // Ties the new Graphics to its owner. drawingOf follows this link and refuses a Graphics
        // without it.
        g->a = selfV;
        n.graphicsObject = g;
    }
    return Value::object(n.graphicsObject);
}

// Converts the first count arguments from pixels to twips into out, which must have room for them.
// Too few arguments throw. A value that is not finite returns false at once with out only partly
// filled, and the callers then draw nothing.
bool finiteArgs(Vm& vm, Value* a, int argc, int count, double* out) {
    if (argc < count)
        vm.throwError("ArgumentError", 1063, {"Function/<anonymous>()", std::to_string(count), std::to_string(argc)});
    for (int i = 0; i < count; ++i) {
        out[i] = vm.toNumber(a[i]) * 20;
        if (!std::isfinite(out[i])) return false;
    }
    return true;
}

std::string textArg(Vm& vm, Value* a, int argc, int i) {
    return i < argc && !a[i].isNullish() ? vm.toUtf8(a[i]) : std::string();
}

// The script's arrays of a gradient, its matrix (a flash.geom.Matrix in pixels) and its options.
bool gradientArgs(Vm& vm, Value* a, int argc, FillStyle& fill) {
    // Argument 0 is the type, 1 to 3 the colors, alphas and ratios, 4 the matrix, 5 and 6 two
    // texts and 7 a number that defaults to 0. False means that the call has no usable gradient
    // and that fill should not be used.
    if (argc < 4) return false;
    std::vector<uint32_t> colors;
    std::vector<double> alphas, ratios;
    for (int i = 1; i <= 3; ++i) {
        if (!a[i].isObject() || a[i].o->kind != ObjKind::Array) return false;
        auto* arr = static_cast<ArrayObject*>(a[i].o);
        for (const Value& v : arr->items) {
            if (i == 1) colors.push_back(vm.toUint32(v));
            else (i == 2 ? alphas : ratios).push_back(vm.toNumber(v));
        }
    }
    // Box used when no matrix object is passed; a matrix argument replaces it as a whole.
    Matrix m = gradientBox(1638.4 / 20, 1638.4 / 20, 0, -819.2 / 20, -819.2 / 20);
    Value mv = arg(a, argc, 4);
    if (mv.isObject()) {
        // Only tx and ty are distances and need the factor 20. The entries a to d are ratios and
        // are the same in pixels and twips.
        m = Matrix{vm.toNumber(vm.getPublic(mv, "a")),       vm.toNumber(vm.getPublic(mv, "b")),
                   vm.toNumber(vm.getPublic(mv, "c")),       vm.toNumber(vm.getPublic(mv, "d")),
                   vm.toNumber(vm.getPublic(mv, "tx")) * 20, vm.toNumber(vm.getPublic(mv, "ty")) * 20};
    }
    return makeGradient(textArg(vm, a, argc, 0), colors, alphas, ratios, m, textArg(vm, a, argc, 5),
                        textArg(vm, a, argc, 6), number(vm, a, argc, 7, 0), fill);
}

// The elements of a Vector or Array argument, or null for anything else.
const std::vector<Value>* listOf(Value v) {
    if (!v.isObject() || (v.o->kind != ObjKind::Vector && v.o->kind != ObjKind::Array)) return nullptr;
    // Points at the object's own items rather than a copy, so it is valid only as long as that
    // object and its storage are.
    return &static_cast<ArrayObject*>(v.o)->items;
}

void installGraphics(Vm&, Lib& lib, ClassObject* object) {
    ClassObject* g = lib.defClass("flash.display", "Graphics", object, ObjKind::Boxed, true, nullptr);
    g->instancesSealed = true;
    lib.method(g, "clear", [](Vm& vm, Value s, Value*, int) {
        drawingOf(vm, s)->clear();
        return Value();
    });
    lib.method(g, "beginFill", [](Vm& vm, Value s, Value* a, int argc) {
        Drawing* d = drawingOf(vm, s);
        // Finishes the fill that is still open, so that the paths drawn so far keep their own
        // color and the new one applies from here on.
        d->endFill();
        FillStyle fill;
        fill.color = drawingColor(vm.toUint32(arg(a, argc, 0)), number(vm, a, argc, 1, 1));
        d->beginFill(fill);
        return Value();
    });
    lib.method(g, "beginGradientFill", [](Vm& vm, Value s, Value* a, int argc) {
        Drawing* d = drawingOf(vm, s);
        // The old fill ends even when the gradient arguments are refused, so a bad call leaves no
        // fill active rather than the previous one.
        d->endFill();
        FillStyle fill;
        if (gradientArgs(vm, a, argc, fill)) d->beginFill(fill);
        return Value();
    });
    lib.method(g, "endFill", [](Vm& vm, Value s, Value*, int) {
        drawingOf(vm, s)->endFill();
        return Value();
    });
    lib.method(g, "lineStyle", [](Vm& vm, Value s, Value* a, int argc) {
        Drawing* d = drawingOf(vm, s);
        // A missing, undefined or NaN width switches the line off, which is how lineStyle()
        // without arguments ends outlines. A width of 0 is still a line.
        double width = number(vm, a, argc, 0, NAN);
        if (std::isnan(width)) {
            d->lineStyle(std::nullopt);
            return Value();
        }
        Rgba color = drawingColor(vm.toUint32(arg(a, argc, 1)), number(vm, a, argc, 2, 1));
        // Argument 3 is not read. An omitted scale mode counts as "normal", and an omitted miter
        // limit as 3.
        d->lineStyle(drawingLine(width, color, argc > 4 ? textArg(vm, a, argc, 4) : "normal", textArg(vm, a, argc, 5),
                                 textArg(vm, a, argc, 6), number(vm, a, argc, 7, 3)));
        return Value();
    });
    lib.method(g, "lineGradientStyle", [](Vm& vm, Value s, Value* a, int argc) {
        Drawing* d = drawingOf(vm, s);
        FillStyle fill;
        // A gradient can only be laid over a line that lineStyle has set. Without one, or with
        // unusable gradient arguments, the current style stays as it is.
        if (!d->line() || !gradientArgs(vm, a, argc, fill)) return Value();
        // Works on a copy, so width and the other settings of the current line carry over and only
        // the fill differs when the style is set again.
        LineStyle line = *d->line();
        line.hasFill = true;
        line.fill = fill;
        d->lineStyle(line);
        return Value();
    });
    lib.method(g, "moveTo", [](Vm& vm, Value s, Value* a, int argc) {
        double p[2];
        // The drawing is fetched before the arguments are checked, here and in the methods below,
        // so a bad target throws ahead of an error about the argument count.
        Drawing* d = drawingOf(vm, s);
        if (finiteArgs(vm, a, argc, 2, p)) d->moveTo(p[0], p[1]);
        return Value();
    });
    lib.method(g, "lineTo", [](Vm& vm, Value s, Value* a, int argc) {
        double p[2];
        Drawing* d = drawingOf(vm, s);
        if (finiteArgs(vm, a, argc, 2, p)) d->lineTo(p[0], p[1]);
        return Value();
    });
    lib.method(g, "curveTo", [](Vm& vm, Value s, Value* a, int argc) {
        double p[4];
        Drawing* d = drawingOf(vm, s);
        if (finiteArgs(vm, a, argc, 4, p)) d->curveTo(p[0], p[1], p[2], p[3]);
        return Value();
    });
    lib.method(g, "cubicCurveTo", [](Vm& vm, Value s, Value* a, int argc) {
        double p[6];
        Drawing* d = drawingOf(vm, s);
        if (finiteArgs(vm, a, argc, 6, p)) d->cubicTo(p[0], p[1], p[2], p[3], p[4], p[5]);
        return Value();
    });
    lib.method(g, "drawRect", [](Vm& vm, Value s, Value* a, int argc) {
        double p[4];
        Drawing* d = drawingOf(vm, s);
        if (finiteArgs(vm, a, argc, 4, p)) d->drawRect(p[0], p[1], p[2], p[3]);
        return Value();
    });
    lib.method(g, "drawRoundRect", [](Vm& vm, Value s, Value* a, int argc) {
        double p[5];
        Drawing* d = drawingOf(vm, s);
        if (!finiteArgs(vm, a, argc, 5, p)) return Value();
        // A missing or null corner height, or one that is not finite, takes the corner width,
        // giving round corners.
        double h = argc > 5 && !a[5].isNullish() ? vm.toNumber(a[5]) * 20 : p[4];
        d->drawRoundRect(p[0], p[1], p[2], p[3], p[4], std::isfinite(h) ? h : p[4]);
        return Value();
    });
    lib.method(g, "drawCircle", [](Vm& vm, Value s, Value* a, int argc) {
        double p[3];
        Drawing* d = drawingOf(vm, s);
        // The arguments are centre and radius, while drawEllipse takes the corner and size of the
        // box. Centre (100, 100) with radius 50 gives a box at (50, 50) that is 100 wide and high,
        // in pixels.
        if (finiteArgs(vm, a, argc, 3, p)) d->drawEllipse(p[0] - p[2], p[1] - p[2], 2 * p[2], 2 * p[2]);
        return Value();
    });
    lib.method(g, "drawEllipse", [](Vm& vm, Value s, Value* a, int argc) {
        double p[4];
        Drawing* d = drawingOf(vm, s);
        if (finiteArgs(vm, a, argc, 4, p)) d->drawEllipse(p[0], p[1], p[2], p[3]);
        return Value();
    });
    // drawPath(commands, data): 1 moveTo, 2 lineTo, 3 curveTo, 4 and 5 their wide forms
    // (an unused point first), 6 cubicCurveTo; it stops where the data runs out.
    lib.method(g, "drawPath", [](Vm& vm, Value s, Value* a, int argc) {
        Drawing* d = drawingOf(vm, s);
        const std::vector<Value>* commands = listOf(arg(a, argc, 0));
        const std::vector<Value>* data = listOf(arg(a, argc, 1));
        // Names the argument that is at fault: if commands is a list, then it must be data that is
        // not.
        if (!commands || !data) vm.throwError("TypeError", 2007, {commands ? "data" : "commands"});
        size_t at = 0;
        auto take = [&](size_t count, double* out) {
            // Reads all the numbers of a command or none, and moves the position only on success,
            // so a command cut short at the end of the data draws nothing and ends the path.
            if (at + count > data->size()) return false;
            for (size_t i = 0; i < count; ++i) out[i] = vm.toNumber((*data)[at + i]) * 20;
            at += count;
            return true;
        };
        for (const Value& c : *commands) {
            double p[6];
            switch (vm.toInt32(c)) {
            case 1:
                if (!take(2, p)) return Value();
                d->moveTo(p[0], p[1]);
                break;
            case 2:
                if (!take(2, p)) return Value();
                d->lineTo(p[0], p[1]);
                break;
            case 3:
                if (!take(4, p)) return Value();
                d->curveTo(p[0], p[1], p[2], p[3]);
                break;
            case 4:
                if (!take(4, p)) return Value();
                // In the wide forms the first pair is only filler, so the point is in p[2] and
                // p[3]. Reading all four numbers keeps the position right for the next command.
                d->moveTo(p[2], p[3]);
                break;
            case 5:
                if (!take(4, p)) return Value();
                d->lineTo(p[2], p[3]);
                break;
            case 6:
                if (!take(6, p)) return Value();
                d->cubicTo(p[0], p[1], p[2], p[3], p[4], p[5]);
                break;
            default:
                // Unknown commands are skipped without taking any data.
                break;
            }
        }
        return Value();
    });
    // drawTriangles(vertices, indices): each triangle a closed path in the current fill
    // (without perspective; texture coordinates and culling are not used).
    lib.method(g, "drawTriangles", [](Vm& vm, Value s, Value* a, int argc) {
        Drawing* d = drawingOf(vm, s);
        const std::vector<Value>* vertices = listOf(arg(a, argc, 0));
        if (!vertices) vm.throwError("TypeError", 2007, {"vertices"});
        const std::vector<Value>* indices = listOf(arg(a, argc, 1));
        // Two numbers make a vertex; an odd one left at the end is ignored.
        const size_t points = vertices->size() / 2;
        auto point = [&](size_t i, double& x, double& y) {
            // Guards against indices beyond the vertex list, which come straight from the script.
            // A refused or non-finite vertex makes the loop below drop its triangle and go on with
            // the next.
            if (i >= points) return false;
            x = vm.toNumber((*vertices)[2 * i]) * 20;
            y = vm.toNumber((*vertices)[2 * i + 1]) * 20;
            return std::isfinite(x) && std::isfinite(y);
        };
        // Without indices the vertices are used three at a time in order, so 6 vertices make 2
        // triangles. An incomplete group at the end is left out by the integer division.
        const size_t count = indices ? indices->size() / 3 : points / 3;
        for (size_t t = 0; t < count; ++t) {
            double x[3], y[3];
            bool ok = true;
            for (int k = 0; k < 3 && ok; ++k) {
                size_t i = indices ? vm.toUint32((*indices)[3 * t + k]) : 3 * t + k;
                ok = point(i, x[k], y[k]);
            }
            if (!ok) continue;
            // Reached only when all three corners are valid, so a skipped triangle leaves no
            // half-drawn path behind. The last lineTo returns to the start to close the outline.
            d->moveTo(x[0], y[0]);
            d->lineTo(x[1], y[1]);
            d->lineTo(x[2], y[2]);
            d->lineTo(x[0], y[0]);
        }
        return Value();
    });
    lib.method(g, "copyFrom", [](Vm& vm, Value s, Value* a, int argc) {
        // Replaces the whole target drawing with the source's. Both sides go through drawingOf, so
        // a source that is not a bound Graphics throws instead of clearing the target.
        Drawing* d = drawingOf(vm, s);
        *d = *drawingOf(vm, arg(a, argc, 0));
        return Value();
    });
}

// --- The classes ---

void installDisplayObject(Vm&, Lib& lib, ClassObject* display) {
    lib.accessor(
        display, "x", [](Vm& vm, Value s, Value*, int) { return Value::number(node(vm, s).matrix.tx / 20); },
        [](Vm& vm, Value s, Value* a, int argc) {
            DisplayNode& n = node(vm, s);
            // The position lives only in the matrix, in whole twips, so x reads back rounded:
            // 10.03 px is stored as 200 twips and reads as 10. The setters that move or reshape an
            // object share these steps: update the node, set transformedByScript, report the
            // change.
            n.matrix.tx = toTwips(number(vm, a, argc, 0));
            n.transformedByScript = true;
            changed(vm);
            return Value();
        });
    lib.accessor(
        display, "y", [](Vm& vm, Value s, Value*, int) { return Value::number(node(vm, s).matrix.ty / 20); },
        [](Vm& vm, Value s, Value* a, int argc) {
            DisplayNode& n = node(vm, s);
            n.matrix.ty = toTwips(number(vm, a, argc, 0));
            n.transformedByScript = true;
            changed(vm);
            return Value();
        });
    // There is no third dimension: z reads as 0 and writes are ignored.
    lib.accessor(
        display, "z", [](Vm&, Value, Value*, int) { return Value::integer(0); },
        [](Vm&, Value, Value*, int) { return Value(); });
    lib.accessor(
        display, "scaleX", [](Vm& vm, Value s, Value*, int) { return Value::number(node(vm, s).scaleX); },
        [](Vm& vm, Value s, Value* a, int argc) {
            DisplayNode& n = node(vm, s);
            double v = number(vm, a, argc, 0);
            // NaN and infinities leave the old scale in place, since they would spread through the
            // whole matrix. An undefined value becomes 0 in number() and does set the scale.
            if (!std::isfinite(v)) return Value();
            n.scaleX = v;
            composeMatrix(n);
            n.transformedByScript = true;
            changed(vm);
            return Value();
        });
    lib.accessor(
        display, "scaleY", [](Vm& vm, Value s, Value*, int) { return Value::number(node(vm, s).scaleY); },
        [](Vm& vm, Value s, Value* a, int argc) {
            DisplayNode& n = node(vm, s);
            double v = number(vm, a, argc, 0);
            if (!std::isfinite(v)) return Value();
            n.scaleY = v;
            composeMatrix(n);
            n.transformedByScript = true;
            changed(vm);
            return Value();
        });
    lib.accessor(
        display, "rotation", [](Vm& vm, Value s, Value*, int) { return Value::number(node(vm, s).rotation); },
        [](Vm& vm, Value s, Value* a, int argc) {
            DisplayNode& n = node(vm, s);
            double v = number(vm, a, argc, 0);
            if (!std::isfinite(v)) return Value();
            // Brings the angle into -180 to 180. 270 becomes -90, -190 becomes 170, and 540
            // becomes 180. The fmod comes first so that one correction by 360 is enough.
            v = std::fmod(v, 360);
            if (v > 180) v -= 360;
            else if (v < -180) v += 360;
            n.rotation = v;
            composeMatrix(n);
            n.transformedByScript = true;
            changed(vm);
            return Value();
        });
    lib.accessor(
        display, "alpha", [](Vm& vm, Value s, Value*, int) { return Value::number(node(vm, s).cxform.mult[3]); },
        [](Vm& vm, Value s, Value* a, int argc) {
            DisplayNode& n = node(vm, s);
            double v = number(vm, a, argc, 0);
            // NaN counts as 0 here, unlike scale and rotation, which ignore it. The value is not
            // limited to 0 to 1, and as it is stored as a float, 0.1 reads back slightly off.
            if (std::isnan(v)) v = 0;
            n.cxform.mult[3] = static_cast<float>(v);
            n.transformedByScript = true;
            changed(vm);
            return Value();
        });
    lib.accessor(
        display, "visible", [](Vm& vm, Value s, Value*, int) { return Value::boolean(node(vm, s).visible); },
        [](Vm& vm, Value s, Value* a, int argc) {
            node(vm, s).visible = vm.toBoolean(arg(a, argc, 0));
            changed(vm);
            return Value();
        });
    lib.accessor(
        display, "name",
        [](Vm& vm, Value s, Value*, int) {
            DisplayNode& n = node(vm, s);
            return n.name ? Value::string(n.name) : Value::null();
        },
        [](Vm& vm, Value s, Value* a, int argc) {
            DisplayNode& n = node(vm, s);
            // Objects placed by the timeline keep the name they were given there, so renaming one
            // throws Error 2078.
            if (n.placedByTimeline) vm.throwError("Error", 2078);
            // Interned names let getChildByName compare pointers instead of characters. Null
            // leaves the object without a name.
            n.name = arg(a, argc, 0).isNull() ? nullptr : vm.intern(vm.toU16(arg(a, argc, 0)));
            return Value();
        });
    for (const char* dim : {"width", "height"}) {
        // Width and height need four natives that capture nothing, so the axis is chosen here, at
        // installation, and not inside them.
        bool horizontal = dim[0] == 'w';
        lib.accessor(
            display, dim,
            horizontal ? NativeFn([](Vm& vm, Value s, Value*, int) {
                DisplayNode& n = node(vm, s);
                Bounds b = contentBounds(n, 0);
                // Measured after the object's own matrix, so scale and rotation count: content of
                // 100 by 50 pixels turned by 90 degrees is 50 wide. An object without content has
                // the size 0.
                return Value::number(b.empty() ? 0 : (b.transformed(n.matrix).x1 - b.transformed(n.matrix).x0) / 20);
            })
                       : NativeFn([](Vm& vm, Value s, Value*, int) {
                             DisplayNode& n = node(vm, s);
                             Bounds b = contentBounds(n, 0);
                             return Value::number(
                                 b.empty() ? 0 : (b.transformed(n.matrix).y1 - b.transformed(n.matrix).y0) / 20);
                         }),
            horizontal ? NativeFn([](Vm& vm, Value s, Value* a, int argc) {
                DisplayNode& n = node(vm, s);
                Bounds b = contentBounds(n, 0);
                double v = number(vm, a, argc, 0);
                // Ignores sizes that are negative or not finite. Objects without content, or with
                // content of no width, cannot be scaled to a size and would divide by zero below.
                if (b.empty() || !(v >= 0) || !std::isfinite(v) || b.x1 == b.x0) return Value();
                // The scale is worked out from the unscaled content, so it does not build on the
                // previous scale. Content 2000 twips wide set to a width of 50 gives 1000 / 2000 =
                // 0.5.
                n.scaleX = v * 20 / (b.x1 - b.x0);
                composeMatrix(n);
                n.transformedByScript = true;
                changed(vm);
                return Value();
            })
                       : NativeFn([](Vm& vm, Value s, Value* a, int argc) {
                             DisplayNode& n = node(vm, s);
                             Bounds b = contentBounds(n, 0);
                             double v = number(vm, a, argc, 0);
                             if (b.empty() || !(v >= 0) || !std::isfinite(v) || b.y1 == b.y0) return Value();
                             n.scaleY = v * 20 / (b.y1 - b.y0);
                             composeMatrix(n);
                             n.transformedByScript = true;
                             changed(vm);
                             return Value();
                         }));
    }
    lib.accessor(display, "parent", [](Vm& vm, Value s, Value*, int) {
        DisplayNode& n = node(vm, s);
        return n.parent ? Value::object(n.parent) : Value::null();
    });
    lib.accessor(display, "stage", [](Vm& vm, Value s, Value*, int) {
        DisplayNode& n = node(vm, s);
        // The stage counts as being on itself, which the onStage mark alone need not say. Objects
        // outside the tree get null.
        return n.onStage || n.type == DisplayType::kStage ? Value::object(world(vm).stage) : Value::null();
    });
    lib.accessor(display, "root", [](Vm& vm, Value s, Value*, int) {
        DisplayNode& n = node(vm, s);
        // The stage is its own root. For the rest, the climb ends at the movie's root or at the
        // object placed directly on the stage, whichever comes first; an object whose chain
        // reaches neither has no root and gives null.
        if (n.type == DisplayType::kStage) return s;
        DisplayWorld& w = world(vm);
        DispatcherObject* o = self(vm, s);
        for (int level = 0; o && level < 4 * kMaxNesting; ++level) {
            if (o == w.root) return Value::object(o);
            if (!o->display->parent) break;
            if (o->display->parent == w.stage) return Value::object(o);
            o = o->display->parent;
        }
        return Value::null();
    });
    lib.accessor(display, "mouseX", [](Vm&, Value, Value*, int) { return Value::integer(0); });
    lib.accessor(display, "mouseY", [](Vm&, Value, Value*, int) { return Value::integer(0); });
    lib.accessor(
        display, "blendMode",
        [](Vm& vm, Value s, Value*, int) { return str(vm, blendModeName(node(vm, s).blendMode)); },
        [](Vm& vm, Value s, Value* a, int argc) {
            int mode = blendModeOf(vm.toUtf8(arg(a, argc, 0)));
            // An unknown name comes back as a negative mode and must be refused before the cast to
            // uint8_t, which would turn it into some other number.
            if (mode < 0) vm.throwError("ArgumentError", 2008, {"blendMode"});
            node(vm, s).blendMode = static_cast<uint8_t>(mode);
            changed(vm);
            return Value();
        });
    lib.accessor(
        display, "cacheAsBitmap",
        [](Vm& vm, Value s, Value*, int) { return Value::boolean(node(vm, s).cacheAsBitmap); },
        [](Vm& vm, Value s, Value* a, int argc) {
            node(vm, s).cacheAsBitmap = vm.toBoolean(arg(a, argc, 0));
            changed(vm);
            return Value();
        });
    lib.accessor(
        display, "transform",
        [](Vm& vm, Value s, Value*, int) {
            // Called only for its check of the receiver. Each read then builds a new Transform for
            // this object, so two reads do not give the same object.
            node(vm, s);
            return vm.construct(Value::object(vm.builtin("flash.geom.Transform")), &s, 1);
        },
        [](Vm& vm, Value s, Value* a, int argc) {
            Value t = arg(a, argc, 0);
            if (t.isNullish()) vm.throwError("TypeError", 2007, {"value"});
            // Assigning a transform copies its matrix and does not tie the two objects together: a
            // fresh Transform for this object receives the matrix read from the given one.
            vm.setPublic(vm.construct(Value::object(vm.builtin("flash.geom.Transform")), &s, 1), "matrix",
                         vm.getPublic(t, "matrix"));
            return Value();
        });
    lib.accessor(display, "loaderInfo", [](Vm& vm, Value s, Value*, int) {
        node(vm, s);
        DisplayWorld& w = world(vm);
        // All display objects share one LoaderInfo, made on the first read and kept in the world,
        // so listeners added through different objects end up on the same dispatcher.
        if (!w.loaderInfo) {
            w.loaderInfo = static_cast<DispatcherObject*>(vm.newInstance(vm.builtin("flash.display.LoaderInfo")));
        }
        return Value::object(w.loaderInfo);
    });
    // These properties read as null and ignore writes, so scripts that set them go on without an
    // error.
    for (const char* unset : {"mask", "scrollRect", "opaqueBackground"})
        lib.accessor(
            display, unset, [](Vm&, Value, Value*, int) { return Value::null(); },
            [](Vm&, Value, Value*, int) { return Value(); });
    lib.method(display, "getBounds",
               [](Vm& vm, Value s, Value* a, int argc) { return boundsIn(vm, s, arg(a, argc, 0)); });
    lib.method(display, "getRect",
               [](Vm& vm, Value s, Value* a, int argc) { return boundsIn(vm, s, arg(a, argc, 0)); });
    lib.method(display, "localToGlobal", [](Vm& vm, Value s, Value* a, int argc) {
        Value p = arg(a, argc, 0);
        if (p.isNullish()) vm.throwError("TypeError", 1009);
        // The point goes from pixels to twips, through the matrices up to the top of the tree, and
        // back. Cutting to whole twips before the division puts the result on the same 1/20 pixel
        // grid that positions use.
        Point q = concatenated(&node(vm, s))
                      .apply(Point{vm.toNumber(vm.getPublic(p, "x")) * 20, vm.toNumber(vm.getPublic(p, "y")) * 20});
        return makePoint(vm, std::trunc(q.x) / 20, std::trunc(q.y) / 20);
    });
    lib.method(display, "globalToLocal", [](Vm& vm, Value s, Value* a, int argc) {
        Value p = arg(a, argc, 0);
        if (p.isNullish()) vm.throwError("TypeError", 1009);
        Matrix inv;
        // A matrix without an inverse, such as one with a scale of 0, is replaced by the identity,
        // so the point comes back unchanged apart from the cut to whole twips.
        if (!concatenated(&node(vm, s)).invert(inv)) inv = Matrix();
        Point q = inv.apply(Point{vm.toNumber(vm.getPublic(p, "x")) * 20, vm.toNumber(vm.getPublic(p, "y")) * 20});
        return makePoint(vm, std::trunc(q.x) / 20, std::trunc(q.y) / 20);
    });
    lib.method(display, "hitTestPoint", [](Vm& vm, Value s, Value* a, int argc) {
        DisplayNode& n = node(vm, s);
        Bounds b = contentBounds(n, 0);
        if (b.empty()) return Value::boolean(false);
        // Compares in the coordinates of the top of the tree, against the box around the
        // transformed bounds and not the shape itself. Points on the edge count as hits.
        b = b.transformed(concatenated(&n));
        double x = number(vm, a, argc, 0) * 20, y = number(vm, a, argc, 1) * 20;
        return Value::boolean(x >= b.x0 && x <= b.x1 && y >= b.y0 && y <= b.y1);
    });
    lib.method(display, "hitTestObject", [](Vm& vm, Value s, Value* a, int argc) {
        DisplayNode& n = node(vm, s);
        DisplayNode& o = node(vm, arg(a, argc, 0));
        Bounds b1 = contentBounds(n, 0), b2 = contentBounds(o, 0);
        if (b1.empty() || b2.empty()) return Value::boolean(false);
        b1 = b1.transformed(concatenated(&n));
        b2 = b2.transformed(concatenated(&o));
        // Two boxes overlap when they do so on both axes. Boxes that only touch at an edge count
        // as a hit, as the comparisons include equality.
        return Value::boolean(b1.x0 <= b2.x1 && b2.x0 <= b1.x1 && b1.y0 <= b2.y1 && b2.y0 <= b1.y1);
    });
}

void installContainer(Vm&, Lib& lib, ClassObject* c) {
    lib.accessor(c, "numChildren",
                 [](Vm& vm, Value s, Value*, int) { return Value::uinteger(container(vm, s).children.size()); });
    lib.method(c, "addChild", [](Vm& vm, Value s, Value* a, int argc) {
        container(vm, s);
        DispatcherObject* p = self(vm, s);
        Value child = arg(a, argc, 0);
        size_t n = p->display->children.size();
        // A child that is already here leaves its old place first, so the last position is one
        // lower. With children A, B and C, adding A again uses index 2 and gives B, C, A.
        if (isDisplay(child) && displayOf(vm, child)->parent == p) --n;
        addChildChecked(vm, p, child, static_cast<int64_t>(n));
        return child;
    });
    lib.method(c, "addChildAt", [](Vm& vm, Value s, Value* a, int argc) {
        container(vm, s);
        // An unusable index arrives as -1 from indexArg, and the checking is left to
        // addChildChecked.
        addChildChecked(vm, self(vm, s), arg(a, argc, 0), indexArg(vm, a, argc, 1));
        return arg(a, argc, 0);
    });
    lib.method(c, "removeChild", [](Vm& vm, Value s, Value* a, int argc) {
        container(vm, s);
        Value child = arg(a, argc, 0);
        if (child.isNullish()) vm.throwError("TypeError", 2007, {"child"});
        // Checks that the child belongs to this very container before detaching it, since detach
        // takes no parent and would remove it from wherever it is.
        if (displayOf(vm, child)->parent != self(vm, s)) vm.throwError("ArgumentError", 2025);
        detach(vm, static_cast<DispatcherObject*>(child.o), true);
        return child;
    });
    lib.method(c, "removeChildAt", [](Vm& vm, Value s, Value* a, int argc) {
        Value child = childAt(vm, s, arg(a, argc, 0));
        detach(vm, static_cast<DispatcherObject*>(child.o), true);
        return child;
    });
    lib.method(c, "removeChildren", [](Vm& vm, Value s, Value* a, int argc) {
        DisplayNode& n = container(vm, s);
        double from = number(vm, a, argc, 0, 0), to = number(vm, a, argc, 1, 2147483647);
        // An empty container with the default range is not an error, though the range check below
        // would otherwise refuse it because there is no index 0.
        if (n.children.empty() && from == 0) return Value();
        // The end is inclusive and limited to the last child, so removeChildren(1, 99) on 4
        // children removes 1 to 3. An end before the start then fails the range check.
        double last = std::min(to, static_cast<double>(n.children.size()) - 1);
        if (!(from >= 0 && from <= last) || to >= 2147483647.0 + 1) vm.throwError("RangeError", 2006);
        // Detaching shortens the child list, so the objects to remove are copied out first.
        // Walking the list itself would skip entries and leave the iterators invalid.
        std::vector<DispatcherObject*> gone(n.children.begin() + static_cast<ptrdiff_t>(from),
                                            n.children.begin() + static_cast<ptrdiff_t>(last) + 1);
        for (DispatcherObject* o : gone) detach(vm, o, true);
        return Value();
    });
    lib.method(c, "getChildAt", [](Vm& vm, Value s, Value* a, int argc) { return childAt(vm, s, arg(a, argc, 0)); });
    lib.method(c, "getChildByName", [](Vm& vm, Value s, Value* a, int argc) {
        // Both sides are interned, so comparing pointers is enough. Objects without a name hold
        // null and never match. With equal names the lowest index wins.
        Str* name = vm.intern(vm.toU16(arg(a, argc, 0)));
        for (DispatcherObject* o : container(vm, s).children)
            if (o->display->name == name) return Value::object(o);
        return Value::null();
    });
    lib.method(c, "getChildIndex", [](Vm& vm, Value s, Value* a, int argc) {
        DisplayNode& n = container(vm, s);
        Value child = arg(a, argc, 0);
        if (child.isNullish()) vm.throwError("TypeError", 2007, {"child"});
        // The result is not needed: the call is there for displayOf's check of the argument before
        // the search.
        displayOf(vm, child);
        for (size_t i = 0; i < n.children.size(); ++i)
            if (n.children[i] == child.o) return Value::uinteger(static_cast<uint32_t>(i));
        vm.throwError("ArgumentError", 2025);
    });
    lib.method(c, "setChildIndex", [](Vm& vm, Value s, Value* a, int argc) {
        DisplayNode& n = container(vm, s);
        Value child = arg(a, argc, 0);
        if (child.isNullish()) vm.throwError("TypeError", 2007, {"child"});
        if (displayOf(vm, child)->parent != self(vm, s)) vm.throwError("ArgumentError", 2025);
        int64_t index = indexArg(vm, a, argc, 1);
        // The index is checked against the list with the child still in it, so the last valid
        // value is size - 1, and the insert below stays within the shortened list.
        if (index < 0 || static_cast<size_t>(index) >= n.children.size()) vm.throwError("RangeError", 2006);
        auto it = std::find(n.children.begin(), n.children.end(), child.o);
        // The parent check above ensures that the search found the child. As it is taken out
        // before it is put back, the index is its final position: moving A to 2 in A, B, C gives
        // B, C, A.
        n.children.erase(it);
        n.children.insert(n.children.begin() + index, static_cast<DispatcherObject*>(child.o));
        changed(vm);
        return Value();
    });
    lib.method(c, "swapChildrenAt", [](Vm& vm, Value s, Value* a, int argc) {
        DisplayNode& n = container(vm, s);
        int64_t i = indexArg(vm, a, argc, 0), j = indexArg(vm, a, argc, 1);
        if (i < 0 || j < 0 || static_cast<size_t>(i) >= n.children.size() ||
            static_cast<size_t>(j) >= n.children.size())
            vm.throwError("RangeError", 2006);
        std::swap(n.children[i], n.children[j]);
        // The depths are exchanged together with the places, so each position in the list keeps
        // the depth it had and the order by depth is not disturbed.
        std::swap(n.children[i]->display->depth, n.children[j]->display->depth);
        changed(vm);
        return Value();
    });
    lib.method(c, "swapChildren", [](Vm& vm, Value s, Value* a, int argc) {
        DisplayNode& n = container(vm, s);
        for (int k = 0; k < 2; ++k) {
            // Must come before a[k] is used: a missing argument is caught here as null or
            // undefined, so the line below does not read past the arguments.
            if (arg(a, argc, k).isNullish()) vm.throwError("TypeError", 2007, {k ? "child2" : "child1"});
            if (displayOf(vm, a[k])->parent != self(vm, s)) vm.throwError("ArgumentError", 2025);
        }
        // Both searches succeed, since the loop above has confirmed that each object has this
        // container as parent. The iterators may then be swapped without further checks.
        auto i = std::find(n.children.begin(), n.children.end(), a[0].o);
        auto j = std::find(n.children.begin(), n.children.end(), a[1].o);
        std::iter_swap(i, j);
        std::swap((*i)->display->depth, (*j)->display->depth);
        changed(vm);
        return Value();
    });
    lib.method(c, "contains", [](Vm& vm, Value s, Value* a, int argc) {
        container(vm, s);
        Value child = arg(a, argc, 0);
        if (child.isNullish()) vm.throwError("TypeError", 2007, {"child"});
        DispatcherObject* me = self(vm, s);
        // Climbs from the child to the top, which costs the depth of the child and not the size of
        // this container's tree. It starts at the child itself, so a container contains itself.
        for (DispatcherObject* o = static_cast<DispatcherObject*>(displayOf(vm, child) ? child.o : nullptr); o;
             o = o->display->parent)
            if (o == me) return Value::boolean(true);
        return Value::boolean(false);
    });
    lib.method(c, "stopAllMovieClips", [](Vm& vm, Value s, Value*, int) {
        container(vm, s);
        forEachClip(vm, self(vm, s), [](DispatcherObject* o) { o->display->playing = false; });
        return Value();
    });
    lib.accessor(c, "mouseChildren", getFlag<DisplayNode::kMouseChildren>, setFlag<DisplayNode::kMouseChildren>);
    lib.accessor(c, "tabChildren", getFlag<DisplayNode::kTabChildren>, setFlag<DisplayNode::kTabChildren>);
}

// The movie as its scripts see it loaded: all of it, from the screensaver's own file.
void installLoaderInfo(Vm&, Lib& lib, ClassObject* dispatcher) {
    ClassObject* info = lib.defClass("flash.display", "LoaderInfo", dispatcher, ObjKind::Dispatcher, true, nullptr);
    // bytesLoaded and bytesTotal give the same number, so preloaders that wait until they are
    // equal go on at once.
    lib.accessor(info, "bytesLoaded",
                 [](Vm& vm, Value, Value*, int) { return Value::number(static_cast<double>(world(vm).movieBytes)); });
    lib.accessor(info, "bytesTotal",
                 [](Vm& vm, Value, Value*, int) { return Value::number(static_cast<double>(world(vm).movieBytes)); });
    lib.accessor(info, "content", [](Vm& vm, Value, Value*, int) { return Value::object(world(vm).root); });
    lib.accessor(info, "width", [](Vm& vm, Value, Value*, int) { return Value::integer(world(vm).stageWidth); });
    lib.accessor(info, "height", [](Vm& vm, Value, Value*, int) { return Value::integer(world(vm).stageHeight); });
    // The frame rate of the movie itself, held apart from world().frameRate, which scripts change
    // through stage.frameRate.
    lib.accessor(info, "frameRate", [](Vm& vm, Value, Value*, int) { return Value::number(world(vm).movieFrameRate); });
    lib.accessor(info, "swfVersion", [](Vm& vm, Value, Value*, int) { return Value::integer(vm.swfVersion()); });
    lib.accessor(info, "actionScriptVersion", [](Vm&, Value, Value*, int) { return Value::integer(3); });
    lib.accessor(info, "loader", [](Vm&, Value, Value*, int) { return Value::null(); });
    lib.accessor(info, "contentType",
                 [](Vm& vm, Value, Value*, int) { return str(vm, "application/x-shockwave-flash"); });
    for (const char* truth : {"childAllowsParent", "parentAllowsChild", "sameDomain"})
        lib.accessor(info, truth, [](Vm&, Value, Value*, int) { return Value::boolean(true); });
    lib.accessor(info, "isURLInaccessible", [](Vm&, Value, Value*, int) { return Value::boolean(false); });
    lib.accessor(info, "url", [](Vm& vm, Value, Value*, int) { return str(vm, "file:///movie.swf"); });
    lib.accessor(info, "loaderURL", [](Vm& vm, Value, Value*, int) { return str(vm, "file:///movie.swf"); });
    // A new empty object on each read, so values that a script stores in it are not seen by the
    // next read.
    lib.accessor(info, "parameters", [](Vm& vm, Value, Value*, int) { return Value::object(vm.newObject()); });
    lib.accessor(info, "applicationDomain", [](Vm& vm, Value, Value*, int) {
        return vm.getPublic(Value::object(vm.builtin("flash.system.ApplicationDomain")), "currentDomain");
    });
}

// A scene of a timeline: its name, first frame (1-based) and frame count. The main
// timeline has the scenes its file names ("Scene 1" when it names none); other timelines
// have one scene without a name.
struct SceneSpan {
    std::string name;
    uint32_t first = 1, count = 1;
};

std::vector<SceneSpan> scenesOf(Vm& vm, const DisplayNode& n) {
    // A timeline counts as at least one frame long. This keeps total - 1 below from wrapping
    // around and gives every object at least one scene, which callers rely on when they index the
    // result.
    const uint32_t total = n.timeline ? std::max(n.timeline->frameCount(), 1u) : 1;
    const Movie* movie = world(vm).movie;
    std::vector<SceneSpan> out;
    if (movie && n.timeline == &movie->timeline() && !movie->scenes().empty()) {
        const auto& scenes = movie->scenes();
        for (size_t i = 0; i < scenes.size(); ++i) {
            // The file counts frames from 0 and SceneSpan from 1. A start beyond the end of the
            // timeline is moved to the last frame.
            uint32_t first = std::min(scenes[i].frame, total - 1) + 1;
            // The next scene's start counted from 0 is the same number as this scene's last frame
            // counted from 1. With 30 frames and starts 0 and 10, the first scene has first 1 and
            // next 10, so 10 frames; the second has first 11 and next 30, so 20.
            uint32_t next = i + 1 < scenes.size() ? std::min(scenes[i + 1].frame, total) : total;
            // The sum is compared before subtracting because the values are unsigned. A scene that
            // would come out empty or negative gets one frame.
            out.push_back({scenes[i].name, first, next + 1 > first ? next + 1 - first : 1});
        }
        return out;
    }
    out.push_back({movie && n.timeline == &movie->timeline() ? "Scene 1" : "", 1, total});
    return out;
}

// Index of the last scene that starts at or before the frame, counted from 1. It needs a list that
// is not empty and is in order of first frame. With scenes starting at 1 and 11, frame 10 gives 0
// and frame 11 gives 1.
size_t sceneIndex(const std::vector<SceneSpan>& scenes, uint32_t frame) {
    size_t i = 0;
    while (i + 1 < scenes.size() && scenes[i + 1].first <= frame) ++i;
    return i;
}

// A frame argument: a number counted over the whole timeline, or in the scene named, or a
// label of the timeline; 1-based over the whole timeline.
uint32_t frameArg(Vm& vm, DisplayNode& n, Value v, Value sceneName) {
    std::vector<SceneSpan> scenes = scenesOf(vm, n);
    // A clip that has not entered a frame yet has frame 0 and is treated as being on frame 1. The
    // scene is needed for the error message even when none is named.
    size_t scene = sceneIndex(scenes, std::max(n.frame, 1u));
    uint32_t base = 1;  // without a scene, numbers count over the whole timeline
    if (!sceneName.isNullish()) {
        std::string wanted = vm.toUtf8(sceneName);
        auto it = std::find_if(scenes.begin(), scenes.end(), [&](const SceneSpan& s) { return s.name == wanted; });
        if (it == scenes.end()) vm.throwError("ArgumentError", 2108, {wanted});
        scene = static_cast<size_t>(it - scenes.begin());
        // Numbers now count from the start of the named scene: with a scene that starts at frame
        // 11, frame 3 is 11 + 3 - 1 = 13.
        base = scenes[scene].first;
    }
    if (v.isNumber()) {
        // A fraction counts as the next frame, as the reference takes it.
        double f = std::ceil(vm.toNumber(v));
        // Zero, negative numbers, NaN and values that do not fit in 32 bits all count as frame 1;
        // the range test comes first so that the cast is defined.
        uint32_t counted = f >= 1 && f <= 4294967295.0 ? static_cast<uint32_t>(f) : 1;
        return base + counted - 1;
    }
    // A text that is a number is a frame number before it is a label.
    std::string label = vm.toUtf8(v);
    char* end = nullptr;
    double d = std::strtod(label.c_str(), &end);
    // The whole text must be a number of at least 1, which is what the test for the end of the
    // string checks. "5" is frame 5, while "5a" and "0" are looked up as labels.
    if (!label.empty() && end && *end == 0 && d >= 1 && d <= 4294967295.0)
        return base + static_cast<uint32_t>(std::ceil(d)) - 1;
    if (n.timeline)
        for (const FrameLabel& l : n.timeline->labels)
            if (l.shown == label) return l.frame + 1;
    // Reached when no label matches. This happens before gotoFrame is entered, so a failed goto
    // leaves both the position and the playing state as they were.
    vm.throwError("ArgumentError", 2109, {label, scenes[scene].name});
}

// The labels of a scene as FrameLabel objects, in frame order, their frames counted in it.
Value frameLabels(Vm& vm, DisplayNode& n, const SceneSpan& scene) {
    ArrayObject* a = vm.newArray();
    Value keep = Value::object(a);
    // The new array is held only by this function until it returns, while the loop creates more
    // objects. Pinning keeps the collector from freeing it. The pins form a stack, so each push
    // needs its pop in reverse order.
    vm.pinned().push_back(keep);
    if (n.timeline) {
        // Sorts a copy, leaving the timeline's own list in file order. The sort is stable, so
        // labels on the same frame keep that order.
        std::vector<FrameLabel> labels = n.timeline->labels;
        std::stable_sort(labels.begin(), labels.end(),
                         [](const FrameLabel& x, const FrameLabel& y) { return x.frame < y.frame; });
        for (const FrameLabel& l : labels) {
            if (l.frame + 1 < scene.first || l.frame + 1 >= scene.first + scene.count) continue;
            // From a frame counted from 0 over the timeline to one counted from 1 in the scene.
            // Label frame 12 in a scene that starts at 11 gives 12 + 2 - 11 = 3. The two arguments
            // are in the order that the FrameLabel constructor reads them.
            Value args[] = {str(vm, l.shown), Value::uinteger(l.frame + 2 - scene.first)};
            a->items.push_back(vm.construct(Value::object(vm.builtin("flash.display.FrameLabel")), args, 2));
        }
    }
    // The items were pushed directly, so the array's separate length must be brought into line
    // before scripts see it.
    a->length = static_cast<uint32_t>(a->items.size());
    vm.pinned().pop_back();
    return keep;
}

Value sceneObject(Vm& vm, DisplayNode& n, const SceneSpan& scene) {
    Value labels = frameLabels(vm, n, scene);
    // The labels array is not yet held by any script object, and both the name's string and the
    // Scene are created while it is needed, so it stays pinned until the Scene is made.
    vm.pinned().push_back(labels);
    Value args[] = {str(vm, scene.name), labels, Value::uinteger(scene.count)};
    Value made = vm.construct(Value::object(vm.builtin("flash.display.Scene")), args, 3);
    vm.pinned().pop_back();
    return made;
}

// Returns a copy, because the list it is picked from lives only in this call.
SceneSpan currentScene(Vm& vm, const DisplayNode& n) {
    std::vector<SceneSpan> scenes = scenesOf(vm, n);
    return scenes[sceneIndex(scenes, std::max(n.frame, 1u))];
}

// Entry check of the timeline methods: a plain Sprite also has a node but is refused here with
// TypeError 1034.
DisplayNode& clip(Vm& vm, Value v) {
    DisplayNode& n = node(vm, v);
    if (n.type != DisplayType::kMovieClip)
        vm.throwError("TypeError", 1034, {vm.describe(v), "flash.display.MovieClip"});
    return n;
}

Value gotoFrame(Vm& vm, Value s, uint32_t frame, bool play) {
    DisplayNode& n = clip(vm, s);
    // Set before moving, because runPendingScripts may run a frame script that calls stop() or
    // play(). Setting it afterwards would undo the script's choice.
    n.playing = play;
    gotoTimelineFrame(vm, self(vm, s), frame);
    runPendingScripts(vm);
    return Value();
}

void installMovieClip(Vm&, Lib& lib, ClassObject* mc) {
    lib.method(mc, "addFrameScript", [](Vm& vm, Value s, Value* a, int argc) {
        DisplayNode& n = clip(vm, s);
        // The arguments are pairs of frame and function; a single one left at the end is ignored.
        // Null removes the frame's script, and a value that is neither null nor a function changes
        // nothing.
        for (int i = 0; i + 1 < argc; i += 2) {
            uint32_t frame = vm.toUint32(a[i]);
            if (a[i + 1].isNullish()) n.frameScripts.erase(frame);
            else if (a[i + 1].isObject() && a[i + 1].o->kind == ObjKind::Function) n.frameScripts[frame] = a[i + 1];
        }
        return Value();
    });
    lib.method(mc, "stop", [](Vm& vm, Value s, Value*, int) {
        clip(vm, s).playing = false;
        return Value();
    });
    lib.method(mc, "play", [](Vm& vm, Value s, Value*, int) {
        clip(vm, s).playing = true;
        return Value();
    });
    lib.method(mc, "gotoAndStop", [](Vm& vm, Value s, Value* a, int argc) {
        // The frame is resolved completely before gotoFrame starts, so an unknown scene or label
        // throws without stopping the clip.
        return gotoFrame(vm, s, frameArg(vm, clip(vm, s), arg(a, argc, 0), arg(a, argc, 1)), false);
    });
    lib.method(mc, "gotoAndPlay", [](Vm& vm, Value s, Value* a, int argc) {
        return gotoFrame(vm, s, frameArg(vm, clip(vm, s), arg(a, argc, 0), arg(a, argc, 1)), true);
    });
    lib.method(mc, "nextFrame",
               [](Vm& vm, Value s, Value*, int) { return gotoFrame(vm, s, clip(vm, s).frame + 1, false); });
    lib.method(mc, "prevFrame", [](Vm& vm, Value s, Value*, int) {
        DisplayNode& n = clip(vm, s);
        // Frame 1 is the lowest target, also for a clip that is still at frame 0. Without the
        // test, the unsigned subtraction from 0 would wrap around.
        return gotoFrame(vm, s, n.frame > 1 ? n.frame - 1 : 1, false);
    });
    lib.method(mc, "nextScene", [](Vm& vm, Value s, Value*, int) {
        DisplayNode& n = clip(vm, s);
        std::vector<SceneSpan> scenes = scenesOf(vm, n);
        size_t i = sceneIndex(scenes, std::max(n.frame, 1u));
        // From the last scene it goes back to the first frame.
        return gotoFrame(vm, s, i + 1 < scenes.size() ? scenes[i + 1].first : 1, true);
    });
    lib.method(mc, "prevScene", [](Vm& vm, Value s, Value*, int) {
        DisplayNode& n = clip(vm, s);
        std::vector<SceneSpan> scenes = scenesOf(vm, n);
        size_t i = sceneIndex(scenes, std::max(n.frame, 1u));
        // In the first scene there is nothing before, so the call has no effect and does not even
        // start the clip playing.
        if (i == 0) return Value();
        return gotoFrame(vm, s, scenes[i - 1].first, true);
    });
    lib.accessor(mc, "currentFrame", [](Vm& vm, Value s, Value*, int) {
        DisplayNode& n = clip(vm, s);
        // Counted within the current scene: timeline frame 13 in a scene that starts at 11 reads
        // as 3. Before the first frame is entered it is 0.
        return Value::uinteger(n.frame == 0 ? 0 : n.frame + 1 - currentScene(vm, n).first);
    });
    lib.accessor(mc, "totalFrames", [](Vm& vm, Value s, Value*, int) {
        DisplayNode& n = clip(vm, s);
        return Value::uinteger(n.timeline ? std::max(n.timeline->frameCount(), 1u) : 1);
    });
    lib.accessor(mc, "framesLoaded", [](Vm& vm, Value s, Value*, int) {
        DisplayNode& n = clip(vm, s);
        // The same count as totalFrames, as the timeline is complete from the start; scripts that
        // wait for frames to load go on at once.
        return Value::uinteger(n.timeline ? std::max(n.timeline->frameCount(), 1u) : 1);
    });
    lib.accessor(mc, "isPlaying", [](Vm& vm, Value s, Value*, int) { return Value::boolean(clip(vm, s).playing); });
    lib.accessor(mc, "currentLabel", [](Vm& vm, Value s, Value*, int) {
        DisplayNode& n = clip(vm, s);
        // Finds the latest label at or before the current frame. Label frames count from 0 and
        // n.frame from 1, so "<" includes the current frame itself. On a tie the label later in
        // the list wins. The list need not be sorted for this.
        const FrameLabel* best = nullptr;
        if (n.timeline)
            for (const FrameLabel& l : n.timeline->labels)
                if (l.frame < n.frame && (!best || l.frame >= best->frame)) best = &l;
        return best ? str(vm, best->shown) : Value::null();
    });
    lib.accessor(mc, "currentFrameLabel", [](Vm& vm, Value s, Value*, int) {
        DisplayNode& n = clip(vm, s);
        // Unlike currentLabel, only a label on exactly this frame counts; between labels the
        // result is null.
        if (n.timeline)
            for (const FrameLabel& l : n.timeline->labels)
                if (l.frame + 1 == n.frame) return str(vm, l.shown);
        return Value::null();
    });
    lib.accessor(mc, "currentLabels", [](Vm& vm, Value s, Value*, int) {
        DisplayNode& n = clip(vm, s);
        return frameLabels(vm, n, currentScene(vm, n));
    });
    lib.accessor(mc, "currentScene", [](Vm& vm, Value s, Value*, int) {
        DisplayNode& n = clip(vm, s);
        return sceneObject(vm, n, currentScene(vm, n));
    });
    lib.accessor(mc, "scenes", [](Vm& vm, Value s, Value*, int) {
        DisplayNode& n = clip(vm, s);
        ArrayObject* a = vm.newArray();
        Value keep = Value::object(a);
        // Pinned for the whole loop, because each sceneObject call creates several objects while
        // nothing else holds the array yet.
        vm.pinned().push_back(keep);
        for (const SceneSpan& scene : scenesOf(vm, n)) a->items.push_back(sceneObject(vm, n, scene));
        a->length = static_cast<uint32_t>(a->items.size());
        vm.pinned().pop_back();
        return keep;
    });
    lib.accessor(mc, "enabled", getFlag<DisplayNode::kEnabled>, setFlag<DisplayNode::kEnabled>);
}

void installStage(Vm& vm, Lib& lib, ClassObject* stage) {
    // Picks one of two natives that capture nothing, as the flag is known at installation. Both
    // sizes read from the world, and the setters given below ignore writes.
    auto size = [](bool width) {
        return width ? NativeFn([](Vm& vm, Value, Value*, int) { return Value::integer(world(vm).stageWidth); })
                     : NativeFn([](Vm& vm, Value, Value*, int) { return Value::integer(world(vm).stageHeight); });
    };
    lib.accessor(stage, "stageWidth", size(true), [](Vm&, Value, Value*, int) { return Value(); });
    lib.accessor(stage, "stageHeight", size(false), [](Vm&, Value, Value*, int) { return Value(); });
    lib.accessor(
        stage, "frameRate", [](Vm& vm, Value, Value*, int) { return Value::number(world(vm).frameRate); },
        [](Vm& vm, Value, Value* a, int argc) {
            double r = number(vm, a, argc, 0, NAN);
            if (std::isnan(r)) return Value();
            // Keeps the rate above zero and bounded, so that code that divides by it or waits for
            // a frame has a usable value. NaN was ignored above, as clamp would let it through.
            world(vm).frameRate = std::clamp(r, 0.01, 1000.0);
            return Value();
        });
    lib.accessor(
        stage, "scaleMode", [](Vm& vm, Value, Value*, int) { return str(vm, world(vm).scaleMode); },
        [](Vm& vm, Value, Value* a, int argc) {
            std::string v = vm.toUtf8(arg(a, argc, 0));
            // Must match exactly, including case; other values leave the mode as it is, without an
            // error.
            for (const char* m : {"exactFit", "noBorder", "noScale", "showAll"})
                if (v == m) world(vm).scaleMode = v;
            return Value();
        });
    lib.accessor(
        stage, "align", [](Vm& vm, Value, Value*, int) { return str(vm, world(vm).align); },
        [](Vm& vm, Value, Value* a, int argc) {
            // The letters it holds, in the order the reference gives them.
            std::string v = vm.toUtf8(arg(a, argc, 0)), out;
            for (char& ch : v) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            // Walking a fixed list gives the same order whatever the input: "rt" becomes "TR".
            // Letters other than these four are dropped.
            for (char ch : {'T', 'B', 'L', 'R'})
                if (v.find(ch) != std::string::npos) out += ch;
            // Opposite edges cannot both hold, so top wins over bottom and left over right: "TBLR"
            // ends as "TL". An empty result is kept and stored.
            if (out.find('T') != std::string::npos && out.find('B') != std::string::npos) out.erase(out.find('B'), 1);
            if (out.find('L') != std::string::npos && out.find('R') != std::string::npos) out.erase(out.find('R'), 1);
            world(vm).align = out;
            return Value();
        });
    lib.accessor(
        stage, "quality", [](Vm& vm, Value, Value*, int) { return str(vm, world(vm).quality); },
        [](Vm& vm, Value, Value* a, int argc) {
            std::string v = vm.toUtf8(arg(a, argc, 0));
            // Compared in capitals, so "high" is accepted and then stored and read back as "HIGH".
            // Unknown names change nothing.
            for (char& ch : v) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            for (const char* q : {"LOW", "MEDIUM", "HIGH", "BEST"})
                if (v == q) world(vm).quality = v;
            return Value();
        });
    // The state always reads as "normal" and writes are ignored; focus below likewise stays null.
    lib.accessor(
        stage, "displayState", [](Vm& vm, Value, Value*, int) { return str(vm, "normal"); },
        [](Vm&, Value, Value*, int) { return Value(); });
    lib.accessor(
        stage, "focus", [](Vm&, Value, Value*, int) { return Value::null(); },
        [](Vm&, Value, Value*, int) { return Value(); });
    lib.method(stage, "invalidate", [](Vm& vm, Value, Value*, int) {
        // Only leaves a mark in the world; nothing is dispatched during the call.
        world(vm).invalidated = true;
        return Value();
    });
    ClassObject* object = vm.builtin("Object");
    ClassObject* scaleMode = lib.defClass("flash.display", "StageScaleMode", object, ObjKind::Plain, true, nullptr);
    lib.constant(scaleMode, "EXACT_FIT", str(vm, "exactFit"));
    lib.constant(scaleMode, "NO_BORDER", str(vm, "noBorder"));
    lib.constant(scaleMode, "NO_SCALE", str(vm, "noScale"));
    lib.constant(scaleMode, "SHOW_ALL", str(vm, "showAll"));
    ClassObject* align = lib.defClass("flash.display", "StageAlign", object, ObjKind::Plain, true, nullptr);
    for (const auto& [k, v] : std::vector<std::pair<const char*, const char*>>{{"TOP", "T"},
                                                                               {"BOTTOM", "B"},
                                                                               {"LEFT", "L"},
                                                                               {"RIGHT", "R"},
                                                                               {"TOP_LEFT", "TL"},
                                                                               {"TOP_RIGHT", "TR"},
                                                                               {"BOTTOM_LEFT", "BL"},
                                                                               {"BOTTOM_RIGHT", "BR"}})
        lib.constant(align, k, str(vm, v));
    ClassObject* quality = lib.defClass("flash.display", "StageQuality", object, ObjKind::Plain, true, nullptr);
    for (const char* q : {"LOW", "MEDIUM", "HIGH", "BEST"}) lib.constant(quality, q, str(vm, std::string(q)));
    ClassObject* blend = lib.defClass("flash.display", "BlendMode", object, ObjKind::Plain, true, nullptr);
    // The constants are derived from the names that blendModeName gives, so they agree with what
    // the blendMode property returns and accepts. An underscore goes before each capital: a name
    // like "hardLight" becomes HARD_LIGHT.
    for (int mode = 1; mode <= 14; ++mode) {
        std::string name = blendModeName(static_cast<uint8_t>(mode)), upper;
        for (char ch : name) {
            if (std::isupper(static_cast<unsigned char>(ch))) upper += '_';
            upper += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        }
        lib.constant(blend, upper.c_str(), str(vm, name));
    }
}

}  // namespace

// Takes over a whole matrix and derives the scale and rotation that scripts read from it. The
// matrix is stored as given and not rebuilt by composeMatrix, so skew, which those three fields
// cannot express, is kept.
void setDisplayMatrix(Vm& vm, Value v, const Matrix& m) {
    DisplayNode& n = node(vm, v);
    n.matrix = m;
    n.scaleX = std::sqrt(m.a * m.a + m.b * m.b);
    n.scaleY = std::sqrt(m.c * m.c + m.d * m.d);
    // Lengths are never negative, so a mirrored matrix would lose its flip. The flip is put on
    // scaleY: a = -1, d = 1 gives scaleX 1, scaleY -1 and rotation 180, from which composeMatrix
    // gets back the same matrix.
    if (m.determinant() < 0) n.scaleY = -n.scaleY;
    n.rotation = std::atan2(m.b, m.a) * 180 / kPi;
    n.transformedByScript = true;
    changed(vm);
}

// Defines each class after the one it extends, because defClass takes the base as a pointer.
// Natives that look classes up by name, such as graphicsOf for Graphics, do so when they are
// called, so their classes may be defined further down.
void installDisplay(Vm& vm) {
    Lib lib{vm};
    ClassObject* object = vm.builtin("Object");
    ClassObject* dispatcher = vm.builtin("flash.events.EventDispatcher");
    ClassObject* display =
        lib.defClass("flash.display", "DisplayObject", dispatcher, ObjKind::Dispatcher, true, nullptr);
    installDisplayObject(vm, lib, display);
    ClassObject* interactive =
        lib.defClass("flash.display", "InteractiveObject", display, ObjKind::Dispatcher, true, nullptr);
    lib.accessor(interactive, "mouseEnabled", getFlag<DisplayNode::kMouseEnabled>, setFlag<DisplayNode::kMouseEnabled>);
    lib.accessor(interactive, "doubleClickEnabled", getFlag<DisplayNode::kDoubleClickEnabled>,
                 setFlag<DisplayNode::kDoubleClickEnabled>);
    lib.accessor(interactive, "tabEnabled", getFlag<DisplayNode::kTabEnabled>, setFlag<DisplayNode::kTabEnabled>);
    ClassObject* containerCls =
        lib.defClass("flash.display", "DisplayObjectContainer", interactive, ObjKind::Dispatcher, true, nullptr);
    installContainer(vm, lib, containerCls);
    // A symbol's first frame is constructed by the Sprite or MovieClip constructor (the
    // super() call of a linked class), so its children exist before the rest of the
    // subclass' constructor runs.
    NativeFn firstFrame = [](Vm& vm, Value s, Value*, int) {
        DisplayNode& n = node(vm, s);
        // Frame 0 means that no frame has been entered yet. The test keeps a clip that is already
        // on its timeline from being started again, and objects made by a script without a symbol
        // have no timeline to enter.
        if (n.timeline && n.frame == 0) enterTimelineFrame(vm, self(vm, s), 1);
        return Value();
    };
    ClassObject* sprite = lib.defClass("flash.display", "Sprite", containerCls, ObjKind::Dispatcher, true, firstFrame);
    lib.accessor(sprite, "graphics", [](Vm& vm, Value s, Value*, int) { return graphicsOf(vm, s); });
    lib.accessor(sprite, "buttonMode", getFlag<DisplayNode::kButtonMode>, setFlag<DisplayNode::kButtonMode>);
    lib.accessor(sprite, "useHandCursor", getFlag<DisplayNode::kUseHandCursor>, setFlag<DisplayNode::kUseHandCursor>);
    for (const char* noop : {"startDrag", "stopDrag"})
        lib.method(sprite, noop, [](Vm&, Value, Value*, int) { return Value(); });
    ClassObject* mc = lib.defClass("flash.display", "MovieClip", sprite, ObjKind::Dispatcher, false, firstFrame);
    installMovieClip(vm, lib, mc);
    ClassObject* shape = lib.defClass("flash.display", "Shape", display, ObjKind::Dispatcher, true, nullptr);
    lib.accessor(shape, "graphics", [](Vm& vm, Value s, Value*, int) { return graphicsOf(vm, s); });
    lib.defClass("flash.display", "MorphShape", display, ObjKind::Dispatcher, true, nullptr);
    lib.defClass("flash.text", "StaticText", display, ObjKind::Dispatcher, true, nullptr);
    // Text fields show their text on the text layout of the AS2 fields.
    ClassObject* field = lib.defClass("flash.text", "TextField", interactive, ObjKind::Dispatcher, true,
                                      [](Vm& vm, Value s, Value*, int) {
                                          DisplayNode& n = node(vm, s);
                                          // A field that already has its text layout keeps it;
                                          // only one without gets the blank default.
                                          if (!n.textField) {
                                              // One 100 by 100 pixel field in a device font.
                                              static const EditTextCharacter* const kBlank = [] {
                                                  // Created once on first use and never freed. All
                                                  // such fields share it as their character, so it
                                                  // must not be changed afterwards; each field's own
                                                  // text is in its TextField.
                                                  auto* c = new EditTextCharacter();
                                                  c->def.bounds = TwipRect{0, 2000, 0, 2000};
                                                  c->def.format.face = "Times New Roman";
                                                  return c;
                                              }();
                                              // Makes contentBounds treat the object as an edit
                                              // text, so a new field measures 100 by 100 pixels
                                              // (2000 twips) even without text.
                                              n.character = kBlank;
                                              n.textField = std::make_shared<TextField>(kBlank->def);
                                          }
                                          return Value();
                                      });
    lib.accessor(
        field, "text",
        [](Vm& vm, Value s, Value*, int) {
            DisplayNode& n = node(vm, s);
            // A node without a text layout reads as an empty string, and setting its text below
            // has no effect beyond the reported change.
            return str(vm, n.textField ? n.textField->text() : std::string());
        },
        [](Vm& vm, Value s, Value* a, int argc) {
            DisplayNode& n = node(vm, s);
            // Null is refused with TypeError 2007, while undefined passes and is converted to
            // text.
            if (arg(a, argc, 0).isNull()) vm.throwError("TypeError", 2007, {"text"});
            if (n.textField) n.textField->setText(vm.toUtf8(arg(a, argc, 0)));
            changed(vm);
            return Value();
        });
    ClassObject* stage = lib.defClass("flash.display", "Stage", containerCls, ObjKind::Dispatcher, true, nullptr);
    installStage(vm, lib, stage);
    installGraphics(vm, lib, object);
    installLoaderInfo(vm, lib, dispatcher);
    // flash.system.System: gc() asks for nothing, as the engine collects at its own safe
    // points; pause and resume do not stop a screensaver.
    ClassObject* system = lib.defClass("flash.system", "System", object, ObjKind::Plain, true, nullptr);
    for (const char* noop : {"gc", "pause", "resume"})
        lib.staticMethod(system, noop, [](Vm&, Value, Value*, int) { return Value(); });
    // FrameLabel and Scene keep their values as properties that scripts read.
    lib.defClass("flash.display", "FrameLabel", dispatcher, ObjKind::Dispatcher, false,
                 [](Vm& vm, Value s, Value* a, int argc) {
                     Object* o = s.o;
                     // The argument order, name and then frame, is the one frameLabels uses when
                     // it builds these objects; change both together.
                     o->props().set(vm.intern("name"), Value::string(vm.toString(arg(a, argc, 0))));
                     o->props().set(vm.intern("frame"), Value::integer(vm.toInt32(arg(a, argc, 1))));
                     return Value();
                 });
    lib.defClass("flash.display", "Scene", object, ObjKind::Plain, false, [](Vm& vm, Value s, Value* a, int argc) {
        // Name, labels and frame count, in the order sceneObject passes them. The labels array is
        // stored as it is, without a copy.
        s.o->props().set(vm.intern("name"), Value::string(vm.toString(arg(a, argc, 0))));
        s.o->props().set(vm.intern("labels"), arg(a, argc, 1));
        s.o->props().set(vm.intern("numFrames"), Value::integer(vm.toInt32(arg(a, argc, 2))));
        return Value();
    });
}

}  // namespace swf::avm2
