/*
 * Gives scripts the flash.filters classes and converts between their objects and the Filter
 * records kept on placed clips. Assigning a clip's filters property passes each element through
 * filterFromObject, which finds its class, starts from that class's defaults and lets Reader
 * overlay the clamped properties. Reading the property goes back through objectFromFilter and
 * Writer, which build new objects. The table in classes() ties names, kinds and parameter order
 * together for both directions, the constructors and clone(). Script objects hold raw values;
 * limits apply only on the way into a Filter.
 */
#include "swfplayer/avm1/filterclasses.h"

#include "swfplayer/avm1/library.h"

#include "swfplayer/stage/stage.h"
#include "swfplayer/base/limits.h"

#include <algorithm>
#include <cmath>

namespace swf::avm1 {

namespace {

// Stops of a gradient filter, as for gradient fills.
constexpr size_t kMaxGradientStops = 16;
// Bounds each side of a convolution matrix, and with it the size readMatrix allocates: at most 15
// * 15 = 225 numbers.
constexpr int kMaxConvolutionSide = 15;

// The order of params is part of the script interface: filterCtor assigns arguments by position,
// while clone() copies the same names.
struct ClassInfo {
    const char* name;
    FilterKind kind;
    // The constructor's parameters in order, which are also the object's properties.
    std::vector<const char*> params;
};

// Built on the first call and kept for the life of the program, so references returned by classOf
// stay valid. A new filter kind needs a row here as well as cases in defaults, readFilter and
// writeFilter and an entry in ctors.
const std::vector<ClassInfo>& classes() {
    static const std::vector<ClassInfo> list = {
        {"DropShadowFilter",
         FilterKind::kDropShadow,
         {"distance", "angle", "color", "alpha", "blurX", "blurY", "strength", "quality", "inner", "knockout",
          "hideObject"}},
        {"BlurFilter", FilterKind::kBlur, {"blurX", "blurY", "quality"}},
        {"GlowFilter",
         FilterKind::kGlow,
         {"color", "alpha", "blurX", "blurY", "strength", "quality", "inner", "knockout"}},
        {"BevelFilter",
         FilterKind::kBevel,
         {"distance", "angle", "highlightColor", "highlightAlpha", "shadowColor", "shadowAlpha", "blurX", "blurY",
          "strength", "quality", "type", "knockout"}},
        {"GradientGlowFilter",
         FilterKind::kGradientGlow,
         {"distance", "angle", "colors", "alphas", "ratios", "blurX", "blurY", "strength", "quality", "type",
          "knockout"}},
        {"ConvolutionFilter",
         FilterKind::kConvolution,
         {"matrixX", "matrixY", "matrix", "divisor", "bias", "preserveAlpha", "clamp", "color", "alpha"}},
        {"ColorMatrixFilter", FilterKind::kColorMatrix, {"matrix"}},
        {"GradientBevelFilter",
         FilterKind::kGradientBevel,
         {"distance", "angle", "colors", "alphas", "ratios", "blurX", "blurY", "strength", "quality", "type",
          "knockout"}},
    };
    return list;
}

const ClassInfo& classOf(FilterKind kind) {
    for (const ClassInfo& c : classes())
        if (c.kind == kind) return c;
    return classes().front();
}

// Looked up by name on each call, so it yields whatever the global object holds under
// flash.filters at that moment. This is why filterFromObject tests the result before using it.
Value filtersPackage(Vm& vm) { return vm.get(vm.get(Value::object(vm.global), "flash"), "filters"); }

// The documented defaults of each class.
Filter defaults(FilterKind kind) {
    Filter f;
    f.kind = kind;
    // Values shared by several classes come first and the cases override them. Fields not named
    // here keep the initial values of Filter.
    f.blurX = f.blurY = 4;
    f.distance = 4;
    // Filter holds angles in radians and scripts see degrees; Reader and Writer convert, so 45 is
    // stored as about 0.785.
    f.angle = 45 * kPi / 180;
    switch (kind) {
    case FilterKind::kDropShadow:
        f.colors = {Rgba{0, 0, 0, 255}};
        break;
    case FilterKind::kGlow:
        f.colors = {Rgba{255, 0, 0, 255}};
        f.blurX = f.blurY = 6;
        f.strength = 2;
        // A glow has no distance property, so the shared 4 set above must be cleared here; no
        // script could see or change it.
        f.distance = 0;
        break;
    case FilterKind::kBevel:
        // Highlight first, shadow second: readFilter and writeFilter rely on these positions.
        f.colors = {Rgba{255, 255, 255, 255}, Rgba{0, 0, 0, 255}};
        f.inner = true;
        break;
    case FilterKind::kGradientGlow:
    case FilterKind::kGradientBevel:
        f.inner = true;
        break;
    case FilterKind::kColorMatrix:
        f.matrix.assign(20, 0.0f);
        // Four rows of five numbers, so a step of 6 lands on the diagonal: entries 0, 6, 12 and 18
        // become 1 and the matrix leaves colours unchanged.
        for (int i = 0; i < 4; ++i) f.matrix[static_cast<size_t>(i) * 6] = 1;
        break;
    case FilterKind::kBlur:
    case FilterKind::kConvolution:
        break;
    }
    return f;
}

// Reads the properties of a filter object, clamped to their ranges; a property that is
// missing or not a number keeps the value already in f.
class Reader {
public:
    Reader(Vm& vm, const Value& o) : vm_(vm), o_(o) {}

