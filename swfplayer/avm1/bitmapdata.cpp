// flash.display.BitmapData: pixels a script makes and changes, kept by the stage (by an id
// the object holds) premultiplied as decoded bitmaps are, so that the renderer draws them as
// it draws a movie's bitmaps: MovieClip.attachBitmap puts one into a clip (a child clip at
// that depth whose drawing is the bitmap's rectangle), beginBitmapFill fills with one.
// Sizes follow the player: at most 2880 pixels a side for SWF 9 and older, 8191 and 16777215
// pixels in all for later ones; a bitmap of another size is invalid (its width and height
// read -1 and its methods do nothing), as is a disposed one. Drawing a clip into a bitmap
// (draw) needs the renderer, which lies above this layer: the host gives the stage a hook.
#include "swfplayer/avm1/filterclasses.h"
#include "swfplayer/avm1/library.h"

#include "swfplayer/base/limits.h"
#include "swfplayer/stage/stage.h"

#include <algorithm>
#include <cmath>

namespace swf::avm1 {

namespace {

constexpr const char* kIdName = "$bitmap";
// Noise samples one perlinNoise call computes at most (a few tenths of a second).
constexpr size_t kMaxNoiseSamples = 1u << 24;

Value displayPackage(Vm& vm) { return vm.get(vm.get(Value::object(vm.global), "flash"), "display"); }

std::shared_ptr<Bitmap> bitmapOf(Vm& vm, const Value& self) {
    if (!self.isObject()) return nullptr;
    Property* p = self.asObject()->find(vm.key(kIdName));
    if (!p || !p->value.isNumber()) return nullptr;
    auto& all = vm.stage().scriptBitmaps();
    auto it = all.find(static_cast<uint64_t>(p->value.asNumber()));
    return it == all.end() ? nullptr : it->second;
}

bool transparentOf(Vm& vm, const Value& self) { return vm.toBoolean(vm.get(self, "$transparent")); }

size_t pixelsInUse(Vm& vm) {
    size_t n = 0;
    for (const auto& [id, b] : vm.stage().scriptBitmaps()) n += b->pixels.size();
    return n;
}

// ARGB (the script's form) and premultiplied BGRA (the stored form).
uint32_t toStored(uint32_t argb, bool transparent) {
    uint8_t a = transparent ? static_cast<uint8_t>(argb >> 24) : 255;
    return packPremultiplied(
        Rgba{static_cast<uint8_t>(argb >> 16), static_cast<uint8_t>(argb >> 8), static_cast<uint8_t>(argb), a});
}
uint32_t toArgb(uint32_t stored) {
    uint32_t a = stored >> 24;
    if (a == 0) return 0;
    auto un = [&](int shift) { return std::min<uint32_t>(255, ((stored >> shift & 0xFF) * 255 + a / 2) / a); };
    return a << 24 | un(16) << 16 | un(8) << 8 | un(0);
}

// Makes the stage's pixels for a new object; false when the size or the allowance refuses.
bool attachPixels(Vm& vm, Object* o, int w, int h, bool transparent, uint32_t fill) {
    vm.define(o, "$transparent", Value::boolean(transparent), kDontEnum);
    int maxSide = vm.version() >= 10 ? 8191 : 2880;
    size_t maxPixels = vm.version() >= 10 ? 16777215 : size_t(2880) * 2880;
    size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
    if (w < 1 || h < 1 || w > maxSide || h > maxSide || n > maxPixels) return false;
    if (pixelsInUse(vm) + n > kMaxScriptBitmapPixels) return false;
    auto b = std::make_shared<Bitmap>();
    b->width = w;
    b->height = h;
    b->pixels.assign(n, toStored(fill, transparent));
    auto& all = vm.stage().scriptBitmaps();
    uint64_t id = all.empty() ? 1 : all.rbegin()->first + 1;
    all[id] = b;
    vm.define(o, kIdName, Value::number(static_cast<double>(id)), kDontEnum);
    return true;
}

double number(Vm& vm, Args& a, size_t i, double fallback) {
    return i < a.size() && !a[i].isUndefined() ? vm.toNumber(a[i]) : fallback;
}

int clampInt(double d) { return std::isfinite(d) ? static_cast<int>(std::clamp(d, -1e9, 1e9)) : 0; }

Value bitmapCtor(Vm& vm, const Value& self, Args& a) {
    if (!vm.constructing()) return Value();
    int w = clampInt(std::trunc(number(vm, a, 0, 0))), h = clampInt(std::trunc(number(vm, a, 1, 0)));
    bool transparent = a.size() < 3 || vm.toBoolean(a[2]);
    uint32_t fill = a.size() > 3 ? toUint32(vm.toNumber(a[3])) : 0xFFFFFFFF;
    attachPixels(vm, self.asObject(), w, h, transparent, fill);
    return Value();
}

Value width(Vm& vm, const Value& self, Args&) {
    auto b = bitmapOf(vm, self);
    return Value::number(b ? b->width : -1);
}
Value height(Vm& vm, const Value& self, Args&) {
    auto b = bitmapOf(vm, self);
    return Value::number(b ? b->height : -1);
}
Value transparent(Vm& vm, const Value& self, Args&) {
    return bitmapOf(vm, self) ? Value::boolean(transparentOf(vm, self)) : Value::number(-1);
}

Value rectangle(Vm& vm, const Value& self, Args&) {
    auto b = bitmapOf(vm, self);
    return b ? makeRectangle(vm, 0, 0, b->width, b->height) : Value::number(-1);
}

Value dispose(Vm& vm, const Value& self, Args&) {
    if (!self.isObject()) return Value();
    if (Property* p = self.asObject()->find(vm.key(kIdName)); p && p->value.isNumber()) {
        vm.stage().scriptBitmaps().erase(static_cast<uint64_t>(p->value.asNumber()));
        p->value = Value();
        vm.stage().markChanged();
    }
    return Value();
}

// The integer rectangle of a Rectangle object, clipped to the bitmap.
struct Area {
    int x0, y0, x1, y1;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
};
Area areaOf(Vm& vm, const Value& r, const Bitmap& b) {
    auto field = [&](const char* n) { return vm.toNumber(vm.get(r, n)); };
    double x = field("x"), y = field("y"), w = field("width"), h = field("height");
    if (!std::isfinite(x + y + w + h)) return {0, 0, 0, 0};
    auto clip = [](double v, int hi) { return static_cast<int>(std::clamp(std::floor(v), 0.0, double(hi))); };
    return {clip(x, b.width), clip(y, b.height), clip(x + w, b.width), clip(y + h, b.height)};
}

bool pointIn(const Bitmap& b, double x, double y) { return x >= 0 && y >= 0 && x < b.width && y < b.height; }

uint32_t& at(Bitmap& b, int x, int y) { return b.pixels[static_cast<size_t>(y) * b.width + x]; }

Value getPixel32(Vm& vm, const Value& self, Args& a) {
    auto b = bitmapOf(vm, self);
    double x = std::floor(number(vm, a, 0, NAN)), y = std::floor(number(vm, a, 1, NAN));
    if (!b || !pointIn(*b, x, y)) return Value::number(0);
    return Value::number(toArgb(at(*b, static_cast<int>(x), static_cast<int>(y))));
}
Value getPixel(Vm& vm, const Value& self, Args& a) {
    Value v = getPixel32(vm, self, a);
    return Value::number(static_cast<double>(static_cast<uint32_t>(v.asNumber()) & 0xFFFFFF));
}

void setPixelTo(Vm& vm, const Value& self, Args& a, bool withAlpha) {
    auto b = bitmapOf(vm, self);
    double x = std::floor(number(vm, a, 0, NAN)), y = std::floor(number(vm, a, 1, NAN));
    if (!b || !pointIn(*b, x, y) || a.size() < 3) return;
    uint32_t c = toUint32(vm.toNumber(a[2]));
    if (!withAlpha) c = 0xFF000000 | (c & 0xFFFFFF);
    at(*b, static_cast<int>(x), static_cast<int>(y)) = toStored(c, transparentOf(vm, self));
    vm.stage().markChanged();
}
Value setPixel(Vm& vm, const Value& self, Args& a) {
    setPixelTo(vm, self, a, false);
    return Value();
}
Value setPixel32(Vm& vm, const Value& self, Args& a) {
    setPixelTo(vm, self, a, true);
    return Value();
}

Value fillRect(Vm& vm, const Value& self, Args& a) {
    auto b = bitmapOf(vm, self);
    if (!b || a.size() < 2 || !a[0].isObject()) return Value();
    Area r = areaOf(vm, a[0], *b);
    uint32_t c = toStored(toUint32(vm.toNumber(a[1])), transparentOf(vm, self));
    for (int y = r.y0; y < r.y1; ++y) std::fill_n(&at(*b, r.x0, y), std::max(0, r.x1 - r.x0), c);
    vm.stage().markChanged();
    return Value();
}

Value clone(Vm& vm, const Value& self, Args&) {
    auto b = bitmapOf(vm, self);
    Value ctor = vm.get(displayPackage(vm), "BitmapData");
    Args args{Value::number(b ? b->width : 0), Value::number(b ? b->height : 0),
              Value::boolean(transparentOf(vm, self))};
    Value copy = vm.construct(ctor, args);
    if (auto c = bitmapOf(vm, copy); c && b) c->pixels = b->pixels;
    return copy;
}

// copyPixels(source, sourceRect, destPoint[, alphaBitmap, alphaPoint, mergeAlpha]): the
// source's pixels replace these, or with mergeAlpha are laid over them.
Value copyPixels(Vm& vm, const Value& self, Args& a) {
    auto b = bitmapOf(vm, self);
    auto src = a.empty() ? nullptr : bitmapOf(vm, a[0]);
    if (!b || !src || a.size() < 3) return Value();
    Area r = areaOf(vm, a[1], *src);
    int dx = clampInt(std::floor(vm.toNumber(vm.get(a[2], "x")))),
        dy = clampInt(std::floor(vm.toNumber(vm.get(a[2], "y"))));
    bool merge = a.size() > 5 && vm.toBoolean(a[5]);
    bool opaque = !transparentOf(vm, self);
    std::vector<uint32_t> from = src->pixels;  // the source may be this bitmap
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x) {
            int tx = dx + x - r.x0, ty = dy + y - r.y0;
            if (tx < 0 || ty < 0 || tx >= b->width || ty >= b->height) continue;
            uint32_t s = from[static_cast<size_t>(y) * src->width + x];
            uint32_t& d = at(*b, tx, ty);
            if (merge) {
                uint32_t inv = 255 - (s >> 24), out = 0;
                for (int shift = 0; shift < 32; shift += 8)
                    out |= std::min<uint32_t>(255, (s >> shift & 0xFF) + ((d >> shift & 0xFF) * inv + 127) / 255)
                           << shift;
                s = out;
            }
            d = opaque ? toStored(toArgb(s) | 0xFF000000, false) : s;
        }
    vm.stage().markChanged();
    return Value();
}

// For each pixel of source's sourceRect that lands on this bitmap at destPoint: f(source
// ARGB, this pixel's ARGB) gives the new ARGB. The number of pixels f changed.
template <typename F>
int mapPixels(Vm& vm, const Value& self, Args& a, F f) {
    auto b = bitmapOf(vm, self);
    auto src = a.empty() ? nullptr : bitmapOf(vm, a[0]);
    if (!b || !src || a.size() < 3 || !a[1].isObject()) return 0;
    Area r = areaOf(vm, a[1], *src);
    double px = std::floor(vm.toNumber(vm.get(a[2], "x"))), py = std::floor(vm.toNumber(vm.get(a[2], "y")));
    int dx = clampInt(px), dy = clampInt(py);
    bool transparent = transparentOf(vm, self);
    std::vector<uint32_t> from = src->pixels;
    int changed = 0;
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x) {
            int tx = dx + x - r.x0, ty = dy + y - r.y0;
            if (tx < 0 || ty < 0 || tx >= b->width || ty >= b->height) continue;
            uint32_t& d = at(*b, tx, ty);
            uint32_t before = toArgb(d);
            uint32_t after = f(toArgb(from[static_cast<size_t>(y) * src->width + x]), before);
            if (after != before) ++changed;
            d = toStored(after, transparent);
        }
    vm.stage().markChanged();
    return changed;
}

