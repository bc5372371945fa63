// flash.geom: Point, Rectangle, Matrix, ColorTransform and Transform, and the MovieClip
// property `transform`. Instances are plain objects whose numbers (x, y, width, a, tx,
// redMultiplier ...) scripts read and write directly; the computed ones (Point.length,
// Rectangle.right, ColorTransform.rgb) are accessors of the prototypes. A Transform reads
// and writes its clip's matrix and colour transform; the others stand alone.
#include "swfplayer/avm1/library.h"

#include "swfplayer/stage/stage.h"

#include <cmath>

namespace swf::avm1 {

namespace {

// Reads the property afresh on each call and converts it by the script's number rules, so a field
// holding a string still takes part in the arithmetic.
double num(Vm& vm, const Value& o, const char* name) { return vm.toNumber(vm.get(o, name)); }

// Looked up by name from the global object on each call, so results are built by, and class checks
// made against, whatever flash.geom holds at that moment.
Value geomPackage(Vm& vm) { return vm.get(vm.get(Value::object(vm.global), "flash"), "geom"); }

// new flash.geom.<cls>(args...).
Value make(Vm& vm, const char* cls, Args args) { return vm.construct(vm.get(geomPackage(vm), cls), args); }

// The values go in as constructor arguments, so their order must match the field order in that
// class's constructor: x, y, width, height for Rectangle, for example.
Value makeOf(Vm& vm, const char* cls, std::initializer_list<double> values) {
    Args args;
    for (double v : values) args.push_back(Value::number(v));
    return make(vm, cls, std::move(args));
}

// Sets the named numbers of a new instance from the arguments, with defaults.
void initFields(Vm& vm, const Value& self, Args& a, std::initializer_list<std::pair<const char*, double>> fields) {
    size_t i = 0;
    for (const auto& [name, fallback] : fields) {
        // A missing or undefined argument takes the default; any other value is stored
        // unconverted. new Point("3") therefore keeps the string in x, and num converts it when a
        // method reads it.
        Value v = i < a.size() && !a[i].isUndefined() ? a[i] : Value::number(fallback);
        vm.set(self, name, v);
        ++i;
    }
}

// Gives text such as "(x=1, y=2)". Label and property name are separate because Rectangle prints w
// and h for width and height. The stored values are converted straight to strings, without going
// through num.
std::string describe(Vm& vm, const Value& self, std::initializer_list<std::pair<const char*, const char*>> fields) {
    std::string out = "(";
    for (const auto& [label, name] : fields) {
        // The opening bracket alone makes the size 1, so only the first field goes without a
        // separator.
        if (out.size() > 1) out += ", ";
        out += std::string(label) + "=" + vm.toString(vm.get(self, name));
    }
    return out + ")";
}

// Tests against the class now found in flash.geom. If that name no longer holds an object, the
// answer is false for every value.
bool isInstance(Vm& vm, const Value& v, const char* cls) {
    Value ctor = vm.get(geomPackage(vm), cls);
    return v.isObject() && ctor.isObject() && vm.instanceOf(v, ctor.asObject());
}

// ---------------------------------------------------------------- Point

Value pointCtor(Vm& vm, const Value& self, Args& a) {
    initFields(vm, self, a, {{"x", 0}, {"y", 0}});
    return Value();
}
// Backs the length accessor and is worked out from x and y on each read: (3, 4) gives 5.
Value pointLength(Vm& vm, const Value& self, Args&) {
    return Value::number(std::hypot(num(vm, self, "x"), num(vm, self, "y")));
}
// Leaves both points as they are and returns a new one, as pointSubtract does; pointOffset is the
// variant that changes the point itself.
Value pointAdd(Vm& vm, const Value& self, Args& a) {
    Value p = arg(a, 0);
    return makeOf(vm, "Point", {num(vm, self, "x") + num(vm, p, "x"), num(vm, self, "y") + num(vm, p, "y")});
}
Value pointSubtract(Vm& vm, const Value& self, Args& a) {
    Value p = arg(a, 0);
    return makeOf(vm, "Point", {num(vm, self, "x") - num(vm, p, "x"), num(vm, self, "y") - num(vm, p, "y")});
}
Value pointClone(Vm& vm, const Value& self, Args&) {
    return makeOf(vm, "Point", {num(vm, self, "x"), num(vm, self, "y")});
}
Value pointEquals(Vm& vm, const Value& self, Args& a) {
    Value p = arg(a, 0);
    // A plain object with the same x and y is not equal; only instances of the class are compared.
    // A NaN coordinate makes the result false too, even for a point compared with itself.
    if (!isInstance(vm, p, "Point")) return Value::boolean(false);
    return Value::boolean(num(vm, self, "x") == num(vm, p, "x") && num(vm, self, "y") == num(vm, p, "y"));
}
// normalize(length): the same direction at that length; a zero point stays.
Value pointNormalize(Vm& vm, const Value& self, Args& a) {
    double x = num(vm, self, "x"), y = num(vm, self, "y"), len = std::hypot(x, y);
    // Without this return the division below would be by zero and would turn both coordinates into
    // NaN.
    if (len == 0) return Value();
    // For (3, 4) and a wanted length of 10, len is 5 and scale 2, giving (6, 8). A negative length
    // turns the point to the opposite direction.
    double scale = vm.toNumber(arg(a, 0)) / len;
    vm.set(self, "x", Value::number(x * scale));
    vm.set(self, "y", Value::number(y * scale));
    return Value();
}
Value pointOffset(Vm& vm, const Value& self, Args& a) {
    vm.set(self, "x", Value::number(num(vm, self, "x") + vm.toNumber(arg(a, 0))));
    vm.set(self, "y", Value::number(num(vm, self, "y") + vm.toNumber(arg(a, 1))));
    return Value();
}
Value pointToString(Vm& vm, const Value& self, Args&) {
    return Value::string(describe(vm, self, {{"x", "x"}, {"y", "y"}}));
}
// Installed on the constructor rather than the prototype, like interpolate and polar, so both
// points come as arguments and self is ignored.
Value pointDistance(Vm& vm, const Value&, Args& a) {
    Value p = arg(a, 0), q = arg(a, 1);
    return Value::number(std::hypot(num(vm, p, "x") - num(vm, q, "x"), num(vm, p, "y") - num(vm, q, "y")));
}
// interpolate(p1, p2, f): f = 1 gives p1, f = 0 gives p2.
Value pointInterpolate(Vm& vm, const Value&, Args& a) {
    Value p = arg(a, 0), q = arg(a, 1);
    double f = vm.toNumber(arg(a, 2));
    double qx = num(vm, q, "x"), qy = num(vm, q, "y");
    // Starts at q and goes the fraction f of the way to p: with p.x = 10, q.x = 0 and f = 0.25, x
    // is 2.5. f is not clamped, so values outside 0 to 1 land beyond the two points.
    return makeOf(vm, "Point", {qx + f * (num(vm, p, "x") - qx), qy + f * (num(vm, p, "y") - qy)});
}
// The angle is in radians, as std::cos and std::sin take it.
Value pointPolar(Vm& vm, const Value&, Args& a) {
    double len = vm.toNumber(arg(a, 0)), angle = vm.toNumber(arg(a, 1));
    return makeOf(vm, "Point", {len * std::cos(angle), len * std::sin(angle)});
}

// ---------------------------------------------------------------- Rectangle

struct Box {
    // A snapshot of a Rectangle object's four numbers. The right and bottom edges are derived,
    // never stored, and w and h may be negative.
    double x, y, w, h;
    double right() const { return x + w; }
    double bottom() const { return y + h; }
    // Written as a negated test so that a NaN width or height also counts as empty; w <= 0 || h <=
    // 0 would let NaN through.
    bool empty() const { return !(w > 0 && h > 0); }
};

// Copies the numbers out, so a method can write the object afterwards and still work from the old
// edges.
Box boxOf(Vm& vm, const Value& r) {
    return {num(vm, r, "x"), num(vm, r, "y"), num(vm, r, "width"), num(vm, r, "height")};
}
// Writes all four properties, replacing any strings a script had stored there with numbers.
void setBox(Vm& vm, const Value& r, const Box& b) {
    vm.set(r, "x", Value::number(b.x));
    vm.set(r, "y", Value::number(b.y));
    vm.set(r, "width", Value::number(b.w));
    vm.set(r, "height", Value::number(b.h));
}
Value makeBox(Vm& vm, const Box& b) { return makeOf(vm, "Rectangle", {b.x, b.y, b.w, b.h}); }

Value rectCtor(Vm& vm, const Value& self, Args& a) {
    initFields(vm, self, a, {{"x", 0}, {"y", 0}, {"width", 0}, {"height", 0}});
    return Value();
}
Value rectLeft(Vm& vm, const Value& self, Args&) { return Value::number(boxOf(vm, self).x); }
Value rectTop(Vm& vm, const Value& self, Args&) { return Value::number(boxOf(vm, self).y); }
Value rectRight(Vm& vm, const Value& self, Args&) { return Value::number(boxOf(vm, self).right()); }
Value rectBottom(Vm& vm, const Value& self, Args&) { return Value::number(boxOf(vm, self).bottom()); }
// Moving the left or top edge keeps the opposite edge where it is.
Value rectSetLeft(Vm& vm, const Value& self, Args& a) {
    Box b = boxOf(vm, self);
    double left = vm.toNumber(arg(a, 0));
    // With x = 10 and width = 20 the right edge is 30; setting left to 15 gives width 15. A left
    // beyond the right edge gives a negative width, which isEmpty reports as empty.
    setBox(vm, self, {left, b.y, b.right() - left, b.h});
    return Value();
}
Value rectSetTop(Vm& vm, const Value& self, Args& a) {
    Box b = boxOf(vm, self);
    double top = vm.toNumber(arg(a, 0));
    setBox(vm, self, {b.x, top, b.w, b.bottom() - top});
    return Value();
}
// Here x stays and only the width changes, so setting right resizes the rectangle and does not
// move it.
Value rectSetRight(Vm& vm, const Value& self, Args& a) {
    vm.set(self, "width", Value::number(vm.toNumber(arg(a, 0)) - num(vm, self, "x")));
    return Value();
}
Value rectSetBottom(Vm& vm, const Value& self, Args& a) {
    vm.set(self, "height", Value::number(vm.toNumber(arg(a, 0)) - num(vm, self, "y")));
    return Value();
}
// The Point is a fresh copy: changing its x does nothing to the rectangle until the point is
// assigned back to size.
Value rectSize(Vm& vm, const Value& self, Args&) {
    Box b = boxOf(vm, self);
    return makeOf(vm, "Point", {b.w, b.h});
}
Value rectSetSize(Vm& vm, const Value& self, Args& a) {
    vm.set(self, "width", Value::number(num(vm, arg(a, 0), "x")));
    vm.set(self, "height", Value::number(num(vm, arg(a, 0), "y")));
    return Value();
}
Value rectTopLeft(Vm& vm, const Value& self, Args&) {
    Box b = boxOf(vm, self);
    return makeOf(vm, "Point", {b.x, b.y});
}
Value rectSetTopLeft(Vm& vm, const Value& self, Args& a) {
    Box b = boxOf(vm, self);
    double x = num(vm, arg(a, 0), "x"), y = num(vm, arg(a, 0), "y");
    // Moves two edges at once: width and height are recomputed from the old right and bottom, so
    // the bottom right corner stays in place.
    setBox(vm, self, {x, y, b.right() - x, b.bottom() - y});
    return Value();
}
Value rectBottomRight(Vm& vm, const Value& self, Args&) {
    Box b = boxOf(vm, self);
    return makeOf(vm, "Point", {b.right(), b.bottom()});
}
Value rectSetBottomRight(Vm& vm, const Value& self, Args& a) {
    Box b = boxOf(vm, self);
    // The counterpart of rectSetTopLeft: the top left corner stays and only the size follows the
    // given point.
    setBox(vm, self, {b.x, b.y, num(vm, arg(a, 0), "x") - b.x, num(vm, arg(a, 0), "y") - b.y});
    return Value();
}
Value rectClone(Vm& vm, const Value& self, Args&) { return makeBox(vm, boxOf(vm, self)); }
// The left and top edges belong to the box, the right and bottom do not: x = 0 with width 10
// contains 0 but not 10. Boxes side by side thus never both claim a point, and an empty box
// contains none.
bool containsPoint(const Box& b, double x, double y) { return x >= b.x && x < b.right() && y >= b.y && y < b.bottom(); }
Value rectContains(Vm& vm, const Value& self, Args& a) {
    return Value::boolean(containsPoint(boxOf(vm, self), vm.toNumber(arg(a, 0)), vm.toNumber(arg(a, 1))));
}
Value rectContainsPoint(Vm& vm, const Value& self, Args& a) {
    return Value::boolean(containsPoint(boxOf(vm, self), num(vm, arg(a, 0), "x"), num(vm, arg(a, 0), "y")));
}
Value rectContainsRectangle(Vm& vm, const Value& self, Args& a) {
    Box b = boxOf(vm, self), r = boxOf(vm, arg(a, 0));
    // All edges are inclusive here, unlike in containsPoint, so a rectangle contains itself. An
    // empty argument gets no special treatment: one of zero size lying on the bottom right corner
    // counts as contained.
    return Value::boolean(r.x >= b.x && r.y >= b.y && r.right() <= b.right() && r.bottom() <= b.bottom());
}
Value rectEquals(Vm& vm, const Value& self, Args& a) {
    // As with Point, an object that merely has the same four properties is not equal.
    if (!isInstance(vm, arg(a, 0), "Rectangle")) return Value::boolean(false);
    Box b = boxOf(vm, self), r = boxOf(vm, arg(a, 0));
    return Value::boolean(b.x == r.x && b.y == r.y && b.w == r.w && b.h == r.h);
}
void inflateBy(Vm& vm, const Value& self, double dx, double dy) {
    Box b = boxOf(vm, self);
    // The position moves out by dx while the width grows by twice that, which keeps the centre: x
    // = 10, width = 20 and dx = 5 give x = 5, width = 30. Negative amounts shrink the box and may
    // take the size below zero.
    setBox(vm, self, {b.x - dx, b.y - dy, b.w + 2 * dx, b.h + 2 * dy});
}
Value rectInflate(Vm& vm, const Value& self, Args& a) {
    inflateBy(vm, self, vm.toNumber(arg(a, 0)), vm.toNumber(arg(a, 1)));
    return Value();
}
Value rectInflatePoint(Vm& vm, const Value& self, Args& a) {
    inflateBy(vm, self, num(vm, arg(a, 0), "x"), num(vm, arg(a, 0), "y"));
    return Value();
}
// The overlap; an empty rectangle at the origin when there is none.
Box overlap(const Box& b, const Box& r) {
    double x0 = std::max(b.x, r.x), y0 = std::max(b.y, r.y);
    double x1 = std::min(b.right(), r.right()), y1 = std::min(b.bottom(), r.bottom());
    // Boxes that only touch do not overlap: one ending at 10 and one starting at 10 give x0 = x1 =
    // 10. The empty tests come first because a box with negative size has its edges swapped.
    if (b.empty() || r.empty() || x1 <= x0 || y1 <= y0) return {0, 0, 0, 0};
    return {x0, y0, x1 - x0, y1 - y0};
}
Value rectIntersection(Vm& vm, const Value& self, Args& a) {
    return makeBox(vm, overlap(boxOf(vm, self), boxOf(vm, arg(a, 0))));
}
Value rectIntersects(Vm& vm, const Value& self, Args& a) {
    // Relies on overlap returning a zero-sized box when there is nothing in common, so both
    // methods agree on touching edges.
    return Value::boolean(!overlap(boxOf(vm, self), boxOf(vm, arg(a, 0))).empty());
}
Value rectIsEmpty(Vm& vm, const Value& self, Args&) { return Value::boolean(boxOf(vm, self).empty()); }
// Writes only the position; width and height stay exactly as the script stored them.
void offsetBy(Vm& vm, const Value& self, double dx, double dy) {
    Box b = boxOf(vm, self);
    vm.set(self, "x", Value::number(b.x + dx));
    vm.set(self, "y", Value::number(b.y + dy));
}
Value rectOffset(Vm& vm, const Value& self, Args& a) {
    offsetBy(vm, self, vm.toNumber(arg(a, 0)), vm.toNumber(arg(a, 1)));
    return Value();
}
Value rectOffsetPoint(Vm& vm, const Value& self, Args& a) {
    offsetBy(vm, self, num(vm, arg(a, 0), "x"), num(vm, arg(a, 0), "y"));
    return Value();
}
Value rectSetEmpty(Vm& vm, const Value& self, Args&) {
    setBox(vm, self, {0, 0, 0, 0});
    return Value();
}
Value rectUnion(Vm& vm, const Value& self, Args& a) {
    Box b = boxOf(vm, self), r = boxOf(vm, arg(a, 0));
    // An empty box is left out, otherwise one at the origin would stretch the result to (0, 0).
    // When both are empty the result is a copy of the argument.
    if (b.empty()) return makeBox(vm, r);
    if (r.empty()) return makeBox(vm, b);
    // The smallest box around both, including any gap: (0, 0, 10, 10) and (20, 0, 5, 5) give (0,
    // 0, 25, 10).
    double x0 = std::min(b.x, r.x), y0 = std::min(b.y, r.y);
    return makeBox(vm, {x0, y0, std::max(b.right(), r.right()) - x0, std::max(b.bottom(), r.bottom()) - y0});
}
Value rectToString(Vm& vm, const Value& self, Args&) {
    return Value::string(describe(vm, self, {{"x", "x"}, {"y", "y"}, {"w", "width"}, {"h", "height"}}));
}

// ---------------------------------------------------------------- Matrix

// Matrix objects hold pixels in tx and ty; swf::Matrix twips.
Matrix matrixOf(Vm& vm, const Value& m) {
    // Only the translation has a unit, 20 twips to the pixel; a to d are plain factors. setMatrix
    // and makeMatrix divide by 20 again, so matrices must pass through these helpers in both
    // directions.
    return {num(vm, m, "a"), num(vm, m, "b"),       num(vm, m, "c"),
            num(vm, m, "d"), num(vm, m, "tx") * 20, num(vm, m, "ty") * 20};
}
void setMatrix(Vm& vm, const Value& self, const Matrix& m) {
    const std::pair<const char*, double> fields[] = {{"a", m.a}, {"b", m.b},        {"c", m.c},
                                                     {"d", m.d}, {"tx", m.tx / 20}, {"ty", m.ty / 20}};
    for (const auto& [name, v] : fields) vm.set(self, name, Value::number(v));
}
Value makeMatrix(Vm& vm, const Matrix& m) { return makeOf(vm, "Matrix", {m.a, m.b, m.c, m.d, m.tx / 20, m.ty / 20}); }

Value matrixCtor(Vm& vm, const Value& self, Args& a) {
    // The defaults make new Matrix() the identity.
    initFields(vm, self, a, {{"a", 1}, {"b", 0}, {"c", 0}, {"d", 1}, {"tx", 0}, {"ty", 0}});
    return Value();
}
Value matrixClone(Vm& vm, const Value& self, Args&) { return makeMatrix(vm, matrixOf(vm, self)); }
// concat(m): this matrix, then m.
Value matrixConcat(Vm& vm, const Value& self, Args& a) {
    // In a product the right operand is applied first, hence the argument on the left. Swapping
    // them would change the result: scaling by 2 and then moving by 5 differs from moving first.
    setMatrix(vm, self, matrixOf(vm, arg(a, 0)) * matrixOf(vm, self));
    return Value();
}
// Scaled by (sx, sy), then rotated by r radians, then moved by (tx, ty) pixels.
Matrix box(double sx, double sy, double r, double tx, double ty) {
    // tx and ty arrive in pixels and are turned into twips here, so callers pass script values
    // unconverted.
    return {sx * std::cos(r), sx * std::sin(r), -sy * std::sin(r), sy * std::cos(r), tx * 20, ty * 20};
}
// Uses the same rule for missing arguments as initFields, but converts to a number at once because
// the value goes straight into arithmetic.
double numberOr(Vm& vm, Args& a, size_t i, double fallback) {
    return i < a.size() && !a[i].isUndefined() ? vm.toNumber(a[i]) : fallback;
}
Value matrixCreateBox(Vm& vm, const Value& self, Args& a) {
    setMatrix(vm, self,
              box(vm.toNumber(arg(a, 0)), vm.toNumber(arg(a, 1)), numberOr(vm, a, 2, 0), numberOr(vm, a, 3, 0),
                  numberOr(vm, a, 4, 0)));
    return Value();
}
// The gradient square (1638.4 pixels wide) fitted to a w × h box at (tx, ty).
Value matrixCreateGradientBox(Vm& vm, const Value& self, Args& a) {
    double w = vm.toNumber(arg(a, 0)), h = vm.toNumber(arg(a, 1));
    // The square is centred on the origin, so half the box size is added to bring its corner to
    // (tx, ty). For w = 819.2 and tx = 0 the scale is 0.5 and the shift 409.6, so it covers 0 to
    // 819.2.
    setMatrix(vm, self,
              box(w / 1638.4, h / 1638.4, numberOr(vm, a, 2, 0), numberOr(vm, a, 3, 0) + w / 2,
                  numberOr(vm, a, 4, 0) + h / 2));
    return Value();
}
Value matrixTransformPoint(Vm& vm, const Value& self, Args& a) {
    // The point is converted to twips to match the translation in the matrix, and the result back
    // to pixels.
    Point p = matrixOf(vm, self).apply(Point{num(vm, arg(a, 0), "x") * 20, num(vm, arg(a, 0), "y") * 20});
    return makeOf(vm, "Point", {p.x / 20, p.y / 20});
}
Value matrixDeltaTransformPoint(Vm& vm, const Value& self, Args& a) {
    Matrix m = matrixOf(vm, self);
    double x = num(vm, arg(a, 0), "x"), y = num(vm, arg(a, 0), "y");
    // Leaves out tx and ty, so this suits distances and directions rather than positions. With no
    // translation involved, pixels need no conversion.
    return makeOf(vm, "Point", {m.a * x + m.c * y, m.b * x + m.d * y});
}
Value matrixIdentity(Vm& vm, const Value& self, Args&) {
    setMatrix(vm, self, Matrix());
    return Value();
}
// A matrix that cannot be inverted becomes the identity.
Value matrixInvert(Vm& vm, const Value& self, Args&) {
    Matrix inverse;
    // Resets the matrix explicitly, so the result does not depend on what a failed invert left in
    // it.
    if (!matrixOf(vm, self).invert(inverse)) inverse = Matrix();
    setMatrix(vm, self, inverse);
    return Value();
}
Value matrixRotate(Vm& vm, const Value& self, Args& a) {
    double r = vm.toNumber(arg(a, 0));
    Matrix rotation{std::cos(r), std::sin(r), -std::sin(r), std::cos(r), 0, 0};
    // The rotation stands on the left and so comes after the present matrix, turning its
    // translation too: tx = 10, ty = 0 rotated by a quarter turn becomes about tx = 0, ty = 10.
    setMatrix(vm, self, rotation * matrixOf(vm, self));
    return Value();
}
Value matrixScale(Vm& vm, const Value& self, Args& a) {
    // Applied after the present matrix, so the translation is scaled as well: tx = 10 scaled by 2
    // becomes 20.
    setMatrix(vm, self, Matrix::scale(vm.toNumber(arg(a, 0)), vm.toNumber(arg(a, 1))) * matrixOf(vm, self));
    return Value();
}
Value matrixTranslate(Vm& vm, const Value& self, Args& a) {
    Matrix m = matrixOf(vm, self);
    // Adding to the translation moves the result after any scaling or rotation; the distance
    // itself is not scaled by a to d.
    m.tx += vm.toNumber(arg(a, 0)) * 20;
    m.ty += vm.toNumber(arg(a, 1)) * 20;
    setMatrix(vm, self, m);
    return Value();
}
Value matrixToString(Vm& vm, const Value& self, Args&) {
    return Value::string(
        describe(vm, self, {{"a", "a"}, {"b", "b"}, {"c", "c"}, {"d", "d"}, {"tx", "tx"}, {"ty", "ty"}}));
}

// ---------------------------------------------------------------- ColorTransform

const char* const kColorFields[8] = {"redMultiplier", "greenMultiplier", "blueMultiplier", "alphaMultiplier",
                                     "redOffset",     "greenOffset",     "blueOffset",     "alphaOffset"};

// Index i of kColorFields is a channel's multiplier and 4 + i its offset, in the order red, green,
// blue, alpha. The values are narrowed to float, so a multiplier of 0.1 comes back from setColor
// as roughly 0.1, not the same double.
ColorTransform colorOf(Vm& vm, const Value& o) {
    ColorTransform c;
    for (int i = 0; i < 4; ++i) {
        c.mult[i] = static_cast<float>(num(vm, o, kColorFields[i]));
        c.add[i] = static_cast<float>(num(vm, o, kColorFields[4 + i]));
    }
    return c;
}
void setColor(Vm& vm, const Value& self, const ColorTransform& c) {
    for (int i = 0; i < 4; ++i) {
        vm.set(self, kColorFields[i], Value::number(c.mult[i]));
        vm.set(self, kColorFields[4 + i], Value::number(c.add[i]));
    }
}
// The order must stay that of kColorFields, which colorCtor uses for its arguments.
Value makeColor(Vm& vm, const ColorTransform& c) {
    return makeOf(vm, "ColorTransform",
                  {c.mult[0], c.mult[1], c.mult[2], c.mult[3], c.add[0], c.add[1], c.add[2], c.add[3]});
}

Value colorCtor(Vm& vm, const Value& self, Args& a) {
    // Multipliers of 1 and offsets of 0 leave colours unchanged.
    initFields(vm, self, a,
               {{kColorFields[0], 1},
                {kColorFields[1], 1},
                {kColorFields[2], 1},
                {kColorFields[3], 1},
                {kColorFields[4], 0},
                {kColorFields[5], 0},
                {kColorFields[6], 0},
                {kColorFields[7], 0}});
    return Value();
}
Value colorRgb(Vm& vm, const Value& self, Args&) {
    uint32_t rgb = 0;
    // Packs the three offsets with red in the highest byte; multipliers and alpha play no part.
    // Each offset is cut to its low byte, not clamped: 256 reads as 0 and -1 as 255.
    for (int i = 0; i < 3; ++i) rgb = rgb << 8 | (toUint32(num(vm, self, kColorFields[4 + i])) & 0xFF);
    return Value::number(rgb);
}
// Setting rgb makes the colour replace the content: offsets to it, multipliers to 0.
Value colorSetRgb(Vm& vm, const Value& self, Args& a) {
    uint32_t rgb = toUint32(vm.toNumber(arg(a, 0)));
    for (int i = 0; i < 3; ++i) {
        vm.set(self, kColorFields[i], Value::number(0));
        // The shift runs 16, 8, 0: 0xFF8000 gives offsets 255, 128 and 0. The loop stops before
        // alpha, so the transparency settings survive.
        vm.set(self, kColorFields[4 + i], Value::number(rgb >> (16 - 8 * i) & 0xFF));
    }
    return Value();
}
// concat(second): second is applied to the colours first, then this one.
Value colorConcat(Vm& vm, const Value& self, Args& a) {
    // Both operands are copied before anything is written, so a transform may be concatenated with
    // itself.
    ColorTransform first = colorOf(vm, self), second = colorOf(vm, arg(a, 0)), out;
    for (int i = 0; i < 4; ++i) {
        out.mult[i] = first.mult[i] * second.mult[i];
        // Comes from first.mult * (second.mult * c + second.add) + first.add. With multipliers 0.5
        // and 0.5 and offsets 10 and 20, the result is multiplier 0.25 and offset 10 + 0.5 * 20 =
        // 20.
        out.add[i] = first.add[i] + first.mult[i] * second.add[i];
    }
    setColor(vm, self, out);
    return Value();
}
Value colorToString(Vm& vm, const Value& self, Args&) {
    return Value::string(describe(vm, self,
                                  {{kColorFields[0], kColorFields[0]},
                                   {kColorFields[1], kColorFields[1]},
                                   {kColorFields[2], kColorFields[2]},
                                   {kColorFields[3], kColorFields[3]},
                                   {kColorFields[4], kColorFields[4]},
                                   {kColorFields[5], kColorFields[5]},
                                   {kColorFields[6], kColorFields[6]},
                                   {kColorFields[7], kColorFields[7]}}));
}

// ---------------------------------------------------------------- Transform

// The clip a Transform object stands for (kept in `primitive`), while it is on the stage.
std::shared_ptr<Timeline> transformTarget(Vm& vm, const Value& self) {
    // The clip is looked up anew on each use, so a Transform kept by a script after its clip is
    // gone yields null here. The getters then answer undefined and the setters do nothing.
    if (!self.isObject()) return nullptr;
    auto t = vm.clipOf(self.asObject()->primitive);
    return t && t->placed && !t->removed ? t : nullptr;
}

Value transformCtor(Vm& vm, const Value& self, Args& a) {
    // Called without new, self may be some other object, which must not be given a clip. With an
    // argument that is no clip the object is still created, but stands for nothing.
    if (vm.constructing() && vm.clipOf(arg(a, 0))) self.asObject()->primitive = a[0];
    return Value();
}
Value transformMatrix(Vm& vm, const Value& self, Args&) {
    auto t = transformTarget(vm, self);
    // The script gets a copy: changing its tx has no effect on the clip until the matrix is
    // assigned back.
    return t ? makeMatrix(vm, t->placed->matrix) : Value();
}
Value transformSetMatrix(Vm& vm, const Value& self, Args& a) {
    auto t = transformTarget(vm, self);
    if (!t || !isInstance(vm, arg(a, 0), "Matrix")) return Value();
    Matrix m = matrixOf(vm, a[0]);
    // A single NaN or infinite number refuses the whole matrix, so the clip keeps its old one
    // rather than taking part of the new.
    for (double v : {m.a, m.b, m.c, m.d, m.tx, m.ty})
        if (!std::isfinite(v)) return Value();
    t->placed->matrix = m;
    t->placed->scripted = true;
    vm.stage().markChanged();
    return Value();
}
Value transformColor(Vm& vm, const Value& self, Args&) {
    auto t = transformTarget(vm, self);
    return t ? makeColor(vm, t->placed->cxform) : Value();
}
Value transformSetColor(Vm& vm, const Value& self, Args& a) {
    auto t = transformTarget(vm, self);
    if (!t || !isInstance(vm, arg(a, 0), "ColorTransform")) return Value();
    ColorTransform c = colorOf(vm, a[0]);
    // Checks the floats that would be stored, after narrowing, and again refuses all eight numbers
    // if one is not finite.
    for (int i = 0; i < 4; ++i)
        if (!std::isfinite(c.mult[i]) || !std::isfinite(c.add[i])) return Value();
    t->placed->cxform = c;
    t->placed->scripted = true;
    vm.stage().markChanged();
    return Value();
}
Value transformConcatenatedMatrix(Vm& vm, const Value& self, Args&) {
    auto t = transformTarget(vm, self);
    if (!t) return Value();
    Matrix m;
    // Climbs from the clip to its ancestors. Each parent goes on the left because it applies after
    // the child: a clip at 10 pixels inside a parent scaled by 2 ends up at 20. The climb ends at
    // the first ancestor without a placement.
    for (auto at = t; at && at->placed; at = at->parent.lock()) m = at->placed->matrix * m;
    return makeMatrix(vm, m);
}
Value transformConcatenatedColor(Vm& vm, const Value& self, Args&) {
    auto t = transformTarget(vm, self);
    if (!t) return Value();
    ColorTransform c;
    // The same climb as for the matrix, gathering the colour transforms of the clip and its
    // ancestors.
    for (auto at = t; at && at->placed; at = at->parent.lock()) c = at->placed->cxform.then(c);
    return makeColor(vm, c);
}
// The clip's box on the stage, in whole pixels.
Value transformPixelBounds(Vm& vm, const Value& self, Args&) {
    auto t = transformTarget(vm, self);
    if (!t) return Value();
    Args root{Value::object(vm.clipObject(vm.stage().rootTimeline()))};
    // Passing the root clip asks getBounds for the box in the root's coordinates instead of the
    // clip's own.
    Value b = vm.callMethod(Value::object(vm.clipObject(t)), "getBounds", root);
    // Rounds outwards so that partly covered pixels are included: 10.3 to 20.2 becomes 10 to 21, a
    // width of 11.
    double x0 = std::floor(num(vm, b, "xMin")), y0 = std::floor(num(vm, b, "yMin"));
    double x1 = std::ceil(num(vm, b, "xMax")), y1 = std::ceil(num(vm, b, "yMax"));
    // The negated comparison catches NaN as well as reversed bounds. These, and a box starting
    // beyond 6e6, give an empty rectangle at the origin.
    if (!(x1 >= x0 && y1 >= y0) || x0 > 6e6) return makeBox(vm, {0, 0, 0, 0});
    return makeBox(vm, {x0, y0, x1 - x0, y1 - y0});
}

// MovieClip.transform: a new Transform of the clip; assigning one copies its matrix and
// colour transform onto the clip.
Value clipTransform(Vm& vm, const Value& self, Args&) {
    if (!vm.clipOf(self)) return Value();
    // Every read makes a new object, so two reads of the property are not the same object, though
    // both act on the same clip.
    return make(vm, "Transform", {self});
}
Value clipSetTransform(Vm& vm, const Value& self, Args& a) {
    auto source = transformTarget(vm, arg(a, 0));
    Value target = make(vm, "Transform", {self});
    // Source and target must both be on the stage before anything is written. Wrapping the clip in
    // its own Transform lets the two setters below do the checks and the writing.
    if (!source || !transformTarget(vm, target)) return Value();
    Args none;
    // Both values are read before either is written. They are real Matrix and ColorTransform
    // instances, which the setters insist on.
    Args m{transformMatrix(vm, a[0], none)}, c{transformColor(vm, a[0], none)};
    transformSetMatrix(vm, target, m);
    transformSetColor(vm, target, c);
    return Value();
}

struct Method {
    const char* name;
    Native fn;
};

// What defineClass hands back: static functions go on ctor, accessors on proto.
struct Class {
    Object* ctor;
    Object* proto;
};

// Creates the prototype first, ties the constructor to it and enters the class in the package.
// Accessors and statics are not covered; the caller adds them through the returned objects.
Class defineClass(Vm& vm, Object* package, const char* name, Native ctor, std::initializer_list<Method> methods) {
    Object* proto = vm.newObject();
    Object* cls = vm.newFunction(ctor, proto);
    vm.define(package, name, Value::object(cls), kDontEnum | kOnlySwf8);
    for (const Method& m : methods) vm.defineFn(proto, m.name, m.fn);
    return {cls, proto};
}

}  // namespace

// Needs vm.clipProto to exist already, since the transform property is added to it at the end.
void installGeomClasses(Vm& vm) {
    Value flash = packageOf(vm, vm.global, "flash");
    Object* geom = packageOf(vm, flash.asObject(), "geom").asObject();

    Class point = defineClass(vm, geom, "Point", pointCtor,
                              {{"add", pointAdd},
                               {"subtract", pointSubtract},
                               {"clone", pointClone},
                               {"equals", pointEquals},
                               {"normalize", pointNormalize},
                               {"offset", pointOffset},
                               {"toString", pointToString}});
    // No setter is given, as length is derived from x and y; normalize is the way to change it.
    defineAccessor(vm, point.proto, "length", pointLength, nullptr, kDontEnum);
    vm.defineFn(point.ctor, "distance", pointDistance);
    vm.defineFn(point.ctor, "interpolate", pointInterpolate);
    vm.defineFn(point.ctor, "polar", pointPolar);

    Object* rect = defineClass(vm, geom, "Rectangle", rectCtor,
                               {{"clone", rectClone},
                                {"contains", rectContains},
                                {"containsPoint", rectContainsPoint},
                                {"containsRectangle", rectContainsRectangle},
                                {"equals", rectEquals},
                                {"inflate", rectInflate},
                                {"inflatePoint", rectInflatePoint},
                                {"intersection", rectIntersection},
                                {"intersects", rectIntersects},
                                {"isEmpty", rectIsEmpty},
                                {"offset", rectOffset},
                                {"offsetPoint", rectOffsetPoint},
                                {"setEmpty", rectSetEmpty},
                                {"union", rectUnion},
                                {"toString", rectToString}})
                       .proto;
    const struct {
        const char* name;
        Native get, set;
    } rectAccessors[] = {{"left", rectLeft, rectSetLeft},
                         {"top", rectTop, rectSetTop},
                         {"right", rectRight, rectSetRight},
                         {"bottom", rectBottom, rectSetBottom},
                         {"size", rectSize, rectSetSize},
                         {"topLeft", rectTopLeft, rectSetTopLeft},
                         {"bottomRight", rectBottomRight, rectSetBottomRight}};
    // These properties hold nothing themselves: each read or write goes through x, y, width and
    // height, so the edges cannot disagree with them.
    for (const auto& r : rectAccessors) defineAccessor(vm, rect, r.name, r.get, r.set, kDontEnum);

    defineClass(vm, geom, "Matrix", matrixCtor,
                {{"clone", matrixClone},
                 {"concat", matrixConcat},
                 {"createBox", matrixCreateBox},
                 {"createGradientBox", matrixCreateGradientBox},
                 {"transformPoint", matrixTransformPoint},
                 {"deltaTransformPoint", matrixDeltaTransformPoint},
                 {"identity", matrixIdentity},
                 {"invert", matrixInvert},
                 {"rotate", matrixRotate},
                 {"scale", matrixScale},
                 {"translate", matrixTranslate},
                 {"toString", matrixToString}});

    Object* color =
        defineClass(vm, geom, "ColorTransform", colorCtor, {{"concat", colorConcat}, {"toString", colorToString}})
            .proto;
    defineAccessor(vm, color, "rgb", colorRgb, colorSetRgb, kDontEnum);

    // Has no methods, only accessors; those listed with nullptr below are computed from the clip's
    // ancestors or bounds and have no setter.
    Object* transform = defineClass(vm, geom, "Transform", transformCtor, {}).proto;
    const struct {
        const char* name;
        Native get, set;
    } transformAccessors[] = {{"matrix", transformMatrix, transformSetMatrix},
                              {"colorTransform", transformColor, transformSetColor},
                              {"concatenatedMatrix", transformConcatenatedMatrix, nullptr},
                              {"concatenatedColorTransform", transformConcatenatedColor, nullptr},
                              {"pixelBounds", transformPixelBounds, nullptr}};
    for (const auto& t : transformAccessors) defineAccessor(vm, transform, t.name, t.get, t.set, kDontEnum);

    // Placed on the shared clip prototype, so clipTransform and clipSetTransform receive the clip
    // itself as self.
    defineAccessor(vm, vm.clipProto, "transform", clipTransform, clipSetTransform);
}

}  // namespace swf::avm1