    Value get(const char* name) { return vm_.get(o_, name); }
    // The caller seeds out with the default. A blurX of 300 becomes 255 and infinity lands on a
    // bound, while text that is not a number leaves out alone.
    void number(const char* name, double lo, double hi, double& out) {
        Value v = get(name);
        if (v.isUndefined()) return;
        double d = vm_.toNumber(v);
        if (!std::isnan(d)) out = std::clamp(d, lo, hi);
    }
    // Goes through a double seeded with the current value, so an unreadable property changes
    // nothing. Clamping comes before the cast, which therefore stays in range; 2.9 becomes 2.
    void integer(const char* name, int lo, int hi, int& out) {
        double d = out;
        number(name, lo, hi, d);
        out = static_cast<int>(d);
    }
    void flag(const char* name, bool& out) {
        Value v = get(name);
        if (!v.isUndefined()) out = vm_.toBoolean(v);
    }
    // Colour and alpha are read independently, so a missing one keeps its old value. The byte
    // casts drop bits above the low 24, and an alpha of 0.5 is 127.5 of 255, rounded to 128.
    void color(const char* colorName, const char* alphaName, Rgba& out) {
        Value c = get(colorName);
        if (!c.isUndefined()) {
            uint32_t rgb = toUint32(vm_.toNumber(c));
            out.r = static_cast<uint8_t>(rgb >> 16);
            out.g = static_cast<uint8_t>(rgb >> 8);
            out.b = static_cast<uint8_t>(rgb);
        }
        double alpha = out.a / 255.0;
        number(alphaName, 0, 1, alpha);
        out.a = static_cast<uint8_t>(std::lround(alpha * 255));
    }
    // The clamp turns infinity into a finite number before fmod, which would make NaN of it. Whole
    // turns are removed and the sign stays: 405 becomes 45, -90 remains -90.
    void angle(double& radians) {
        double degrees = radians * 180 / kPi;
        number("angle", -1e9, 1e9, degrees);
        radians = std::fmod(degrees, 360) * kPi / 180;
    }
    // "inner", "outer" or "full"; anything else leaves the type as it was.
    void placement(Filter& f) {
        Value v = get("type");
        if (v.isUndefined()) return;
        std::string type = vm_.toString(v);
        // The match is exact in case. "full" clears inner and sets onTop, "outer" clears both;
        // writeFilter maps the two flags back to the names.
        if (type == "inner" || type == "outer" || type == "full") {
            f.inner = type == "inner";
            f.onTop = type == "full";
        }
    }
    // Returns a copy of the elements, so converting them, which may run script, cannot disturb the
    // caller's loop if the array changes. A property that is not an array counts as empty.
    std::vector<Value> array(const char* name) {
        Value v = get(name);
        if (v.isObject() && v.asObject()->kind == Kind::kArray) return v.asObject()->elements;
        return {};
    }

private:
    Vm& vm_;
    Value o_;
};

void readBlur(Reader& r, Filter& f) {
    r.number("blurX", 0, 255, f.blurX);
    r.number("blurY", 0, 255, f.blurY);
    r.integer("quality", 0, kMaxFilterPasses, f.passes);
}

// Covers the blur as well, so cases that call this must not call readBlur too.
void readShadow(Reader& r, Filter& f) {
    readBlur(r, f);
    r.number("strength", 0, 255, f.strength);
    r.flag("knockout", f.knockout);
}

void readOffset(Reader& r, Filter& f) {
    r.number("distance", -1e6, 1e6, f.distance);
    r.angle(f.angle);
}

void readGradient(Vm& vm, Reader& r, Filter& f) {
    std::vector<Value> colors = r.array("colors"), alphas = r.array("alphas"), ratios = r.array("ratios");
    // The shortest array decides: three colours, three alphas and two ratios make two stops. Both
    // lists are cleared first and grow together, so every colour has a ratio. If one array is
    // missing, no stops remain.
    size_t n = std::min({colors.size(), alphas.size(), ratios.size(), kMaxGradientStops});
    f.colors.clear();
    f.ratios.clear();
    for (size_t i = 0; i < n; ++i) {
        uint32_t rgb = toUint32(vm.toNumber(colors[i]));
        double alpha = vm.toNumber(alphas[i]), ratio = vm.toNumber(ratios[i]);
        // NaN is replaced before clamping because clamp would let it through, and converting it to
        // a byte is undefined.
        alpha = std::isnan(alpha) ? 0 : std::clamp(alpha, 0.0, 1.0);
        ratio = std::isnan(ratio) ? 0 : std::clamp(ratio, 0.0, 255.0);
        f.colors.push_back(Rgba{static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                                static_cast<uint8_t>(rgb), static_cast<uint8_t>(std::lround(alpha * 255))});
        f.ratios.push_back(static_cast<uint8_t>(ratio));
    }
}

// The numbers of an array property into exactly n floats, 0 where missing or not finite.
std::vector<float> readMatrix(Vm& vm, Reader& r, const char* name, size_t n) {
    std::vector<Value> values = r.array(name);
    std::vector<float> out(n, 0.0f);
    // The result has n entries whatever the array holds: nine wanted and five given leave the last
    // four at 0, and surplus elements are ignored.
    for (size_t i = 0; i < n && i < values.size(); ++i) {
        double d = vm.toNumber(values[i]);
        out[i] = std::isfinite(d) ? static_cast<float>(std::clamp(d, -1e15, 1e15)) : 0.0f;
    }
    return out;
}

// Expects f to hold the defaults of its kind already: the colour cases write to colors[0] and
// colors[1] without checking that they exist, and absent properties keep what f contains.
void readFilter(Vm& vm, const Value& o, Filter& f) {
    Reader r(vm, o);
    switch (f.kind) {
    case FilterKind::kBlur:
        readBlur(r, f);
        break;
    case FilterKind::kDropShadow: {
        readShadow(r, f);
        readOffset(r, f);
        r.color("color", "alpha", f.colors[0]);
        r.flag("inner", f.inner);
        // hideObject is the inverse of compositeSource, so it is seeded from it and flipped back;
        // an absent property thus leaves the source as it was.
        bool hide = !f.compositeSource;
        r.flag("hideObject", hide);
        f.compositeSource = !hide;
        break;
    }
    case FilterKind::kGlow:
        readShadow(r, f);
        r.color("color", "alpha", f.colors[0]);
        r.flag("inner", f.inner);
        break;
    case FilterKind::kBevel:
        readShadow(r, f);
        readOffset(r, f);
        r.color("highlightColor", "highlightAlpha", f.colors[0]);
        r.color("shadowColor", "shadowAlpha", f.colors[1]);
        r.placement(f);
        break;
    case FilterKind::kGradientGlow:
    case FilterKind::kGradientBevel:
        readShadow(r, f);
        readOffset(r, f);
        readGradient(vm, r, f);
        r.placement(f);
        break;
    case FilterKind::kConvolution: {
        // Both sides are read before the matrix because their product fixes its length. A side of
        // 0 gives an empty matrix.
        r.integer("matrixX", 0, kMaxConvolutionSide, f.matrixX);
        r.integer("matrixY", 0, kMaxConvolutionSide, f.matrixY);
        f.matrix = readMatrix(vm, r, "matrix", static_cast<size_t>(f.matrixX) * f.matrixY);
        r.number("divisor", -1e15, 1e15, f.divisor);
        r.number("bias", -1e15, 1e15, f.bias);
        r.flag("preserveAlpha", f.preserveAlpha);
        r.flag("clamp", f.clamp);
        r.color("color", "alpha", f.defaultColor);
        break;
    }
    case FilterKind::kColorMatrix:
        // An absent or empty array keeps the identity from defaults; readMatrix alone would return
        // twenty zeros.
        if (!r.array("matrix").empty()) f.matrix = readMatrix(vm, r, "matrix", 20);
        break;
    }
}

// ---------------------------------------------------------------- writing properties

class Writer {
public:
    // Mirrors Reader in the other direction, turning bytes and radians back into script units. It
    // sets plain properties on the object and applies no limits.
    Writer(Vm& vm, Object* o) : vm_(vm), o_(o) {}