// threshold(source, rect, point, operation, threshold[, color, mask, copySource]): pixels
// whose masked value passes the test against the masked threshold become `color`; the
// others keep theirs, or with copySource take the source's. The number of pixels set.
Value threshold(Vm& vm, const Value& self, Args& a) {
    if (a.size() < 5) return Value::number(0);
    std::string op = vm.toString(a[3]);
    uint32_t limit = toUint32(vm.toNumber(a[4]));
    uint32_t color = a.size() > 5 ? toUint32(vm.toNumber(a[5])) : 0;
    uint32_t mask = a.size() > 6 ? toUint32(vm.toNumber(a[6])) : 0xFFFFFFFF;
    bool copySource = a.size() > 7 && vm.toBoolean(a[7]);
    const char* const ops[] = {"<", "<=", ">", ">=", "==", "!="};
    int which = -1;
    for (int i = 0; i < 6; ++i)
        if (op == ops[i]) which = i;
    if (which < 0) return Value::number(0);
    int hits = 0;
    mapPixels(vm, self, a, [&](uint32_t s, uint32_t d) {
        uint32_t v = s & mask, t = limit & mask;
        bool pass = which == 0   ? v < t
                    : which == 1 ? v <= t
                    : which == 2 ? v > t
                    : which == 3 ? v >= t
                    : which == 4 ? v == t
                                 : v != t;
        if (pass) {
            ++hits;
            return color;
        }
        return copySource ? s : d;
    });
    return Value::number(hits);
}

