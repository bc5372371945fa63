// flash.geom: Point, Rectangle, Matrix and ColorTransform as classes with public variables,
// as the reference declares them, the methods scripts call on them, and Transform.
#include "swfplayer/avm2/display.h"
#include "swfplayer/base/limits.h"
#include "swfplayer/avm2/library.h"

#include <cmath>

namespace swf::avm2 {

namespace {

// Builds the script classes of flash.geom at start-up and supplies the native code behind their
// methods. Values live in public slots of the script objects. A method reads them by name as
// doubles through get, computes natively, and either writes them back with put or has make
// construct a fresh object by class name. Matrix work goes through matrixOf and setMatrix, which
// copy six slots to and from a native Matrix. Transform holds no numbers of its own but converts
// between a display node and new script objects. installGeom runs the installers, and Rectangle
// must exist before its extras are added.
void field(Vm& vm, ClassObject* c, const char* name, Value initial) {
    Binding b;
    b.name = vm.intern(name);
    b.ns = vm.publicNs();
    b.kind = Binding::kSlot;
    Traits& t = *c->instanceTraits;
    // The slot number is taken before the two pushes, so it is the index the new entries are about
    // to get: with k entries present, the new slot is k.
    b.slot = static_cast<uint32_t>(t.slotTypes.size());
    // slotTypes and slotDefaults must grow together, because one slot number indexes both.
    t.slotTypes.push_back(TypeRef{});
    t.slotDefaults.push_back(initial);
    t.add(b);
}

// Reads by public name and converts to a double, so methods taking another point or rectangle
// depend on the names it has and not on its class.
double get(Vm& vm, Value o, const char* name) { return vm.toNumber(vm.getPublic(o, name)); }
void put(Vm& vm, Value o, const char* name, double v) { vm.setPublic(o, name, Value::number(v)); }
// An argument as the Number parameter it is declared: a missing one takes its default, an
// undefined one is NaN.
double num(Vm& vm, Value* a, int argc, int i, double fallback = 0) { return i < argc ? vm.toNumber(a[i]) : fallback; }
// Looks the class up at call time, so a method may create a class that is installed later than its
// own. The arguments stay in the by-value vector until construct returns.
Value make(Vm& vm, const char* cls, std::vector<Value> args) {
    return vm.construct(Value::object(vm.builtin(cls)), args.data(), static_cast<int>(args.size()));
}
Value point(Vm& vm, double x, double y) { return make(vm, "flash.geom.Point", {Value::number(x), Value::number(y)}); }
// Takes a size, not a far corner; callers that hold edges subtract first, as intersection and
// union do.
Value rect(Vm& vm, double x, double y, double w, double h) {
    return make(vm, "flash.geom.Rectangle", {Value::number(x), Value::number(y), Value::number(w), Value::number(h)});
}
// Script number formatting, turned into UTF-8 so that the toString methods can join the pieces as
// std::string.
std::string n(Vm& vm, double v) { return utf16ToUtf8(vm.numberToString(v)->s); }

// A rectangle without area: NaN sizes are not empty, as the reference compares them.
bool emptyRect(Vm& vm, Value r) { return get(vm, r, "width") <= 0 || get(vm, r, "height") <= 0; }
// Math.min and Math.max: NaN wins.
double mathMin(double a, double b) { return std::isnan(a) || std::isnan(b) ? NAN : std::min(a, b); }
// std::max alone gives its first argument when either one is NaN, so the answer would depend on
// the order of the operands; the test makes NaN win from both sides.
double mathMax(double a, double b) { return std::isnan(a) || std::isnan(b) ? NAN : std::max(a, b); }

// Copies the six slots into a native value. Methods compute on this copy, so writing the result
// back cannot disturb operands that are still needed, even when a matrix is its own argument.
Matrix matrixOf(Vm& vm, Value m) {
    return Matrix{get(vm, m, "a"), get(vm, m, "b"),  get(vm, m, "c"),
                  get(vm, m, "d"), get(vm, m, "tx"), get(vm, m, "ty")};
}
// Writes a finished native matrix to the six public slots, without converting units; callers that
// deal in display units scale tx and ty themselves.
void setMatrix(Vm& vm, Value o, const Matrix& m) {
    put(vm, o, "a", m.a);
    put(vm, o, "b", m.b);
    put(vm, o, "c", m.c);
    put(vm, o, "d", m.d);
    put(vm, o, "tx", m.tx);
    put(vm, o, "ty", m.ty);
}

// Registers Point. Methods such as add, subtract and clone return new points, while offset,
// normalize, setTo and copyFrom change the receiver.
void installPoint(Vm& vm, Lib& lib, ClassObject* object) {
    ClassObject* p =
        lib.defClass("flash.geom", "Point", object, ObjKind::Plain, true, [](Vm& vm, Value s, Value* a, int argc) {
            // Missing coordinates become 0, so a construction with the single argument 3 gives (3,
            // 0).
            put(vm, s, "x", num(vm, a, argc, 0));
            put(vm, s, "y", num(vm, a, argc, 1));
            return Value();
        });
    field(vm, p, "x", Value::integer(0));
    field(vm, p, "y", Value::integer(0));
    lib.accessor(p, "length", [](Vm& vm, Value s, Value*, int) {
        // hypot finds the root without overflow in the intermediate squares; (3, 4) gives 5.
        return Value::number(std::hypot(get(vm, s, "x"), get(vm, s, "y")));
    });
    lib.method(p, "add", [](Vm& vm, Value s, Value* a, int argc) {
        Value o = arg(a, argc, 0);
        return point(vm, get(vm, s, "x") + get(vm, o, "x"), get(vm, s, "y") + get(vm, o, "y"));
    });
    lib.method(p, "subtract", [](Vm& vm, Value s, Value* a, int argc) {
        Value o = arg(a, argc, 0);
        return point(vm, get(vm, s, "x") - get(vm, o, "x"), get(vm, s, "y") - get(vm, o, "y"));
    });
    lib.method(p, "clone", [](Vm& vm, Value s, Value*, int) { return point(vm, get(vm, s, "x"), get(vm, s, "y")); });
    lib.method(p, "equals", [](Vm& vm, Value s, Value* a, int argc) {
        Value o = arg(a, argc, 0);
        // Plain double comparison, so a point with a NaN coordinate is not equal even to itself.
        return Value::boolean(get(vm, s, "x") == get(vm, o, "x") && get(vm, s, "y") == get(vm, o, "y"));
    });
    lib.method(p, "copyFrom", [](Vm& vm, Value s, Value* a, int argc) {
        Value o = arg(a, argc, 0);
        put(vm, s, "x", get(vm, o, "x"));
        put(vm, s, "y", get(vm, o, "y"));
        return Value();
    });
    lib.method(p, "setTo", [](Vm& vm, Value s, Value* a, int argc) {
        put(vm, s, "x", num(vm, a, argc, 0));
        put(vm, s, "y", num(vm, a, argc, 1));
        return Value();
    });
    lib.method(p, "offset", [](Vm& vm, Value s, Value* a, int argc) {
        put(vm, s, "x", get(vm, s, "x") + num(vm, a, argc, 0));
        put(vm, s, "y", get(vm, s, "y") + num(vm, a, argc, 1));
        return Value();
    });
    lib.method(p, "normalize", [](Vm& vm, Value s, Value* a, int argc) {
        // The old coordinates and their length are taken before any write, since both new values
        // depend on them.
        double x = get(vm, s, "x"), y = get(vm, s, "y"), len = std::hypot(x, y), to = num(vm, a, argc, 0);
        // A zero vector has no direction to scale and a NaN length fails the test too; in both
        // cases the point is left as it was.
        if (len > 0) {
            // Scales to the wanted length: (3, 4) with a target of 10 has length 5 and becomes (6,
            // 8).
            put(vm, s, "x", x * to / len);
            put(vm, s, "y", y * to / len);
        }
        return Value();
    });
    lib.method(p, "toString", [](Vm& vm, Value s, Value*, int) {
        return str(vm, "(x=" + n(vm, get(vm, s, "x")) + ", y=" + n(vm, get(vm, s, "y")) + ")");
    });
    lib.staticMethod(p, "distance", [](Vm& vm, Value, Value* a, int argc) {
        Value p1 = arg(a, argc, 0), p2 = arg(a, argc, 1);
        // The length of the difference vector: (1, 1) and (4, 5) differ by 3 and 4, which gives 5.
        return Value::number(std::hypot(get(vm, p1, "x") - get(vm, p2, "x"), get(vm, p1, "y") - get(vm, p2, "y")));
    });
    lib.staticMethod(p, "interpolate", [](Vm& vm, Value, Value* a, int argc) {
        Value p1 = arg(a, argc, 0), p2 = arg(a, argc, 1);
        double f = num(vm, a, argc, 2);
        // The weight belongs to the first point: f = 1 gives p1 and f = 0 gives p2. With x values
        // 0 and 10 and f = 0.25 the result is 10 + 0.25 * (0 - 10) = 7.5. f is not clamped, so
        // values outside 0 to 1 extrapolate.
        return point(vm, get(vm, p2, "x") + f * (get(vm, p1, "x") - get(vm, p2, "x")),
                     get(vm, p2, "y") + f * (get(vm, p1, "y") - get(vm, p2, "y")));
    });
    lib.staticMethod(p, "polar", [](Vm& vm, Value, Value* a, int argc) {
        double len = num(vm, a, argc, 0), angle = num(vm, a, argc, 1);
        // The angle is in radians, as cos and sin take it.
        return point(vm, len * std::cos(angle), len * std::sin(angle));
    });
}

// Registers Rectangle with its four stored values; the edges are computed from them. Members that
// exchange points or combine whole rectangles are added by installRectangleExtras, which finds
// this class by name.
void installRectangle(Vm& vm, Lib& lib, ClassObject* object) {
    ClassObject* r =
        lib.defClass("flash.geom", "Rectangle", object, ObjKind::Plain, true, [](Vm& vm, Value s, Value* a, int argc) {
            put(vm, s, "x", num(vm, a, argc, 0));
            put(vm, s, "y", num(vm, a, argc, 1));
            put(vm, s, "width", num(vm, a, argc, 2));
            put(vm, s, "height", num(vm, a, argc, 3));
            return Value();
        });
    // The four slots are the whole state. left, top, right and bottom are derived, so no edge has
    // to be kept in step after a write to a slot.
    for (const char* f : {"x", "y", "width", "height"}) field(vm, r, f, Value::integer(0));
    lib.accessor(
        r, "left", [](Vm& vm, Value s, Value*, int) { return Value::number(get(vm, s, "x")); },
        [](Vm& vm, Value s, Value* a, int argc) {
            // The argument is converted once and reused, so width and x are set from the same
            // number.
            double v = num(vm, a, argc, 0);
            // Moving the left edge keeps the right edge in place. The width needs the old x and so
            // must be written first: x = 10, width = 20 and left = 15 give width 15 and x 15, with
            // the right edge still at 30.
            put(vm, s, "width", get(vm, s, "width") + get(vm, s, "x") - v);
            put(vm, s, "x", v);
            return Value();
        });
    lib.accessor(
        r, "top", [](Vm& vm, Value s, Value*, int) { return Value::number(get(vm, s, "y")); },
        [](Vm& vm, Value s, Value* a, int argc) {
            double v = num(vm, a, argc, 0);
            // Same order as for left: the height uses the old y, so that the bottom edge stays
            // where it was.
            put(vm, s, "height", get(vm, s, "height") + get(vm, s, "y") - v);
            put(vm, s, "y", v);
            return Value();
        });
    lib.accessor(
        r, "right", [](Vm& vm, Value s, Value*, int) { return Value::number(get(vm, s, "x") + get(vm, s, "width")); },
        [](Vm& vm, Value s, Value* a, int argc) {
            // Moves the right edge by changing the width alone. A value left of x stores a
            // negative width, which emptyRect counts as empty.
            put(vm, s, "width", num(vm, a, argc, 0) - get(vm, s, "x"));
            return Value();
        });
    lib.accessor(
        r, "bottom", [](Vm& vm, Value s, Value*, int) { return Value::number(get(vm, s, "y") + get(vm, s, "height")); },
        [](Vm& vm, Value s, Value* a, int argc) {
            // Changes the height alone; a value above y gives a negative height, which is kept.
            put(vm, s, "height", num(vm, a, argc, 0) - get(vm, s, "y"));
            return Value();
        });
    lib.method(r, "isEmpty", [](Vm& vm, Value s, Value*, int) { return Value::boolean(emptyRect(vm, s)); });
    lib.method(r, "clone", [](Vm& vm, Value s, Value*, int) {
        return rect(vm, get(vm, s, "x"), get(vm, s, "y"), get(vm, s, "width"), get(vm, s, "height"));
    });
    lib.method(r, "contains", [](Vm& vm, Value s, Value* a, int argc) {
        double x = num(vm, a, argc, 0), y = num(vm, a, argc, 1), rx = get(vm, s, "x"), ry = get(vm, s, "y");
        // The left and top edges belong to the rectangle, the right and bottom ones do not: with x
        // = 0 and width = 10, 0 is inside and 10 is outside. A rectangle of zero size therefore
        // contains no point.
        return Value::boolean(x >= rx && y >= ry && x < rx + get(vm, s, "width") && y < ry + get(vm, s, "height"));
    });
    lib.method(r, "offset", [](Vm& vm, Value s, Value* a, int argc) {
        put(vm, s, "x", get(vm, s, "x") + num(vm, a, argc, 0));
        put(vm, s, "y", get(vm, s, "y") + num(vm, a, argc, 1));
        return Value();
    });
    lib.method(r, "inflate", [](Vm& vm, Value s, Value* a, int argc) {
        // Both amounts are converted before the first write, so a conversion that throws leaves
        // the rectangle unchanged.
        double dx = num(vm, a, argc, 0), dy = num(vm, a, argc, 1);
        put(vm, s, "x", get(vm, s, "x") - dx);
        put(vm, s, "y", get(vm, s, "y") - dy);
        // Each side moves by dx, hence twice dx on the width: x = 10, width = 20 and dx = 5 give x
        // = 5 and width = 30. Negative amounts shrink it and may take the size below zero.
        put(vm, s, "width", get(vm, s, "width") + 2 * dx);
        put(vm, s, "height", get(vm, s, "height") + 2 * dy);
        return Value();
    });
    lib.method(r, "setEmpty", [](Vm& vm, Value s, Value*, int) {
        // Clears the position as well as the size, although a zero size would be enough for
        // isEmpty.
        for (const char* f : {"x", "y", "width", "height"}) put(vm, s, f, 0);
        return Value();
    });
    lib.method(r, "intersects", [](Vm& vm, Value s, Value* a, int argc) {
        Value o = arg(a, argc, 0);
        // Builds the overlap as the larger of the near edges and the smaller of the far edges.
        double x0 = std::max(get(vm, s, "x"), get(vm, o, "x"));
        double y0 = std::max(get(vm, s, "y"), get(vm, o, "y"));
        double x1 = std::min(get(vm, s, "x") + get(vm, s, "width"), get(vm, o, "x") + get(vm, o, "width"));
        double y1 = std::min(get(vm, s, "y") + get(vm, s, "height"), get(vm, o, "y") + get(vm, o, "height"));
        // The strict comparison means that touching is not overlapping: 0 to 10 and 10 to 20 give
        // x0 = x1 = 10 and so false.
        return Value::boolean(x0 < x1 && y0 < y1);
    });
    lib.method(r, "toString", [](Vm& vm, Value s, Value*, int) {
        return str(vm, "(x=" + n(vm, get(vm, s, "x")) + ", y=" + n(vm, get(vm, s, "y")) +
                           ", w=" + n(vm, get(vm, s, "width")) + ", h=" + n(vm, get(vm, s, "height")) + ")");
    });
}

// Registers Matrix. Methods take a native copy, compute, and store the result with setMatrix.
// Where transforms are combined, the later one stands on the left of the product, as a parent does
// in concatenatedMatrix.
void installMatrix(Vm& vm, Lib& lib, ClassObject* object) {
    ClassObject* m =
        lib.defClass("flash.geom", "Matrix", object, ObjKind::Plain, false, [](Vm& vm, Value s, Value* a, int argc) {
            // a and d default to 1 and the rest to 0, so a matrix built without arguments is the
            // identity.
            setMatrix(vm, s,
                      Matrix{num(vm, a, argc, 0, 1), num(vm, a, argc, 1), num(vm, a, argc, 2), num(vm, a, argc, 3, 1),
                             num(vm, a, argc, 4), num(vm, a, argc, 5)});
            return Value();
        });
    for (const char* f : {"a", "b", "c", "d", "tx", "ty"})
        field(vm, m, f, Value::integer(f[0] == 'a' || f[0] == 'd' ? 1 : 0));
    lib.method(m, "copyFrom", [](Vm& vm, Value s, Value* a, int argc) {
        setMatrix(vm, s, matrixOf(vm, arg(a, argc, 0)));
        return Value();
    });
    lib.method(m, "setTo", [](Vm& vm, Value s, Value* a, int argc) {
        // Unlike the constructor, missing arguments are 0 here for a and d as well.
        setMatrix(vm, s,
                  Matrix{num(vm, a, argc, 0), num(vm, a, argc, 1), num(vm, a, argc, 2), num(vm, a, argc, 3),
                         num(vm, a, argc, 4), num(vm, a, argc, 5)});
        return Value();
    });
    lib.method(m, "identity", [](Vm& vm, Value s, Value*, int) {
        setMatrix(vm, s, Matrix());
        return Value();
    });
    lib.method(m, "clone", [](Vm& vm, Value s, Value*, int) {
        Matrix x = matrixOf(vm, s);
        return make(vm, "flash.geom.Matrix",
                    {Value::number(x.a), Value::number(x.b), Value::number(x.c), Value::number(x.d),
                     Value::number(x.tx), Value::number(x.ty)});
    });
    lib.method(m, "concat", [](Vm& vm, Value s, Value* a, int argc) {
        // Both operands are read before setMatrix writes, so concatenating a matrix with itself
        // uses its old values on both sides. The argument goes on the left and takes effect after
        // the transform already stored.
        setMatrix(vm, s, matrixOf(vm, arg(a, argc, 0)) * matrixOf(vm, s));
        return Value();
    });
    lib.method(m, "invert", [](Vm& vm, Value s, Value*, int) {
        Matrix inv;
        // When the native inversion reports failure the receiver becomes the default matrix; it
        // does not keep its old values.
        if (!matrixOf(vm, s).invert(inv)) inv = Matrix();
        setMatrix(vm, s, inv);
        return Value();
    });
    lib.method(m, "translate", [](Vm& vm, Value s, Value* a, int argc) {
        // The shift is applied after the existing transform and is not scaled by it: translating
        // by 5 after a scale of 2 adds 5 to tx, not 10.
        setMatrix(vm, s, Matrix::translate(num(vm, a, argc, 0), num(vm, a, argc, 1)) * matrixOf(vm, s));
        return Value();
    });
    lib.method(m, "scale", [](Vm& vm, Value s, Value* a, int argc) {
        // Applied after the existing transform, so the translation is scaled too: tx = 5 becomes
        // 10 under a horizontal scale of 2.
        setMatrix(vm, s, Matrix::scale(num(vm, a, argc, 0), num(vm, a, argc, 1)) * matrixOf(vm, s));
        return Value();
    });
    lib.method(m, "rotate", [](Vm& vm, Value s, Value* a, int argc) {
        double r = num(vm, a, argc, 0);
        // Rotation about the origin of the outer space, in radians, so an existing translation
        // turns with the rest. A quarter turn has a = 0, b = 1, c = -1 and d = 0 up to rounding.
        setMatrix(vm, s, Matrix{std::cos(r), std::sin(r), -std::sin(r), std::cos(r), 0, 0} * matrixOf(vm, s));
        return Value();
    });
    lib.method(m, "createBox", [](Vm& vm, Value s, Value* a, int argc) {
        double sx = num(vm, a, argc, 0), sy = num(vm, a, argc, 1), r = num(vm, a, argc, 2);
        setMatrix(vm, s,
                  Matrix{sx * std::cos(r), sx * std::sin(r), -sy * std::sin(r), sy * std::cos(r), num(vm, a, argc, 3),
                         num(vm, a, argc, 4)});
        return Value();
    });
    lib.method(m, "createGradientBox", [](Vm& vm, Value s, Value* a, int argc) {
        Matrix g = gradientBox(num(vm, a, argc, 0), num(vm, a, argc, 1), num(vm, a, argc, 2), num(vm, a, argc, 3),
                               num(vm, a, argc, 4));
        // The native result has its translation in twips, twenty to the pixel, while script
        // matrices hold pixels. Only tx and ty are distances that need the division.
        g.tx /= 20;
        g.ty /= 20;
        setMatrix(vm, s, g);
        return Value();
    });
    lib.method(m, "transformPoint", [](Vm& vm, Value s, Value* a, int argc) {
        Value p = arg(a, argc, 0);
        // Goes through the native Point and returns a new script point, so the argument is not
        // modified.
        Point q = matrixOf(vm, s).apply(Point{get(vm, p, "x"), get(vm, p, "y")});
        return point(vm, q.x, q.y);
    });
    lib.method(m, "deltaTransformPoint", [](Vm& vm, Value s, Value* a, int argc) {
        Value p = arg(a, argc, 0);
        Matrix x = matrixOf(vm, s);
        // Dropping the translation turns the point into a direction or distance. It is cleared on
        // the local copy, so the receiver keeps its tx and ty.
        x.tx = x.ty = 0;
        Point q = x.apply(Point{get(vm, p, "x"), get(vm, p, "y")});
        return point(vm, q.x, q.y);
    });
    lib.method(m, "toString", [](Vm& vm, Value s, Value*, int) {
        Matrix x = matrixOf(vm, s);
        return str(vm, "(a=" + n(vm, x.a) + ", b=" + n(vm, x.b) + ", c=" + n(vm, x.c) + ", d=" + n(vm, x.d) +
                           ", tx=" + n(vm, x.tx) + ", ty=" + n(vm, x.ty) + ")");
    });
}

// The order is relied on throughout: four multipliers, then four offsets, with the same channel at
// i and i + 4. It is also the argument order of the ColorTransform constructor, which Transform
// follows when it builds one.
const char* const kColorFields[8] = {"redMultiplier", "greenMultiplier", "blueMultiplier", "alphaMultiplier",
                                     "redOffset",     "greenOffset",     "blueOffset",     "alphaOffset"};

// Registers ColorTransform, where a channel becomes value * multiplier + offset. The loops go
// through kColorFields in place of naming the eight slots.
void installColorTransform(Vm& vm, Lib& lib, ClassObject* object) {
    ClassObject* c = lib.defClass("flash.geom", "ColorTransform", object, ObjKind::Plain, true,
                                  [](Vm& vm, Value s, Value* a, int argc) {
                                      for (int i = 0; i < 8; ++i)
                                          put(vm, s, kColorFields[i], num(vm, a, argc, i, i < 4 ? 1 : 0));
                                      return Value();
                                  });
    for (int i = 0; i < 8; ++i) field(vm, c, kColorFields[i], Value::integer(i < 4 ? 1 : 0));
    lib.accessor(
        c, "color",
        [](Vm& vm, Value s, Value*, int) {
            // Keeps the low eight bits of the offset and does not clamp: 256 reads as 0 and -1 as
            // 255.
            auto part = [&](const char* f) { return static_cast<uint32_t>(vm.toInt32(vm.getPublic(s, f))) & 0xFF; };
            // Packs red in the high byte and blue in the low one: offsets of 0x12, 0x34 and 0x56
            // give 0x123456. The shifts bind tighter than the ors.
            return Value::uinteger(part("redOffset") << 16 | part("greenOffset") << 8 | part("blueOffset"));
        },
        [](Vm& vm, Value s, Value* a, int argc) {
            uint32_t rgb = vm.toUint32(arg(a, argc, 0));
            // Setting a color zeroes the first three multipliers, so the source color no longer
            // contributes. The alpha multiplier and offset are left alone.
            for (int i = 0; i < 3; ++i) put(vm, s, kColorFields[i], 0);
            // The shift is done before the mask, and bits above 24 are ignored: 0xFF336699 stores
            // 51, 102 and 153.
            put(vm, s, "redOffset", rgb >> 16 & 0xFF);
            put(vm, s, "greenOffset", rgb >> 8 & 0xFF);
            put(vm, s, "blueOffset", rgb & 0xFF);
            return Value();
        });
    lib.method(c, "concat", [](Vm& vm, Value s, Value* a, int argc) {
        Value o = arg(a, argc, 0);
        // Both transforms are copied out before any write, so that concatenating one with itself
        // does not mix old and new values.
        double m[8], n[8];
        for (int i = 0; i < 8; ++i) {
            m[i] = get(vm, s, kColorFields[i]);
            n[i] = get(vm, o, kColorFields[i]);
        }
        for (int i = 0; i < 4; ++i) {
            // The argument acts first and the receiver on its result. Receiver 0.5 and 10 with
            // argument 0.5 and 20 gives offset 10 + 0.5 * 20 = 20 and multiplier 0.25, the same as
            // 10 + 0.5 * (20 + 0.5 * v).
            put(vm, s, kColorFields[i + 4], m[i + 4] + m[i] * n[i + 4]);
            put(vm, s, kColorFields[i], m[i] * n[i]);
        }
        return Value();
    });
    lib.method(c, "toString", [](Vm& vm, Value s, Value*, int) {
        std::string out = "(";
        for (int i = 0; i < 8; ++i)
            out += std::string(i ? ", " : "") + kColorFields[i] + "=" + n(vm, get(vm, s, kColorFields[i]));
        return str(vm, out + ")");
    });
}

// Adds the Rectangle members that take or return points and other rectangles. It looks the class
// up by name, so installRectangle has to run before it.
void installRectangleExtras(Vm& vm, Lib& lib) {
    ClassObject* r = vm.builtin("flash.geom.Rectangle");
    lib.accessor(
        r, "topLeft", [](Vm& vm, Value s, Value*, int) { return point(vm, get(vm, s, "x"), get(vm, s, "y")); },
        [](Vm& vm, Value s, Value* a, int argc) {
            Value p = arg(a, argc, 0);
            // The size is set from the old corner before x and y move, which keeps the bottom
            // right corner fixed: x = 10, width = 20 and a new x of 15 give width 15.
            put(vm, s, "width", get(vm, s, "width") + get(vm, s, "x") - get(vm, p, "x"));
            put(vm, s, "height", get(vm, s, "height") + get(vm, s, "y") - get(vm, p, "y"));
            put(vm, s, "x", get(vm, p, "x"));
            put(vm, s, "y", get(vm, p, "y"));
            return Value();
        });
    lib.accessor(
        r, "bottomRight",
        [](Vm& vm, Value s, Value*, int) {
            return point(vm, get(vm, s, "x") + get(vm, s, "width"), get(vm, s, "y") + get(vm, s, "height"));
        },
        [](Vm& vm, Value s, Value* a, int argc) {
            Value p = arg(a, argc, 0);
            // The top left corner stays, so the new size is the distance from it and is negative
            // when the point lies above or to the left.
            put(vm, s, "width", get(vm, p, "x") - get(vm, s, "x"));
            put(vm, s, "height", get(vm, p, "y") - get(vm, s, "y"));
            return Value();
        });
    lib.accessor(
        r, "size", [](Vm& vm, Value s, Value*, int) { return point(vm, get(vm, s, "width"), get(vm, s, "height")); },
        [](Vm& vm, Value s, Value* a, int argc) {
            Value p = arg(a, argc, 0);
            // Reuses a point as a pair of lengths: x is the width and y the height. The position
            // is not touched.
            put(vm, s, "width", get(vm, p, "x"));
            put(vm, s, "height", get(vm, p, "y"));
            return Value();
        });
    lib.method(r, "copyFrom", [](Vm& vm, Value s, Value* a, int argc) {
        Value o = arg(a, argc, 0);
        for (const char* f : {"x", "y", "width", "height"}) put(vm, s, f, get(vm, o, f));
        return Value();
    });
    lib.method(r, "setTo", [](Vm& vm, Value s, Value* a, int argc) {
        const char* fields[] = {"x", "y", "width", "height"};
        // Missing arguments set their field to 0; they do not leave the old value in place.
        for (int i = 0; i < 4; ++i) put(vm, s, fields[i], num(vm, a, argc, i));
        return Value();
    });
    lib.method(r, "containsPoint", [](Vm& vm, Value s, Value* a, int argc) {
        Value p = arg(a, argc, 0);
        double x = get(vm, p, "x"), y = get(vm, p, "y"), rx = get(vm, s, "x"), ry = get(vm, s, "y");
        // Same half-open test as contains: points on the right and bottom edges are outside.
        return Value::boolean(x >= rx && y >= ry && x < rx + get(vm, s, "width") && y < ry + get(vm, s, "height"));
    });
    lib.method(r, "containsRect", [](Vm& vm, Value s, Value* a, int argc) {
        Value o = arg(a, argc, 0);
        double x = get(vm, s, "x"), y = get(vm, s, "y"), w = get(vm, s, "width"), h = get(vm, s, "height");
        double ox = get(vm, o, "x"), oy = get(vm, o, "y"), ow = get(vm, o, "width"), oh = get(vm, o, "height");
        // An empty rectangle is judged by its corner alone, which must lie strictly inside. In a
        // 10 by 10 rectangle at the origin, an empty one at (5, 5) is contained and one at (0, 0)
        // is not.
        if (emptyRect(vm, o)) return Value::boolean(ox > x && oy > y && ox < x + w && oy < y + h);
        // With area on the inner one, shared edges are allowed, so a non-empty rectangle contains
        // itself.
        return Value::boolean(ox >= x && oy >= y && ox + ow <= x + w && oy + oh <= y + h);
    });
    lib.method(r, "equals", [](Vm& vm, Value s, Value* a, int argc) {
        Value o = arg(a, argc, 0);
        for (const char* f : {"x", "y", "width", "height"})
            if (get(vm, s, f) != get(vm, o, f)) return Value::boolean(false);
        return Value::boolean(true);
    });
    lib.method(r, "offsetPoint", [](Vm& vm, Value s, Value* a, int argc) {
        Value p = arg(a, argc, 0);
        put(vm, s, "x", get(vm, s, "x") + get(vm, p, "x"));
        put(vm, s, "y", get(vm, s, "y") + get(vm, p, "y"));
        return Value();
    });
    lib.method(r, "inflatePoint", [](Vm& vm, Value s, Value* a, int argc) {
        Value p = arg(a, argc, 0);
        // The amounts are read once, before the receiver changes, and then applied as in inflate.
        double dx = get(vm, p, "x"), dy = get(vm, p, "y");
        put(vm, s, "x", get(vm, s, "x") - dx);
        put(vm, s, "y", get(vm, s, "y") - dy);
        put(vm, s, "width", get(vm, s, "width") + 2 * dx);
        put(vm, s, "height", get(vm, s, "height") + 2 * dy);
        return Value();
    });
    lib.method(r, "intersection", [](Vm& vm, Value s, Value* a, int argc) {
        Value o = arg(a, argc, 0);
        double x0 = std::max(get(vm, s, "x"), get(vm, o, "x"));
        double y0 = std::max(get(vm, s, "y"), get(vm, o, "y"));
        double x1 = std::min(get(vm, s, "x") + get(vm, s, "width"), get(vm, o, "x") + get(vm, o, "width"));
        double y1 = std::min(get(vm, s, "y") + get(vm, s, "height"), get(vm, o, "y") + get(vm, o, "height"));
        // Written as a negated condition so that a NaN edge reaching it counts as no overlap.
        // Disjoint and merely touching rectangles give an all-zero one, not one at the place where
        // they meet.
        if (!(x0 < x1 && y0 < y1)) return rect(vm, 0, 0, 0, 0);
        // Turns edges back into a size: 0 to 10 with 5 to 20 overlaps from 5 to 10, giving x = 5
        // and width = 5.
        return rect(vm, x0, y0, x1 - x0, y1 - y0);
    });
    lib.method(r, "union", [](Vm& vm, Value s, Value* a, int argc) {
        Value o = arg(a, argc, 0);
        // An empty rectangle adds nothing; taking its corner into account would stretch the result
        // towards it. With both empty this test comes first, and the result is a copy of the
        // argument.
        if (emptyRect(vm, s))
            return rect(vm, get(vm, o, "x"), get(vm, o, "y"), get(vm, o, "width"), get(vm, o, "height"));
        if (emptyRect(vm, o))
            return rect(vm, get(vm, s, "x"), get(vm, s, "y"), get(vm, s, "width"), get(vm, s, "height"));
        // Uses the NaN-propagating helpers, so a NaN edge shows in the result whichever rectangle
        // it came from.
        double x0 = mathMin(get(vm, s, "x"), get(vm, o, "x"));
        double y0 = mathMin(get(vm, s, "y"), get(vm, o, "y"));
        double x1 = mathMax(get(vm, s, "x") + get(vm, s, "width"), get(vm, o, "x") + get(vm, o, "width"));
        double y1 = mathMax(get(vm, s, "y") + get(vm, s, "height"), get(vm, o, "y") + get(vm, o, "height"));
        // The smallest rectangle around both, including any gap: 0 to 10 and 20 to 30 give x = 0
        // and width = 30.
        return rect(vm, x0, y0, x1 - x0, y1 - y0);
    });
}

// flash.geom.Transform of a display object: each read makes new Matrix and ColorTransform
// objects; setting them changes the object.
void installTransform(Vm&, Lib& lib, ClassObject* object) {
    ClassObject* t =
        lib.defClass("flash.geom", "Transform", object, ObjKind::Boxed, true, [](Vm& vm, Value s, Value* a, int argc) {
            // The result is not needed here. The call stands before the store, so if it throws,
            // nothing is kept in the box.
            displayOf(vm, arg(a, argc, 0));
            // The box keeps the script value of the display object, not its node; the accessors
            // resolve the node again at each use.
            static_cast<BoxObject*>(s.o)->a = a[0];
            return Value();
        });
    lib.accessor(
        t, "matrix",
        [](Vm& vm, Value s, Value*, int) {
            const Matrix& m = displayOf(vm, static_cast<BoxObject*>(s.o)->a)->matrix;
            return make(vm, "flash.geom.Matrix",
                        {Value::number(m.a), Value::number(m.b), Value::number(m.c), Value::number(m.d),
                         Value::number(m.tx / 20), Value::number(m.ty / 20)});
        },
        [](Vm& vm, Value s, Value* a, int argc) {
            Value m = arg(a, argc, 0);
            // Checked before the fields are read, so a null or undefined value raises the error
            // naming the parameter and the display object stays unchanged.
            if (m.isNullish()) vm.throwError("TypeError", 2007, {"value"});
            Matrix x = matrixOf(vm, m);
            // Whole twips are stored, cut towards zero: 7.53 pixels is 150.6 twips and becomes
            // 150, which reads back as 7.5.
            x.tx = std::trunc(x.tx * 20);
            x.ty = std::trunc(x.ty * 20);
            setDisplayMatrix(vm, static_cast<BoxObject*>(s.o)->a, x);
            return Value();
        });
    lib.accessor(
        t, "colorTransform",
        [](Vm& vm, Value s, Value*, int) {
            const ColorTransform& c = displayOf(vm, static_cast<BoxObject*>(s.o)->a)->cxform;
            std::vector<Value> args;
            // Two loops, because the constructor expects the four multipliers before the four
            // offsets.
            for (int i = 0; i < 4; ++i) args.push_back(Value::number(c.mult[i]));
            for (int i = 0; i < 4; ++i) args.push_back(Value::number(c.add[i]));
            return make(vm, "flash.geom.ColorTransform", args);
        },
        [](Vm& vm, Value s, Value* a, int argc) {
            Value c = arg(a, argc, 0);
            if (c.isNullish()) vm.throwError("TypeError", 2007, {"value"});
            DisplayNode* n = displayOf(vm, static_cast<BoxObject*>(s.o)->a);
            for (int i = 0; i < 4; ++i) {
                // The node stores floats, so a value read back may differ from the script's double
                // in its last digits.
                n->cxform.mult[i] = static_cast<float>(get(vm, c, kColorFields[i]));
                n->cxform.add[i] = static_cast<float>(get(vm, c, kColorFields[i + 4]));
            }
            // This setter writes to the node directly, so it has to set the flag and raise the
            // world's version itself.
            n->transformedByScript = true;
            ++world(vm).version;
            return Value();
        });
    lib.accessor(t, "concatenatedMatrix", [](Vm& vm, Value s, Value*, int) {
        Matrix m;
        const DisplayNode* n = displayOf(vm, static_cast<BoxObject*>(s.o)->a);
        // Climbs from the object to the root. The limit on levels ends the loop even if the parent
        // chain does not.
        for (int level = 0; n && level < 4 * kMaxNesting; ++level) {
            // Each parent is multiplied on the left, so the object's own matrix acts first and the
            // root's last.
            m = n->matrix * m;
            n = n->parent ? n->parent->display.get() : nullptr;
        }
        return make(vm, "flash.geom.Matrix",
                    {Value::number(m.a), Value::number(m.b), Value::number(m.c), Value::number(m.d),
                     Value::number(m.tx / 20), Value::number(m.ty / 20)});
    });
    // These properties exist so that scripts can touch them: a read gives null and a write is
    // accepted and dropped.
    for (const char* none : {"matrix3D", "perspectiveProjection"})
        lib.accessor(
            t, none, [](Vm&, Value, Value*, int) { return Value::null(); },
            [](Vm&, Value, Value*, int) { return Value(); });
}

}  // namespace

// Entry point for the package. installRectangleExtras depends on the class from installRectangle;
// the five classes share Object as their base.
void installGeom(Vm& vm) {
    Lib lib{vm};
    ClassObject* object = vm.builtin("Object");
    installPoint(vm, lib, object);
    installRectangle(vm, lib, object);
    installMatrix(vm, lib, object);
    installColorTransform(vm, lib, object);
    installRectangleExtras(vm, lib);
    installTransform(vm, lib, object);
}

}  // namespace swf::avm2