    void number(const char* name, double d) { vm_.setOf(o_, name, Value::number(d)); }
    void flag(const char* name, bool b) { vm_.setOf(o_, name, Value::boolean(b)); }
    void color(const char* colorName, const char* alphaName, Rgba c) {
        // The channels widen to int before shifting, so 255, 128 and 0 give 16744448. An alpha
        // given as 0.5 was stored as 128 and comes back as 128 / 255, about 0.502.
        number(colorName, c.r << 16 | c.g << 8 | c.b);
        number(alphaName, c.a / 255.0);
    }
    void angle(double radians) {
        // Degrees as they were given, not a rounding error away.
        number("angle", std::round(radians * 180 / kPi * 1e9) / 1e9);
    }
    void array(const char* name, Args values) { vm_.setOf(o_, name, Value::object(vm_.newArray(std::move(values)))); }

private:
    Vm& vm_;
    Object* o_;
};

// Sets the properties of each class in the order of its params. Cases that write quality
// themselves, or have none, return; only the plain blur breaks out to the shared line at the end.
// The names must match those readFilter asks for, or a value would not survive the round trip.
void writeFilter(Vm& vm, Object* o, const Filter& f) {
    Writer w(vm, o);
    auto blur = [&] {
        w.number("blurX", f.blurX);
        w.number("blurY", f.blurY);
    };
    auto offset = [&] {
        w.number("distance", f.distance);
        w.angle(f.angle);
    };
    auto type = [&] { vm.setOf(o, "type", Value::string(f.inner ? "inner" : f.onTop ? "full" : "outer")); };
    // A drop shadow is a glow moved by its offset, which may also hide the object.
    auto glow = [&] {
        w.color("color", "alpha", f.colors[0]);
        blur();
        w.number("strength", f.strength);
        w.number("quality", f.passes);
        w.flag("inner", f.inner);
        w.flag("knockout", f.knockout);
    };
    switch (f.kind) {
    case FilterKind::kBlur:
        blur();
        break;
    case FilterKind::kDropShadow:
        offset();
        glow();
        w.flag("hideObject", !f.compositeSource);
        return;
    case FilterKind::kGlow:
        glow();
        return;
    case FilterKind::kBevel:
        offset();
        w.color("highlightColor", "highlightAlpha", f.colors[0]);
        w.color("shadowColor", "shadowAlpha", f.colors[1]);
        blur();
        w.number("strength", f.strength);
        w.number("quality", f.passes);
        type();
        w.flag("knockout", f.knockout);
        return;
    case FilterKind::kGradientGlow:
    case FilterKind::kGradientBevel: {
        offset();
        Args colors, alphas, ratios;
        for (size_t i = 0; i < f.colors.size(); ++i) {
            const Rgba& c = f.colors[i];
            colors.push_back(Value::number(c.r << 16 | c.g << 8 | c.b));
            alphas.push_back(Value::number(c.a / 255.0));
            // A filter holding fewer ratios than colours still gives three arrays of equal length,
            // filled up with 0.
            ratios.push_back(Value::number(i < f.ratios.size() ? f.ratios[i] : 0));
        }
        w.array("colors", std::move(colors));
        w.array("alphas", std::move(alphas));
        w.array("ratios", std::move(ratios));
        blur();
        w.number("strength", f.strength);
        w.number("quality", f.passes);
        type();
        w.flag("knockout", f.knockout);
        return;
    }
    case FilterKind::kConvolution: {
        w.number("matrixX", f.matrixX);
        w.number("matrixY", f.matrixY);
        Args m;
        for (float v : f.matrix) m.push_back(Value::number(v));
        w.array("matrix", std::move(m));
        w.number("divisor", f.divisor);
        w.number("bias", f.bias);
        w.flag("preserveAlpha", f.preserveAlpha);
        w.flag("clamp", f.clamp);
        w.color("color", "alpha", f.defaultColor);
        return;
    }
    case FilterKind::kColorMatrix: {
        Args m;
        for (float v : f.matrix) m.push_back(Value::number(v));
        w.array("matrix", std::move(m));
        return;
    }
    }
    w.number("quality", f.passes);
}

// ---------------------------------------------------------------- natives

// new flash.filters.XFilter(...): the defaults, then the arguments given, stored as given.
template <FilterKind K>
Value filterCtor(Vm& vm, const Value& self, Args& a) {
    // Without new nothing is written and the result is undefined. The kind is a template parameter
    // because a native gets no other hint of which class it is constructing.
    if (!vm.constructing() || !self.isObject()) return Value();
    writeFilter(vm, self.asObject(), defaults(K));
    // Arguments are not clamped here: new BlurFilter(300) shows blurX 300 until the object is
    // turned into a Filter, which gets 255. An undefined argument keeps the default, so new
    // BlurFilter(undefined, 8) has blurX 4 and blurY 8.
    const std::vector<const char*>& params = classOf(K).params;
    for (size_t i = 0; i < params.size() && i < a.size(); ++i)
        if (!a[i].isUndefined()) vm.setOf(self.asObject(), params[i], a[i]);
    return self;
}

Value bitmapFilterCtor(Vm&, const Value& self, Args&) { return self; }

// clone(): a new object of the same class with the same properties (arrays copied).
Value filterClone(Vm& vm, const Value& self, Args&) {
    // The conversion serves only to recognise the class. The properties are copied from the script
    // object itself, so values outside the limits survive in the clone, which shares the
    // original's prototype. Something that is not a filter gives undefined.
    Filter f;
    if (!filterFromObject(vm, self, f)) return Value();
    Object* copy = vm.newObject(self.asObject()->proto);
    for (const char* name : classOf(f.kind).params) {
        Value v = vm.get(self, name);
        if (v.isObject() && v.asObject()->kind == Kind::kArray) v = Value::object(vm.newArray(v.asObject()->elements));
        vm.setOf(copy, name, v);
    }
    return Value::object(copy);
}

// The pointer is borrowed from the clip, so look it up again after running script instead of
// holding on to it. It is null when self is no clip or the clip is not placed.
Instance* placedOf(Vm& vm, const Value& self) {
    auto t = vm.clipOf(self);
    return t ? t->placed : nullptr;
}

// Each read builds a new array of new objects, so changing one of them has no effect until the
// array is assigned back. A clip without filters gives an empty array, not undefined.
Value clipGetFilters(Vm& vm, const Value& self, Args&) {
    Args list;
    if (Instance* inst = placedOf(vm, self); inst && inst->filters)
        for (const Filter& f : *inst->filters) list.push_back(objectFromFilter(vm, f));
    return Value::object(vm.newArray(std::move(list)));
}

// Replaces the list; elements that are not filters are left out, anything but an array
// clears it.
Value clipSetFilters(Vm& vm, const Value& self, Args& a) {
    if (!placedOf(vm, self)) return Value();
    auto list = std::make_shared<FilterList>();
    Value v = arg(a, 0);
    if (v.isObject() && v.asObject()->kind == Kind::kArray) {
        // Reading a filter's fields may run getters that change the array or the display
        // list: the elements are copied first and the clip is found again after.
        for (const Value& e : Args(v.asObject()->elements)) {
            Filter f;
            if (filterFromObject(vm, e, f)) list->push_back(std::move(f));
        }
    }
    Instance* inst = placedOf(vm, self);
    if (!inst) return Value();
    // No filters is stored as a null pointer, not as an empty list. Otherwise the finished list
    // replaces the old one whole.
    if (list->empty()) inst->filters.reset();
    else inst->filters = std::move(list);
    inst->scripted = true;
    vm.stage().markChanged();
    return Value();
}

// A clip with filters is drawn through a bitmap whatever cacheAsBitmap was set to; clearing
// them brings the value set back.
Value clipGetCacheAsBitmap(Vm& vm, const Value& self, Args&) {
    Instance* inst = placedOf(vm, self);
    if (!inst) return Value::boolean(false);
    return Value::boolean(inst->cacheAsBitmap || (inst->filters && !inst->filters->empty()));
}

// Changes only the clip's own flag. While filters are set, the getter goes on answering true even
// after false is assigned here.
Value clipSetCacheAsBitmap(Vm& vm, const Value& self, Args& a) {
    Instance* inst = placedOf(vm, self);
    if (!inst) return Value();
    inst->cacheAsBitmap = vm.toBoolean(arg(a, 0));
    inst->scripted = true;
    vm.stage().markChanged();
    return Value();
}

}  // namespace

// Tests with instanceOf, so objects of script subclasses are accepted too. On false, out is
// untouched; on true, it has been replaced entirely, so nothing from an earlier use remains.
bool filterFromObject(Vm& vm, const Value& object, Filter& out) {
    if (!object.isObject()) return false;
    Value package = filtersPackage(vm);
    if (!package.isObject()) return false;
    for (const ClassInfo& c : classes()) {
        Value ctor = vm.get(package, c.name);
        // A class whose entry in the package is no longer an object is passed over instead of
        // ending the search.
        if (!ctor.isObject() || !vm.instanceOf(object, ctor.asObject())) continue;
        // Must precede readFilter, which relies on the kind and on the colour entries made here.
        out = defaults(c.kind);
        readFilter(vm, object, out);
        return true;
    }
    return false;
}

// Attaches the class prototype directly instead of calling the constructor, so no constructor
// runs, yet instanceOf and clone() work on the result.
Value objectFromFilter(Vm& vm, const Filter& f) {
    Value ctor = vm.get(filtersPackage(vm), classOf(f.kind).name);
    Value proto = vm.get(ctor, "prototype");
    Object* o = vm.newObject(proto.isObject() ? proto.asObject() : nullptr);
    writeFilter(vm, o, f);
    return Value::object(o);
}

void installFilterClasses(Vm& vm) {
    Value flash = packageOf(vm, vm.global, "flash");
    Value filters = packageOf(vm, flash.asObject(), "filters");
    Object* baseProto = vm.newObject();
    vm.define(filters.asObject(), "BitmapFilter", Value::object(vm.newFunction(bitmapFilterCtor, baseProto)));
    // Sits on the base prototype, from which all the classes below inherit it.
    vm.defineFn(baseProto, "clone", filterClone);
    // Indexed by the numeric value of FilterKind, not by position in classes(), so the entries
    // must follow the order of the enum.
    const Native ctors[] = {
        filterCtor<FilterKind::kDropShadow>,   filterCtor<FilterKind::kBlur>,
        filterCtor<FilterKind::kGlow>,         filterCtor<FilterKind::kBevel>,
        filterCtor<FilterKind::kGradientGlow>, filterCtor<FilterKind::kConvolution>,
        filterCtor<FilterKind::kColorMatrix>,  filterCtor<FilterKind::kGradientBevel>,
    };
    for (const ClassInfo& c : classes()) {
        // Each class gets its own prototype on top of the shared base; that is what lets
        // filterFromObject tell the classes apart.
        Object* proto = vm.newObject(baseProto);
        Native ctor = ctors[static_cast<size_t>(c.kind)];
        vm.define(filters.asObject(), c.name, Value::object(vm.newFunction(ctor, proto)));
    }
    // Placed on the prototype shared by clips, so vm.clipProto has to exist before this function
    // is called.
    defineAccessor(vm, vm.clipProto, "filters", clipGetFilters, clipSetFilters);
    defineAccessor(vm, vm.clipProto, "cacheAsBitmap", clipGetCacheAsBitmap, clipSetCacheAsBitmap);
}

}  // namespace swf::avm1