// merge(source, rect, point, redMult, greenMult, blueMult, alphaMult): each channel mixed,
// (source · mult + this · (256 − mult)) / 256.
Value merge(Vm& vm, const Value& self, Args& a) {
    uint32_t mult[4];
    for (int i = 0; i < 4; ++i) mult[i] = std::min<uint32_t>(256, toUint32(number(vm, a, 3 + i, 0)));
    mapPixels(vm, self, a, [&](uint32_t s, uint32_t d) {
        uint32_t out = 0;
        const int shifts[4] = {16, 8, 0, 24};
        for (int i = 0; i < 4; ++i) {
            uint32_t sc = s >> shifts[i] & 0xFF, dc = d >> shifts[i] & 0xFF;
            out |= ((sc * mult[i] + dc * (256 - mult[i])) / 256) << shifts[i];
        }
        return out;
    });
    return Value();
}

int channelShift(uint32_t channel) {
    switch (channel) {
    case 1:
        return 16;
    case 2:
        return 8;
    case 4:
        return 0;
    case 8:
        return 24;
    default:
        return -1;
    }
}

// copyChannel(source, rect, point, sourceChannel, destChannel): 1 red, 2 green, 4 blue,
// 8 alpha.
Value copyChannel(Vm& vm, const Value& self, Args& a) {
    int from = channelShift(toUint32(number(vm, a, 3, 0))), to = channelShift(toUint32(number(vm, a, 4, 0)));
    if (from < 0 || to < 0) return Value();
    mapPixels(vm, self, a, [&](uint32_t s, uint32_t d) { return (d & ~(0xFFu << to)) | (s >> from & 0xFF) << to; });
    return Value();
}

