// Writes our bundled sample movie: five seconds at 30 fps on an 800×600 stage, looping
// seamlessly, with moving, rotating and scaling shapes (curved and straight edges, solid
// colours, strokes, translucency through colour transforms) and a line of static text in
// a font embedded from a TrueType file. Usage: samplemovie OUT.swf FONT.ttf
#include "fontoutlines.h"

#include "swfwriter/moviewriter.h"
#include "swfwriter/textwriter.h"

#include <cmath>
#include <cstdio>

using namespace swfwriter;

namespace {

const double kPi = 3.14159265358979323846;
const int kFrames = 150;
const int kTwips = 20;

int32_t tw(double pixels) { return static_cast<int32_t>(std::lround(pixels * kTwips)); }

// A star of `points` tips around the origin, straight edges, one fill and an outline.
Shape star(int points, double outer, double inner, Rgba fill, Rgba outline) {
    LineStyle line;
    line.width = 60;
    line.color = outline;
    Shape s({FillStyle::solid(fill)}, {line});
    for (int i = 0; i <= 2 * points; ++i) {
        double r = i % 2 ? inner : outer, a = kPi * i / points - kPi / 2;
        int32_t x = tw(r * std::cos(a)), y = tw(r * std::sin(a));
        if (i == 0) s.moveTo(x, y).fill1(1).line(1);
        else s.lineTo(x, y);
    }
    return s;
}

// A ring whose hole is a second fill: the inner circle's edges carry both fills, so the
// two regions share their boundary exactly, as authoring tools write them.
Shape ring(double outer, double inner, Rgba outerColor, Rgba innerColor) {
    Shape s({FillStyle::solid(outerColor), FillStyle::solid(innerColor)}, {});
    s.fill1(1).ellipse(0, 0, tw(outer), tw(outer));
    // Inner circle traced clockwise: fill1 (right, inside) = 2, fill0 (left, outside) = 1.
    s.fill0(1).fill1(2).ellipse(0, 0, tw(inner), tw(inner));
    return s;
}

// A flower of `petals` curved petals that meet at the centre.
Shape flower(int petals, double radius, Rgba color) {
    Shape s({FillStyle::solid(color)}, {});
    auto at = [](double r, double a) { return std::make_pair(tw(r * std::cos(a)), tw(r * std::sin(a))); };
    s.moveTo(0, 0).fill1(1);
    for (int i = 0; i < petals; ++i) {
        double a = 2 * kPi * i / petals, spread = kPi / petals;
        auto [c1x, c1y] = at(radius * 1.2, a - spread);
        auto [tx, ty] = at(radius, a);
        auto [c2x, c2y] = at(radius * 1.2, a + spread);
        s.curveTo(c1x, c1y, tx, ty).curveTo(c2x, c2y, 0, 0);
    }
    return s;
}

// A rounded bar with a darker rim line: straight and curved edges in one contour.
Shape bar(double w, double h, Rgba fill, Rgba rim) {
    LineStyle line;
    line.width = 40;
    line.color = rim;
    Shape s({FillStyle::solid(fill)}, {line});
    int32_t x = tw(w / 2), y = tw(h / 2), r = tw(h / 2);
    s.moveTo(-x + r, -y).fill1(1).line(1);
    s.lineTo(x - r, -y).curveTo(x, -y, x, 0).curveTo(x, y, x - r, y);
    s.lineTo(-x + r, y).curveTo(-x, y, -x, 0).curveTo(-x, -y, -x + r, -y);
    return s;
}

struct Actor {
    uint16_t id;
    uint16_t depth;
};

}  // namespace