// paletteMap(source, rect, point[, red, green, blue, alpha]): the new pixel is the sum of
// the four arrays' entries for the source's channels; a missing array keeps its channel.
Value paletteMap(Vm& vm, const Value& self, Args& a) {
    std::vector<uint32_t> maps[4];
    const int shifts[4] = {16, 8, 0, 24};
    for (int i = 0; i < 4; ++i) {
        maps[i].resize(256);
        Value v = arg(a, 3 + static_cast<size_t>(i));
        bool given = v.isObject() && v.asObject()->kind == Kind::kArray;
        for (uint32_t c = 0; c < 256; ++c)
            maps[i][c] = given && c < v.asObject()->elements.size() ? toUint32(vm.toNumber(v.asObject()->elements[c]))
                                                                    : c << shifts[i];
    }
    mapPixels(vm, self, a, [&](uint32_t s, uint32_t) {
        uint32_t out = 0;
        for (int i = 0; i < 4; ++i) out += maps[i][s >> shifts[i] & 0xFF];
        return out;
    });
    return Value();
}

// hitTest(firstPoint, alphaThreshold, point or rectangle): whether the point, or any pixel
// of the rectangle, in the bitmap's coordinates less firstPoint, is at least that opaque.
Value hitTest(Vm& vm, const Value& self, Args& a) {
    auto b = bitmapOf(vm, self);
    if (!b || a.size() < 3 || !a[0].isObject() || !a[2].isObject()) return Value::boolean(false);
    double ox = vm.toNumber(vm.get(a[0], "x")), oy = vm.toNumber(vm.get(a[0], "y"));
    uint32_t alpha = std::min<uint32_t>(255, toUint32(vm.toNumber(a[1])));
    auto opaque = [&](int x, int y) { return (toArgb(at(*b, x, y)) >> 24) >= alpha; };
    if (vm.hasProperty(a[2].asObject(), "width")) {
        Value shifted = makeRectangle(vm, vm.toNumber(vm.get(a[2], "x")) - ox, vm.toNumber(vm.get(a[2], "y")) - oy,
                                      vm.toNumber(vm.get(a[2], "width")), vm.toNumber(vm.get(a[2], "height")));
        Area r = areaOf(vm, shifted, *b);
        for (int y = r.y0; y < r.y1; ++y)
            for (int x = r.x0; x < r.x1; ++x)
                if (opaque(x, y)) return Value::boolean(true);
        return Value::boolean(false);
    }
    double x = std::floor(vm.toNumber(vm.get(a[2], "x")) - ox), y = std::floor(vm.toNumber(vm.get(a[2], "y")) - oy);
    return Value::boolean(pointIn(*b, x, y) && opaque(static_cast<int>(x), static_cast<int>(y)));
}

// floodFill(x, y, color): the area of the colour at (x, y) that touches it, four ways.
Value floodFill(Vm& vm, const Value& self, Args& a) {
    auto b = bitmapOf(vm, self);
    double fx = std::floor(number(vm, a, 0, NAN)), fy = std::floor(number(vm, a, 1, NAN));
    if (!b || !pointIn(*b, fx, fy) || a.size() < 3) return Value();
    uint32_t target = at(*b, static_cast<int>(fx), static_cast<int>(fy));
    uint32_t c = toStored(toUint32(vm.toNumber(a[2])), transparentOf(vm, self));
    if (c == target) return Value();
    std::vector<std::pair<int, int>> todo{{static_cast<int>(fx), static_cast<int>(fy)}};
    while (!todo.empty()) {
        auto [x, y] = todo.back();
        todo.pop_back();
        if (x < 0 || y < 0 || x >= b->width || y >= b->height || at(*b, x, y) != target) continue;
        at(*b, x, y) = c;
        todo.insert(todo.end(), {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}});
    }
    vm.stage().markChanged();
    return Value();
}

// scroll(dx, dy): the picture moves; what it uncovers keeps its old pixels.
Value scroll(Vm& vm, const Value& self, Args& a) {
    auto b = bitmapOf(vm, self);
    if (!b) return Value();
    int dx = clampInt(std::trunc(number(vm, a, 0, 0))), dy = clampInt(std::trunc(number(vm, a, 1, 0)));
    std::vector<uint32_t> from = b->pixels;
    for (int y = 0; y < b->height; ++y)
        for (int x = 0; x < b->width; ++x) {
            int sx = x - dx, sy = y - dy;
            if (sx >= 0 && sy >= 0 && sx < b->width && sy < b->height)
                at(*b, x, y) = from[static_cast<size_t>(sy) * b->width + sx];
        }
    vm.stage().markChanged();
    return Value();
}

// noise(seed[, low, high, channels, grayScale]): random channel values in [low, high] from
// the minimal standard generator (x = x * 16807 mod 2^31 - 1), the same picture for the
// same seed. Channels: 1 red, 2 green, 4 blue, 8 alpha; alpha is 255 when it is not chosen.
Value noise(Vm& vm, const Value& self, Args& a) {
    auto b = bitmapOf(vm, self);
    if (!b || a.empty()) return Value();
    int64_t state = static_cast<int64_t>(std::fabs(std::trunc(vm.toNumber(a[0])))) % 2147483647;
    if (state == 0) state = 1;
    int low = std::clamp(clampInt(number(vm, a, 1, 0)), 0, 255),
        high = std::clamp(clampInt(number(vm, a, 2, 255)), 0, 255);
    if (high < low) std::swap(low, high);
    uint32_t channels = toUint32(number(vm, a, 3, 7));
    bool gray = a.size() > 4 && vm.toBoolean(a[4]);
    auto next = [&] {
        state = state * 16807 % 2147483647;
        return low + static_cast<int>(state % (high - low + 1));
    };
    bool transparent = transparentOf(vm, self);
    for (uint32_t& p : b->pixels) {
        uint32_t argb = 0;
        if (gray) {
            uint32_t v = static_cast<uint32_t>(next());
            argb = v << 16 | v << 8 | v;
        } else {
            for (int i = 0; i < 3; ++i)
                if (channels & (1u << i)) argb |= static_cast<uint32_t>(next()) << (16 - 8 * i);
        }
        argb |= (channels & 8) ? static_cast<uint32_t>(next()) << 24 : 0xFF000000u;
        p = toStored(argb, transparent);
    }
    vm.stage().markChanged();
    return Value();
}

// Gradient noise in the plane from a permutation of 0-255 shuffled by a seed: the value at
// (x, y) in -1 ... 1, smooth between the whole-number lattice points.
class GradientNoise {
public:
    explicit GradientNoise(int64_t seed) {
        for (int i = 0; i < 256; ++i) perm_[i] = static_cast<uint8_t>(i);
        int64_t state = seed % 2147483647;
        if (state <= 0) state += 2147483646;
        for (int i = 255; i > 0; --i) {
            state = state * 16807 % 2147483647;
            std::swap(perm_[i], perm_[state % (i + 1)]);
        }
    }

    double at(double x, double y) const {
        double fx = std::floor(x), fy = std::floor(y);
        int xi = static_cast<int>(static_cast<int64_t>(fx) & 255),
            yi = static_cast<int>(static_cast<int64_t>(fy) & 255);
        double u = x - fx, v = y - fy;
        auto fade = [](double t) { return t * t * t * (t * (t * 6 - 15) + 10); };
        auto grad = [&](int i, int j, double dx, double dy) {
            switch (perm_[(perm_[i & 255] + j) & 255] & 7) {
            case 0:
                return dx + dy;
            case 1:
                return dx - dy;
            case 2:
                return -dx + dy;
            case 3:
                return -dx - dy;
            case 4:
                return dx;
            case 5:
                return -dx;
            case 6:
                return dy;
            default:
                return -dy;
            }
        };
        double n00 = grad(xi, yi, u, v), n10 = grad(xi + 1, yi, u - 1, v);
        double n01 = grad(xi, yi + 1, u, v - 1), n11 = grad(xi + 1, yi + 1, u - 1, v - 1);
        double a = fade(u), b = fade(v);
        double top = n00 + a * (n10 - n00), bottom = n01 + a * (n11 - n01);
        return std::clamp(top + b * (bottom - top), -1.0, 1.0);
    }

private:
    uint8_t perm_[256];
};