// The caption, 36 px high in white, centred on the text's origin, baseline at y 0.
Bytes captionText(uint16_t id, uint16_t fontId, const FontDesc& font, const std::u32string& text) {
    const double k = 36.0 * kTwips / 20480;
    TextRecord r;
    r.fontId = fontId;
    r.height = static_cast<uint16_t>(36 * kTwips);
    r.color = Rgba{255, 255, 255, 230};
    int32_t width = 0;
    for (char32_t c : text) {
        uint32_t index = 0;
        while (font.glyphs[index].code != c) ++index;
        int32_t advance = static_cast<int32_t>(std::lround(font.glyphs[index].advance * k));
        r.glyphs.push_back({index, advance});
        width += advance;
    }
    r.x = static_cast<int16_t>(-width / 2);
    r.y = 0;
    Rect bounds{-width / 2, width / 2, -tw(36), tw(10)};
    return defineText(id, bounds, Matrix(), {r}, 2);
}

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: samplemovie OUT.swf FONT.ttf\n");
        return 2;
    }
    const std::u32string caption = U"Omberly sample movie";
    FontDesc font;
    font.name = "Sample Sans";
    font.bold = true;
    if (!fontFromTrueTypeFile(argv[2], caption, font)) {
        std::fprintf(stderr, "samplemovie: cannot read the font %s\n", argv[2]);
        return 1;
    }
    Movie movie(8, Rect{0, tw(800), 0, tw(600)}, 30.0);
    movie.setBackgroundColor({16, 32, 64, 255});

    movie.defineShape(1, star(5, 110, 45, {255, 170, 20, 255}, {120, 60, 0, 255}), 2);
    movie.defineShape(2, ring(70, 40, {40, 200, 120, 255}, {240, 240, 240, 255}), 2);
    movie.defineShape(3, flower(5, 70, {230, 60, 90, 255}), 2);
    movie.defineShape(4, bar(260, 50, {90, 140, 255, 255}, {20, 40, 120, 255}), 2);
    movie.defineShape(5, flower(4, 30, {255, 255, 255, 255}), 2);
    movie.tag(swf::kTagDefineFont3, defineFont2(6, font));
    movie.tag(swf::kTagDefineText2, captionText(7, 6, font, caption));

    const Actor starA{1, 10}, ringA{2, 20}, flowerA{3, 30}, barA{4, 5};
    for (int f = 0; f < kFrames; ++f) {
        double t = 2 * kPi * f / kFrames;  // one full cycle per loop
        bool first = f == 0;
        auto place = [&](const Actor& a, const Matrix& m, std::optional<CxForm> cx = {}) {
            Place p;
            p.depth = a.depth;
            p.move = !first;
            if (first) p.character = a.id;
            p.matrix = m;
            p.cxform = cx;
            movie.placeObject2(p);
        };
        place(barA, Matrix::transform(1, 1, -t / 2, tw(400), tw(300) + tw(180 * std::sin(t))));
        place(starA, Matrix::transform(1, 1, t, tw(400 + 250 * std::cos(t)), tw(300 + 150 * std::sin(2 * t))));
        place(ringA,
              Matrix::transform(1 + 0.4 * std::sin(2 * t), 1 + 0.4 * std::sin(2 * t), 0, tw(180 + 60 * std::cos(t)),
                                tw(420)),
              CxForm::alpha(0.75));
        place(flowerA, Matrix::transform(1.2, 0.8 + 0.4 * std::cos(t), t * 2, tw(620), tw(160 + 40 * std::sin(3 * t))),
              CxForm::alpha(0.5 + 0.3 * std::cos(t)));
        // Sparkles appear in the second half of the loop and leave again.
        for (int i = 0; i < 4; ++i) {
            uint16_t depth = static_cast<uint16_t>(40 + i);
            if (f == kFrames / 2) {
                Place p;
                p.depth = depth;
                p.character = 5;
                p.matrix = Matrix::translate(tw(140 + 170 * i), tw(80));
                p.cxform = CxForm::alpha(0.6);
                movie.placeObject2(p);
            } else if (f > kFrames / 2) {
                double s = 0.5 + 0.5 * std::sin(t * 4 + i);
                Place p;
                p.depth = depth;
                p.move = true;
                p.matrix = Matrix::transform(s, s, t * 3, tw(140 + 170 * i), tw(80 + 40 * i * std::sin(t)));
                movie.placeObject2(p);
            }
        }
        if (first) {
            Place caption;
            caption.depth = 50;
            caption.character = 7;
            caption.matrix = Matrix::translate(tw(400), tw(560));
            movie.placeObject2(caption);
        }
        if (f == kFrames - 1)
            for (int i = 0; i < 4; ++i) movie.removeObject2(static_cast<uint16_t>(40 + i));
        movie.showFrame();
    }
    movie.end();

    Bytes file = movie.finish(Compression::kZlib);
    FILE* out = std::fopen(argv[1], "wb");
    if (!out || std::fwrite(file.data(), 1, file.size(), out) != file.size() || std::fclose(out) != 0) {
        std::fprintf(stderr, "samplemovie: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