// perlinNoise(baseX, baseY, octaves, seed, stitch, fractalNoise[, channels, grayScale,
// offsets]): octaves of gradient noise, each of twice the frequency and half the weight of
// the one before, per channel (each its own permutation from the seed); fractal noise maps
// -1 ... 1 to 0 ... 255, turbulence takes the absolute values. The same arguments give the
// same picture. Stitching is not done.
Value perlinNoise(Vm& vm, const Value& self, Args& a) {
    auto b = bitmapOf(vm, self);
    if (!b || a.size() < 6) return Value();
    double baseX = vm.toNumber(a[0]), baseY = vm.toNumber(a[1]);
    int octaves = std::clamp(clampInt(vm.toNumber(a[2])), 0, 16);
    int64_t seed = static_cast<int64_t>(std::fabs(std::trunc(vm.toNumber(a[3])))) % 2147483647;
    bool fractal = vm.toBoolean(a[5]);
    uint32_t channels = toUint32(number(vm, a, 6, 7));
    bool gray = a.size() > 7 && vm.toBoolean(a[7]);
    std::vector<std::pair<double, double>> offsets(static_cast<size_t>(octaves), {0, 0});
    if (a.size() > 8 && a[8].isObject() && a[8].asObject()->kind == Kind::kArray)
        for (size_t i = 0; i < offsets.size() && i < a[8].asObject()->elements.size(); ++i)
            offsets[i] = {vm.toNumber(vm.get(a[8].asObject()->elements[i], "x")),
                          vm.toNumber(vm.get(a[8].asObject()->elements[i], "y"))};
    if (octaves == 0 || !std::isfinite(baseX + baseY)) return Value();
    // Native work no script limit sees: the finest octaves go beyond a bound of samples.
    size_t perOctave = b->pixels.size() * (gray ? 1 : 3 + ((channels & 8) ? 1 : 0));
    octaves = static_cast<int>(
        std::clamp<size_t>(kMaxNoiseSamples / std::max<size_t>(1, perOctave), 1, static_cast<size_t>(octaves)));
    std::vector<GradientNoise> noise;
    for (int c = 0; c < 4; ++c) noise.emplace_back(seed + c * 7919 + 1);
    bool transparent = transparentOf(vm, self);
    auto sample = [&](int channel, int x, int y) {
        double sum = 0, weight = 1, total = 0, fx = baseX != 0 ? 1 / baseX : 0, fy = baseY != 0 ? 1 / baseY : 0;
        for (int o = 0; o < octaves; ++o) {
            double n = noise[static_cast<size_t>(channel)].at((x + offsets[static_cast<size_t>(o)].first) * fx,
                                                              (y + offsets[static_cast<size_t>(o)].second) * fy);
            sum += (fractal ? n : std::fabs(n)) * weight;
            total += weight;
            weight /= 2;
            fx *= 2;
            fy *= 2;
        }
        double v = sum / total;
        return static_cast<uint32_t>(std::lround(std::clamp(fractal ? (v + 1) / 2 : v, 0.0, 1.0) * 255));
    };
    for (int y = 0; y < b->height; ++y)
        for (int x = 0; x < b->width; ++x) {
            uint32_t argb = 0;
            if (gray) {
                uint32_t v = sample(0, x, y);
                argb = v << 16 | v << 8 | v;
            } else {
                for (int c = 0; c < 3; ++c)
                    if (channels & (1u << c)) argb |= sample(c, x, y) << (16 - 8 * c);
            }
            argb |= (channels & 8) ? sample(3, x, y) << 24 : 0xFF000000u;
            at(*b, x, y) = toStored(argb, transparent);
        }
    vm.stage().markChanged();
    return Value();
}

// colorTransform(rect, colorTransform): each pixel of the rectangle through the transform.
Value colorTransform(Vm& vm, const Value& self, Args& a) {
    auto b = bitmapOf(vm, self);
    if (!b || a.size() < 2 || !a[0].isObject() || !a[1].isObject()) return Value();
    Area r = areaOf(vm, a[0], *b);
    ColorTransform cx;
    const char* names[8] = {"redMultiplier", "greenMultiplier", "blueMultiplier", "alphaMultiplier",
                            "redOffset",     "greenOffset",     "blueOffset",     "alphaOffset"};
    for (int i = 0; i < 4; ++i) {
        cx.mult[i] = static_cast<float>(vm.toNumber(vm.get(a[1], names[i])));
        cx.add[i] = static_cast<float>(vm.toNumber(vm.get(a[1], names[4 + i])));
    }
    bool transparent = transparentOf(vm, self);
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x) {
            uint32_t argb = toArgb(at(*b, x, y));
            Rgba c = cx.apply(Rgba{static_cast<uint8_t>(argb >> 16), static_cast<uint8_t>(argb >> 8),
                                   static_cast<uint8_t>(argb), static_cast<uint8_t>(argb >> 24)});
            if (!transparent) c.a = 255;
            at(*b, x, y) = packPremultiplied(c);
        }
    vm.stage().markChanged();
    return Value();
}

// getColorBoundsRect(mask, color[, findColor]): the box of the pixels whose masked colour is
// (or with findColor false, is not) the colour.
Value getColorBoundsRect(Vm& vm, const Value& self, Args& a) {
    auto b = bitmapOf(vm, self);
    if (!b || a.size() < 2) return makeRectangle(vm, 0, 0, 0, 0);
    uint32_t mask = toUint32(vm.toNumber(a[0])), color = toUint32(vm.toNumber(a[1]));
    bool find = a.size() < 3 || vm.toBoolean(a[2]);
    int x0 = b->width, y0 = b->height, x1 = -1, y1 = -1;
    for (int y = 0; y < b->height; ++y)
        for (int x = 0; x < b->width; ++x)
            if (((toArgb(at(*b, x, y)) & mask) == (color & mask)) == find) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
    if (x1 < 0) return makeRectangle(vm, 0, 0, 0, 0);
    return makeRectangle(vm, x0, y0, x1 - x0 + 1, y1 - y0 + 1);
}

// loadBitmap(linkageId): a new BitmapData with the pixels of an exported bitmap.
Value loadBitmap(Vm& vm, const Value&, Args& a) {
    const Character* c = vm.stage().movie().exported(vm.toString(arg(a, 0)));
    if (!c || c->kind != CharacterKind::kBitmap) return Value();
    const Bitmap& source = static_cast<const BitmapCharacter*>(c)->bitmap;
    Value ctor = vm.get(displayPackage(vm), "BitmapData");
    Args args{Value::number(source.width), Value::number(source.height), Value::boolean(true)};
    Value copy = vm.construct(ctor, args);
    if (auto b = bitmapOf(vm, copy)) b->pixels = source.pixels;
    return copy;
}

// draw(clip[, matrix, colorTransform]): the clip's content (without its own transform) over
// the pixels, through the host's renderer. Other sources (bitmaps, text fields), blend modes
// and clip rectangles are not drawn.
// draw(source[, matrix, colorTransform, blendMode, clipRect, smoothing]): a clip's content
// (without its own transform) or another bitmap, drawn by the player's renderer.
Value draw(Vm& vm, const Value& self, Args& a) {
    auto b = bitmapOf(vm, self);
    auto clip = a.empty() ? nullptr : vm.clipOf(a[0]);
    auto source = clip || a.empty() ? nullptr : bitmapOf(vm, a[0]);
    if (!b || (!clip && !source)) return Value();
    BitmapDraw what;
    what.clip = clip.get();
    what.source = source;
    // A clip's twips (a bitmap's pixels) to this bitmap's pixels.
    const double unit = clip ? 1 / 20.0 : 1;
    Matrix toPixels = Matrix::scale(unit, unit);
    if (a.size() > 1 && a[1].isObject()) {
        auto f = [&](const char* n) { return vm.toNumber(vm.get(a[1], n)); };
        toPixels = Matrix{f("a") * unit, f("b") * unit, f("c") * unit, f("d") * unit, f("tx"), f("ty")};
        for (double v : {toPixels.a, toPixels.b, toPixels.c, toPixels.d, toPixels.tx, toPixels.ty})
            if (!std::isfinite(v)) return Value();
    }
    what.toPixels = toPixels;
    what.blendMode = a.size() > 3 ? blendModeOf(vm, a[3]) : 0;
    what.area = IntRect{0, 0, b->width, b->height};
    if (a.size() > 4 && a[4].isObject()) {
        const Area r = areaOf(vm, a[4], *b);
        what.area = IntRect{r.x0, r.y0, r.x1, r.y1};
    }
    what.smooth = a.size() > 5 && vm.toBoolean(a[5]);
    ColorTransform cx;
    if (a.size() > 2 && a[2].isObject()) {
        const char* names[8] = {"redMultiplier", "greenMultiplier", "blueMultiplier", "alphaMultiplier",
                                "redOffset",     "greenOffset",     "blueOffset",     "alphaOffset"};
        for (int i = 0; i < 4; ++i) {
            cx.mult[i] = static_cast<float>(vm.toNumber(vm.get(a[2], names[i])));
            cx.add[i] = static_cast<float>(vm.toNumber(vm.get(a[2], names[4 + i])));
        }
    }
    what.cx = cx;
    if (!vm.stage().drawInto(what, *b)) return Value();
    if (!transparentOf(vm, self))
        for (uint32_t& p : b->pixels) p = toStored(toArgb(p) | 0xFF000000, false);
    vm.stage().markChanged();
    return Value();
}

// applyFilter(source, sourceRect, destPoint, filter): the filter applied to the source's
// rectangle, written at destPoint together with what the filter spreads around it (the
// rectangle generateFilterRect answers), replacing those pixels. 0 when it was applied; -1
// for arguments it cannot take, -2 for a filter beyond the work the player allows.
Value applyFilter(Vm& vm, const Value& self, Args& a) {
    auto b = bitmapOf(vm, self);
    auto src = a.empty() ? nullptr : bitmapOf(vm, a[0]);
    Filter filter;
    if (!b || !src || a.size() < 4 || !a[1].isObject() || !a[2].isObject() || !filterFromObject(vm, a[3], filter))
        return Value::number(-1);
    const Area r = areaOf(vm, a[1], *src);
    const int dx = clampInt(std::floor(vm.toNumber(vm.get(a[2], "x")))),
              dy = clampInt(std::floor(vm.toNumber(vm.get(a[2], "y"))));
    Bitmap image;
    image.width = std::max(0, r.x1 - r.x0);
    image.height = std::max(0, r.y1 - r.y0);
    image.pixels.reserve(static_cast<size_t>(image.width) * image.height);
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x) image.pixels.push_back(at(*src, x, y));
    vm.charge(image.pixels.size());
    const int margin = vm.stage().filterBitmap(FilterList{filter}, image);
    if (margin < 0) return Value::number(-2);
    const bool opaque = !transparentOf(vm, self);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const int64_t tx = int64_t(dx) + x - margin, ty = int64_t(dy) + y - margin;
            if (tx < 0 || ty < 0 || tx >= b->width || ty >= b->height) continue;
            const uint32_t s = image.pixels[static_cast<size_t>(y) * image.width + x];
            at(*b, int(tx), int(ty)) = opaque ? toStored(toArgb(s) | 0xFF000000, false) : s;
        }
    vm.stage().markChanged();
    return Value::number(0);
}

// generateFilterRect(sourceRect, filter): the rectangle applyFilter changes for it.
Value generateFilterRect(Vm& vm, const Value& self, Args& a) {
    auto b = bitmapOf(vm, self);
    Filter filter;
    if (!b || a.size() < 2 || !a[0].isObject() || !filterFromObject(vm, a[1], filter)) return Value();
    auto field = [&](const char* n) { return vm.toNumber(vm.get(a[0], n)); };
    Bitmap none;
    const int margin = vm.stage().filterBitmap(FilterList{filter}, none);
    const double m = margin < 0 ? 0 : margin;
    return makeRectangle(vm, field("x") - m, field("y") - m, field("width") + 2 * m, field("height") + 2 * m);
}

// A fill of the bitmap's pixels with a matrix in pixels (flash.geom.Matrix or any object
// with a, b, c, d, tx, ty); the identity without one.
bool bitmapFill(Vm& vm, Args& a, FillStyle& fill) {
    auto b = a.empty() ? nullptr : bitmapOf(vm, a[0]);
    if (!b) return false;
    fill.kind = FillKind::kBitmap;
    fill.pixels = b;
    // One bitmap pixel is 20 twips.
    Matrix m = Matrix::scale(20, 20);
    if (a.size() > 1 && a[1].isObject()) {
        auto f = [&](const char* n) { return vm.toNumber(vm.get(a[1], n)); };
        m = Matrix{f("a") * 20, f("b") * 20, f("c") * 20, f("d") * 20, f("tx") * 20, f("ty") * 20};
        for (double v : {m.a, m.b, m.c, m.d, m.tx, m.ty})
            if (!std::isfinite(v)) return false;
    }
    fill.matrix = m;
    fill.repeat = a.size() <= 2 || vm.toBoolean(a[2]);
    fill.smooth = a.size() > 3 && vm.toBoolean(a[3]);
    return true;
}

Value beginBitmapFill(Vm& vm, const Value& self, Args& a) {
    auto t = vm.clipOf(self);
    if (!t) return Value();
    if (!t->drawing) t->drawing = std::make_shared<Drawing>();
    t->drawing->endFill();
    FillStyle fill;
    if (bitmapFill(vm, a, fill)) t->drawing->beginFill(fill);
    vm.stage().markChanged();
    return Value();
}

// attachBitmap(bmp, depth[, pixelSnapping, smoothing]): the bitmap at that depth of the
// clip, its top left corner at the clip's origin.
Value attachBitmap(Vm& vm, const Value& self, Args& a) {
    auto b = a.empty() ? nullptr : bitmapOf(vm, a[0]);
    if (!b || a.size() < 2) return Value();
    Args create{Value::string(""), a[1]};
    Value child = vm.callMethod(self, "createEmptyMovieClip", create);
    auto t = vm.clipOf(child);
    if (!t) return Value();
    Args fillArgs{a[0], Value(), Value::boolean(false), Value::boolean(a.size() > 3 && vm.toBoolean(a[3]))};
    FillStyle fill;
    bitmapFill(vm, fillArgs, fill);
    t->drawing = std::make_shared<Drawing>();
    t->drawing->beginFill(fill);
    double w = b->width * 20.0, h = b->height * 20.0;
    t->drawing->moveTo(0, 0);
    t->drawing->lineTo(w, 0);
    t->drawing->lineTo(w, h);
    t->drawing->lineTo(0, h);
    t->drawing->endFill();
    vm.stage().markChanged();
    return Value();
}

struct Method {
    const char* name;
    Native fn;
};

}  // namespace

void installBitmapData(Vm& vm) {
    Value flash = packageOf(vm, vm.global, "flash");
    Object* display = packageOf(vm, flash.asObject(), "display").asObject();
    Object* proto = vm.newObject();
    Object* cls = vm.newFunction(bitmapCtor, proto);
    vm.define(display, "BitmapData", Value::object(cls), kDontEnum | kOnlySwf8);
    vm.defineFn(cls, "loadBitmap", loadBitmap);
    for (const Method& m : {Method{"getPixel", getPixel},
                            {"getPixel32", getPixel32},
                            {"setPixel", setPixel},
                            {"setPixel32", setPixel32},
                            {"fillRect", fillRect},
                            {"clone", clone},
                            {"copyPixels", copyPixels},
                            {"floodFill", floodFill},
                            {"scroll", scroll},
                            {"noise", noise},
                            {"colorTransform", colorTransform},
                            {"getColorBoundsRect", getColorBoundsRect},
                            {"dispose", dispose},
                            {"draw", draw},
                            {"applyFilter", applyFilter},
                            {"generateFilterRect", generateFilterRect},
                            {"threshold", threshold},
                            {"merge", merge},
                            {"copyChannel", copyChannel},
                            {"paletteMap", paletteMap},
                            {"hitTest", hitTest},
                            {"perlinNoise", perlinNoise}})
        vm.defineFn(proto, m.name, m.fn);
    const struct {
        const char* name;
        Native get;
    } readOnly[] = {{"width", width}, {"height", height}, {"transparent", transparent}, {"rectangle", rectangle}};
    for (const auto& r : readOnly) defineAccessor(vm, proto, r.name, r.get, nullptr, kDontEnum);
    vm.defineFn(vm.clipProto, "attachBitmap", attachBitmap, kDontEnum | kOnlySwf8);
    vm.defineFn(vm.clipProto, "beginBitmapFill", beginBitmapFill, kDontEnum | kOnlySwf8);
}

}  // namespace swf::avm1
