// Fonts, static text and text fields: movies with a small test font (square and bar glyphs)
// rendered, and the pure parts (HTML, UTF-8) checked directly.
#include "fixtures.h"

#include "swfplayer/format/character.h"
#include "swfplayer/format/textformat.h"
#include "swfplayer/text/textfield.h"
#include "swfplayer/text/truetype.h"
#include "swfwriter/textwriter.h"

#include <cmath>
#include <filesystem>

namespace {

using namespace fixtures;
using swfwriter::Rgba;

constexpr uint32_t kWhite = 0xFFFFFF, kRed = 0xFF0000, kBlue = 0x0000FF;

// Glyph 0 'A': a square filling the EM above the baseline; glyph 1 'B': the left half of it;
// glyph 2 ' ': blank. unit = EM / 1024 (1 for DefineFont2, 20 for DefineFont3); every
// advance is one EM.
swfwriter::FontDesc testFont(int unit, const std::string& name = "Box") {
    swfwriter::FontDesc f;
    f.name = name;
    f.ascent = static_cast<uint16_t>(1024 * unit);
    f.descent = 0;
    auto glyph = [&](uint16_t code, int width) {
        swfwriter::Shape s({swfwriter::FillStyle::solid(Rgba{})}, {});
        if (width > 0) s.fill1(1).rect(0, -1024 * unit, width * unit, 0);
        return swfwriter::Glyph{code, s, static_cast<int16_t>(1024 * unit)};
    };
    f.glyphs = {glyph(' ', 0), glyph('A', 1024), glyph('B', 512)};
    return f;
}

void addFont(swfwriter::Movie& m, uint16_t id, int version, const std::string& name = "Box") {
    m.tag(version == 3 ? swf::kTagDefineFont3 : swf::kTagDefineFont2,
          swfwriter::defineFont2(id, testFont(version == 3 ? 20 : 1, name)));
}

swf::Surface render(const std::shared_ptr<const swf::Movie>& movie, std::shared_ptr<swf::FontSource> fonts = nullptr) {
    swf::Player p(movie);
    if (fonts) p.setDeviceFonts(std::move(fonts));
    swf::Surface s(100, 100);
    p.render(s, swf::Quality::kLow);
    return s;
}

// Pixels of one colour in a rectangle [x0, x1) × [y0, y1).
int count(const swf::Surface& s, uint32_t color, int x0 = 0, int y0 = 0, int x1 = 100, int y1 = 100) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += rgb(s, x, y) == color;
    return n;
}

// A static text of glyph indices at (x, y) twips, 20 px high, in red.
std::shared_ptr<const swf::Movie> staticText(int fontVersion, int textVersion,
                                             std::vector<std::pair<uint32_t, int32_t>> glyphs, uint16_t height = 400,
                                             uint16_t fontId = 1) {
    return movieOf([&](swfwriter::Movie& m) {
        addFont(m, 1, fontVersion);
        swfwriter::TextRecord r;
        r.fontId = fontId;
        r.height = height;
        r.color = Rgba{255, 0, 0, 255};
        r.x = 200;
        r.y = 600;
        r.glyphs = std::move(glyphs);
        m.tag(textVersion == 2 ? swf::kTagDefineText2 : swf::kTagDefineText,
              swfwriter::defineText(2, {0, 2000, 0, 2000}, {}, {r}, textVersion));
        m.placeObject2(placeNew(1, 2));
        m.showFrame();
    });
}

TEST(StaticText, AGlyphAndAShapeOfOneOutlineDrawAlikeAtLowQuality) {
    // An ellipse of 40000 by 36000 units, as a DefineFont3 glyph drawn 320 twips high (1/64
    // twip a unit) and as a shape placed at a scale of 1/64: both are flattened in their own
    // units to the same tolerance, so the pixel centres along their curves fall alike.
    // Flattened to a tenth of a device pixel instead, the shape differs in 11 pixels.
    swfwriter::Shape outline({swfwriter::FillStyle::solid(Rgba{255, 0, 0, 255})}, {});
    outline.fill1(1).ellipse(42000, -40000, 40000, 36000);
    auto draw = [&](bool glyph) {
        auto movie = movieOf([&](swfwriter::Movie& m) {
            if (glyph) {
                swfwriter::FontDesc font;
                font.name = "Ellipse";
                font.ascent = 20480;
                font.glyphs = {swfwriter::Glyph{'O', outline, 20480}};
                m.tag(swf::kTagDefineFont3, swfwriter::defineFont2(1, font));
                swfwriter::TextRecord r;
                r.fontId = 1;
                r.height = 320;
                r.color = Rgba{255, 0, 0, 255};
                r.x = 0;
                r.y = 0;
                r.glyphs = {{0, 320}};
                m.tag(swf::kTagDefineText2, swfwriter::defineText(2, {0, 2000, -2000, 0}, {}, {r}, 2));
            } else {
                m.defineShape(2, outline);
            }
            m.placeObject2(
                placeNew(1, 2, swfwriter::Matrix::transform(glyph ? 1 : 1.0 / 64, glyph ? 1 : 1.0 / 64, 0, 33, 1717)));
            m.showFrame();
        });
        return render(movie);
    };
    swf::Surface a = draw(true), b = draw(false);
    int red = 0, differ = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            red += rgb(a, x, y) == kRed;
            differ += rgb(a, x, y) != rgb(b, x, y);
        }
    EXPECT_GT(red, 1000);
    EXPECT_EQ(differ, 0);
}

TEST(StaticText, GlyphsAtTheirRecordPositionsInEitherUnit) {
    struct Case {
        int font, text;
    } cases[] = {{2, 1}, {2, 2}, {3, 1}, {3, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "DefineFont" << c.font << ", DefineText" << c.text);
        // 'A' (a 20 px square from x 10, baseline 30), then 'B' (the left half) after it.
        swf::Surface s = render(staticText(c.font, c.text, {{1, 400}, {2, 400}}));
        EXPECT_EQ(count(s, kRed, 10, 10, 30, 30), 400);
        EXPECT_EQ(count(s, kRed, 30, 10, 40, 30), 200);
        EXPECT_EQ(count(s, kRed), 600);
    }
}

TEST(StaticText, BadRecordsSkipTheirGlyphsAndKeepTheRest) {
    struct Case {
        const char* what;
        uint16_t height, fontId;
        uint32_t badIndex;
    } cases[] = {
        {"glyph index past the font", 400, 1, 7},
        {"font height zero", 0, 1, 7},
        {"font id naming no font", 400, 9, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        swf::Surface s = render(staticText(2, 2, {{c.badIndex, 400}, {1, 400}}, c.height, c.fontId));
        // Only the valid glyph of a valid record draws, after the skipped one's advance.
        int expected = c.height > 0 && c.fontId == 1 ? 400 : 0;
        EXPECT_EQ(count(s, kRed, 30, 10, 50, 30), expected);
        EXPECT_EQ(count(s, kRed), expected);
    }
}

TEST(Fonts, OffsetsOutsideTheTagLeaveBlankGlyphs) {
    Bytes font = swfwriter::defineFont2(1, testFont(1));
    // The first glyph offset (after id, flags, language, name, count) points far away.
    size_t firstOffset = 2 + 1 + 1 + 1 + 3 + 2;
    font[firstOffset] = 0xFF;
    font[firstOffset + 1] = 0xFF;
    auto movie = movieOf([&](swfwriter::Movie& m) { m.tag(swf::kTagDefineFont2, font); });
    const auto* c = movie->character(1);
    ASSERT_TRUE(c && c->kind == swf::CharacterKind::kFont);
    const swf::Font& f = static_cast<const swf::FontCharacter*>(c)->font;
    ASSERT_EQ(f.glyphs.size(), 3u);
    EXPECT_TRUE(f.glyphs[0].layers.empty());
    EXPECT_FALSE(f.glyphs[1].layers.empty());
    EXPECT_EQ(f.glyphOf('B'), 2);
    EXPECT_EQ(f.advances[2], 1024);
    EXPECT_EQ(f.name, "Box");
}

TEST(Fonts, TruncatedTagsLoadWithoutTheirText) {
    Bytes font = swfwriter::defineFont2(1, testFont(20));
    Bytes text = swfwriter::defineText(2, {0, 2000, 0, 2000}, {}, {{1, 400, Rgba{}, 0, 600, {{1, 400}}}}, 2);
    for (size_t cut = 0; cut < font.size(); cut += 7) {
        auto movie = movieOf([&](swfwriter::Movie& m) {
            m.tag(swf::kTagDefineFont3, Bytes(font.begin(), font.begin() + cut));
            m.tag(swf::kTagDefineText2, Bytes(text.begin(), text.begin() + cut % text.size()));
            m.placeObject2(placeNew(1, 2));
            m.showFrame();
        });
        ASSERT_TRUE(movie);
        render(movie);  // must neither crash nor read outside the tags (see the asan run)
    }
}

// An edit text field over the whole stage with the test font, 20 px high.
std::shared_ptr<const swf::Movie> field(swfwriter::EditText f, int fontVersion = 3) {
    return movieOf([&](swfwriter::Movie& m) {
        addFont(m, 1, fontVersion);
        if (!f.fontId) f.fontId = 1;
        f.height = 400;
        if (!f.color) f.color = Rgba{255, 0, 0, 255};
        if (f.bounds.xmax == 0) f.bounds = {0, 2000, 0, 2000};
        m.tag(swf::kTagDefineEditText, swfwriter::defineEditText(2, f));
        m.placeObject2(placeNew(1, 2));
        m.showFrame();
    });
}

TEST(TextField, AlignmentPlacesTheLineInsideGutterAndMargins) {
    struct Case {
        uint8_t align;
        uint16_t leftMargin, rightMargin;
        int x0;  // left edge of "AA" (40 px wide) in pixels
    } cases[] = {
        {0, 0, 0, 2},     // left: the 2 px gutter
        {0, 200, 0, 12},  // left margin 10 px
        {1, 0, 0, 58},    // right: 100 − 2 − 40
        {1, 0, 100, 53},  // right margin 5 px
        {2, 0, 0, 30},    // centre
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "align " << int(c.align) << " margins " << c.leftMargin << "/"
                                        << c.rightMargin);
        swfwriter::EditText f;
        f.flags = swfwriter::kUseOutlines | swfwriter::kReadOnly;
        f.layout = true;
        f.align = c.align;
        f.leftMargin = c.leftMargin;
        f.rightMargin = c.rightMargin;
        f.text = "AA";
        swf::Surface s = render(field(f));
        // The first line's baseline lies one ascent (20 px) below the gutter.
        EXPECT_EQ(count(s, kRed, c.x0, 2, c.x0 + 40, 22), 800);
        EXPECT_EQ(count(s, kRed), 800);
    }
}

TEST(TextField, LinesBreakAtReturnsAndWrapAtSpaces) {
    struct Case {
        const char* text;
        uint16_t flags;
        std::vector<int> rows;  // red pixels per line of 20 px from y 2
    } cases[] = {
        {"AA\rAA", 0, {800, 800}},
        {"AA\nAA", 0, {800, 800}},
        // 96 px of room: "AA AA" (100 px) does not fit, so each line keeps one word.
        {"AA AA AA", swfwriter::kWordWrap | swfwriter::kMultiline, {800, 800, 800}},
        // A word wider than the line breaks between characters.
        {"AAAAAAA", swfwriter::kWordWrap | swfwriter::kMultiline, {1600, 1200}},
        // Without wrapping the line runs past the right edge.
        {"AA AA AA", 0, {800 + 760}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        swfwriter::EditText f;
        f.flags = swfwriter::kUseOutlines | c.flags;
        f.text = c.text;
        swf::Surface s = render(field(f));
        int y = 2;
        for (size_t row = 0; row < c.rows.size(); ++row, y += 20)
            EXPECT_EQ(count(s, kRed, 0, y, 100, y + 20), c.rows[row]) << "line " << row;
        EXPECT_EQ(count(s, kRed, 0, y, 100, 100), 0);
    }
}

TEST(StaticText, GlyphCurvesAreFlattenedInTheFontsUnits) {
    // A disc of eight curves, 61 px across, as a DefineFont3 glyph and as a shape. Flattened
    // in its own units to the two units a shape gets in twips, the glyph covers at low
    // quality exactly the pixel centres inside its true curves (found here by cutting them
    // into 4096 chords each); the shape, whose chords may stray a tenth of a pixel, misses
    // some along the curves.
    const int32_t cx = 12864, cy = -12800, r = 7808;  // glyph units: 1/256 px at 80 px
    auto movie = movieOf([&](swfwriter::Movie& m) {
        swfwriter::FontDesc font;
        font.name = "Disc";
        swfwriter::Shape disc({swfwriter::FillStyle::solid(Rgba{})}, {});
        disc.fill1(1).ellipse(cx, cy, r, r);
        font.glyphs = {swfwriter::Glyph{'O', disc, 20480}};
        m.tag(swf::kTagDefineFont3, swfwriter::defineFont2(1, font));
        m.tag(swf::kTagDefineText2, swfwriter::defineText(2, {0, 2000, 0, 2000}, {},
                                                          {{1, 1600, Rgba{255, 0, 0, 255}, 0, 2000, {{0, 0}}}}, 2));
        m.placeObject2(placeNew(1, 2));
        m.showFrame();
    });
    ASSERT_TRUE(movie);
    const auto* fontChar = static_cast<const swf::FontCharacter*>(movie->character(1));
    ASSERT_TRUE(fontChar && fontChar->font.glyphs.size() == 1);
    // The outline in pixels: glyph units × 80 / 20480 from the baseline at 100 px.
    std::vector<swf::Point> outline;
    const double k = 80.0 / 20480;
    for (const swf::Edge& e : fontChar->font.glyphs[0].layers.at(0).fillPaths.at(0).edges)
        for (int i = 1; i <= 4096; ++i) {
            double t = i / 4096.0, u = 1 - t;
            double x = e.curved ? u * u * e.x0 + 2 * u * t * e.cx + t * t * e.x1 : e.x0 + (e.x1 - e.x0) * t;
            double y = e.curved ? u * u * e.y0 + 2 * u * t * e.cy + t * t * e.y1 : e.y0 + (e.y1 - e.y0) * t;
            outline.push_back({x * k, 100 + y * k});
        }
    auto inside = [&](double px, double py) {
        bool in = false;
        for (size_t i = 0, j = outline.size() - 1; i < outline.size(); j = i++) {
            const swf::Point &a = outline[i], &b = outline[j];
            if ((a.y > py) != (b.y > py) && px < a.x + (py - a.y) * (b.x - a.x) / (b.y - a.y)) in = !in;
        }
        return in;
    };
    swf::Surface s = render(movie);
    int wrong = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) wrong += (rgb(s, x, y) == kRed) != inside(x + 0.5, y + 0.5);
    EXPECT_EQ(wrong, 0);

    auto shape = movieOf([&](swfwriter::Movie& m) {
        swfwriter::Shape disc({swfwriter::FillStyle::solid(Rgba{255, 0, 0, 255})}, {});
        disc.fill1(1).ellipse(0, 0, 10 * r / 128, 10 * r / 128);  // the same disc in twips
        m.defineShape(1, disc);
        m.placeObject2(placeNew(1, 1, swfwriter::Matrix::translate(10 * cx / 128, 2000 + 10 * cy / 128)));
        m.showFrame();
    });
    ASSERT_TRUE(shape);
    swf::Surface plain = render(shape);
    int missed = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) missed += rgb(s, x, y) == kRed && rgb(plain, x, y) != kRed;
    EXPECT_GT(missed, 0);
}

TEST(TextField, TheFontsOwnLeadingDoesNotSpaceLines) {
    // Two lines of 20 px boxes in a font stored with a leading of 0 or of 100 units per 1024:
    // both put the second line right under the first (ascent plus descent make the em);
    // only the format's leading spaces lines.
    for (int16_t leading : {0, 2000}) {
        SCOPED_TRACE(leading);
        auto movie = movieOf([&](swfwriter::Movie& m) {
            swfwriter::FontDesc font = testFont(20);
            font.leading = leading;
            m.tag(swf::kTagDefineFont3, swfwriter::defineFont2(1, font));
            swfwriter::EditText f;
            f.flags = swfwriter::kUseOutlines | swfwriter::kMultiline;
            f.fontId = 1;
            f.height = 400;
            f.color = Rgba{255, 0, 0, 255};
            f.bounds = {0, 2000, 0, 2000};
            f.text = "A\rA";
            m.tag(swf::kTagDefineEditText, swfwriter::defineEditText(2, f));
            m.placeObject2(placeNew(1, 2));
            m.showFrame();
        });
        ASSERT_TRUE(movie);
        swf::Surface s = render(movie);
        EXPECT_EQ(count(s, kRed, 0, 2, 100, 22), 400);   // the first line
        EXPECT_EQ(count(s, kRed, 0, 22, 100, 42), 400);  // the second, right below
    }
}

TEST(TextField, AdvancesAreUnsigned) {
    // 'A' (a 5 px box) advances 35536 DefineFont3 units, stored as 0x8AD0: 34.7 px at 20 px.
    // Read signed it would step 29.3 px backwards and put 'B' off the stage.
    auto movie = movieOf([](swfwriter::Movie& m) {
        swfwriter::FontDesc font = testFont(20);
        font.glyphs[1].outline = swfwriter::Shape({swfwriter::FillStyle::solid(Rgba{})}, {});
        font.glyphs[1].outline.fill1(1).rect(0, -20480, 5120, 0);
        font.glyphs[1].advance = static_cast<int16_t>(35536 - 65536);
        m.tag(swf::kTagDefineFont3, swfwriter::defineFont2(1, font));
        swfwriter::EditText f;
        f.flags = swfwriter::kUseOutlines;
        f.fontId = 1;
        f.height = 400;
        f.color = Rgba{255, 0, 0, 255};
        f.bounds = {0, 2000, 0, 2000};
        f.text = "AB";
        m.tag(swf::kTagDefineEditText, swfwriter::defineEditText(2, f));
        m.placeObject2(placeNew(1, 2));
        m.showFrame();
    });
    ASSERT_TRUE(movie);
    swf::Surface s = render(movie);
    EXPECT_EQ(count(s, kRed, 0, 0, 100, 100), 5 * 20 + 10 * 20);  // both glyphs whole
    EXPECT_EQ(count(s, kRed, 2, 2, 7, 22), 5 * 20);               // 'A' after the gutter
    EXPECT_EQ(count(s, kRed, 37, 2, 47, 22), 10 * 20);            // 'B' 34.7 px on, from 36.7
}

TEST(TextField, MasksAClipThroughItsGlyphsPastItsBox) {
    // "AA" 20 px high in a red field 10 px wide: the glyphs reach 42 px, past the box, as
    // the reference draws them. As the mask of a blue clip over the stage, the clip shows
    // through both glyphs and the field itself is not drawn; removing the mask shows the
    // whole clip again.
    const struct {
        const char* after;
        int blue;
    } cases[] = {{"", 2 * 400}, {"c.setMask(null);", 10000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.after);
        std::vector<std::string> lines;
        auto movie = movieOf([&](swfwriter::Movie& m) {
            m.tag(swf::kTagDefineFont3, swfwriter::defineFont2(1, testFont(20)));
            swfwriter::EditText f;
            f.flags = swfwriter::kUseOutlines;
            f.fontId = 1;
            f.height = 400;
            f.color = Rgba{255, 0, 0, 255};
            f.bounds = {0, 200, 0, 2000};
            f.text = "AA";
            m.tag(swf::kTagDefineEditText, swfwriter::defineEditText(2, f));
            swfwriter::Place p = placeNew(1, 2);
            p.name = "txt";
            m.placeObject2(p);
            m.doAction(swfwriter::compileScript(
                "var c = createEmptyMovieClip('c', 5); c.beginFill(0x0000FF); c.moveTo(0, 0);"
                "c.lineTo(100, 0); c.lineTo(100, 100); c.lineTo(0, 100); trace(c.setMask(txt));" +
                std::string(c.after)));
            m.showFrame();
        });
        ASSERT_TRUE(movie);
        EXPECT_EQ(swf::traceMovie(movie, 1).lines, std::vector<std::string>{"true"});
        swf::Surface s = render(movie);
        EXPECT_EQ(count(s, kBlue), c.blue);
        EXPECT_EQ(count(s, kRed), 0);
        if (c.blue < 10000) EXPECT_EQ(count(s, kBlue, 22, 2, 42, 22), 400);  // the glyph past the box
    }
}

TEST(TextField, BorderAndBackgroundLieOnWholeDevicePixelsAtAnyPlacement) {
    // A bordered 10 px field placed at fractional positions, scaled and slightly rotated:
    // the translation snaps to a pixel, each edge to the first pixel whose centre lies at
    // or past it, and the border stays one device pixel wide, so every pixel is black or
    // white even at high quality.
    struct Case {
        const char* name;
        swfwriter::Matrix m;
        int x0, y0, x1, y1;  // the border's left and top, right and bottom pixel
    } cases[] = {
        {"whole pixels", swfwriter::Matrix::translate(200, 400), 10, 20, 20, 30},
        {"quarter pixels", swfwriter::Matrix::translate(105, 1005), 5, 50, 15, 60},
        {"half pixels", swfwriter::Matrix::translate(410, 1010), 20, 50, 30, 60},
        // 38.2 px, 13.65 px wide: the snapped 38 plus 13.65 reaches 51.65.
        {"scaled", swfwriter::Matrix::transform(1.365, 1.365, 0, 764, 964), 38, 48, 52, 62},
        {"rotated a little", swfwriter::Matrix::transform(1, 1, 0.001, 200, 400), 10, 20, 20, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto movie = movieOf([&](swfwriter::Movie& m) {
            swfwriter::EditText f;
            f.flags = swfwriter::kBorder;
            f.bounds = {0, 200, 0, 200};
            f.text = "";
            m.tag(swf::kTagDefineEditText, swfwriter::defineEditText(2, f));
            m.placeObject2(placeNew(1, 2, c.m));
            m.showFrame();
        });
        ASSERT_TRUE(movie);
        swf::Surface s = render(movie);
        int grey = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x) grey += rgb(s, x, y) != 0 && rgb(s, x, y) != kWhite;
        EXPECT_EQ(grey, 0);
        int mid = (c.y0 + c.y1) / 2, centre = (c.x0 + c.x1) / 2;
        EXPECT_EQ(rgb(s, c.x0, mid), 0u);
        EXPECT_EQ(rgb(s, c.x0 - 1, mid), kWhite);
        EXPECT_EQ(rgb(s, c.x0 + 1, mid), kWhite);
        EXPECT_EQ(rgb(s, c.x1, mid), 0u);
        EXPECT_EQ(rgb(s, c.x1 + 1, mid), kWhite);
        EXPECT_EQ(rgb(s, centre, c.y0), 0u);
        EXPECT_EQ(rgb(s, centre, c.y0 - 1), kWhite);
        EXPECT_EQ(rgb(s, centre, c.y1), 0u);
        EXPECT_EQ(rgb(s, centre, c.y1 + 1), kWhite);
        EXPECT_EQ(rgb(s, c.x1, c.y1), kWhite);  // the corner the border leaves out under a background
    }
}

TEST(TextField, FramesFarBeyondTheSurfaceDrawNothingThere) {
    // The largest scale a matrix stores (32767) and translations near the edge of 32 bits:
    // the snapped frame lies millions of pixels away or spans them; the surface shows only
    // what falls on it.
    struct Case {
        const char* name;
        swfwriter::Matrix m;
        uint32_t centre;  // at (50, 50)
    } cases[] = {
        {"far right", swfwriter::Matrix::translate(2000000000, 0), kWhite},
        {"far left", swfwriter::Matrix::translate(-2000000000, -2000000000), kWhite},
        {"huge", swfwriter::Matrix::transform(32767, 32767, 0, -200000, -200000), kWhite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto movie = movieOf([&](swfwriter::Movie& m) {
            swfwriter::EditText f;
            f.flags = swfwriter::kBorder;
            f.bounds = {0, 200, 0, 200};
            f.text = "";
            m.tag(swf::kTagDefineEditText, swfwriter::defineEditText(2, f));
            m.placeObject2(placeNew(1, 2, c.m));
            m.showFrame();
        });
        ASSERT_TRUE(movie);
        EXPECT_EQ(rgb(render(movie), 50, 50), c.centre);
    }
}

TEST(TextField, BorderPasswordAndHtml) {
    swfwriter::EditText bordered;
    bordered.flags = swfwriter::kUseOutlines | swfwriter::kBorder;
    bordered.bounds = {200, 1800, 200, 1800};
    bordered.text = "";
    swf::Surface s = render(field(bordered));
    EXPECT_EQ(rgb(s, 10, 50), 0x000000u);  // the left border
    EXPECT_EQ(rgb(s, 50, 50), kWhite);     // the background
    EXPECT_EQ(rgb(s, 5, 50), kWhite);      // outside
    // The right and bottom border lie on the pixels just past the box, without the corner
    // pixel they would share.
    EXPECT_EQ(rgb(s, 90, 89), 0x000000u);
    EXPECT_EQ(rgb(s, 89, 90), 0x000000u);
    EXPECT_EQ(rgb(s, 10, 90), 0x000000u);
    EXPECT_EQ(rgb(s, 90, 10), 0x000000u);
    EXPECT_EQ(rgb(s, 90, 90), kWhite);

    // A password field shows '*', which the font lacks: nothing is drawn.
    swfwriter::EditText password;
    password.flags = swfwriter::kUseOutlines | swfwriter::kPassword;
    password.text = "AA";
    EXPECT_EQ(count(render(field(password)), kRed), 0);

    swfwriter::EditText html;
    html.flags = swfwriter::kUseOutlines | swfwriter::kHtml;
    html.text = "<p align=\"right\"><font color=\"#0000FF\">A</font>B</p>";
    s = render(field(html));
    EXPECT_EQ(count(s, kBlue, 58, 2, 78, 22), 400);
    EXPECT_EQ(count(s, kRed, 78, 2, 88, 22), 200);
}

TEST(TextField, ScriptInterfaceSetsAndReadsText) {
    swf::EditTextDef def;
    def.html = true;
    swf::TextField f(def);
    f.setHtmlText("<b>Hello</b> &amp; <i>bye</i><br>next");
    EXPECT_EQ(f.text(), "Hello & bye\rnext");
    uint64_t before = f.version();
    f.setText("plain <b>");
    EXPECT_EQ(f.text(), "plain <b>");
    EXPECT_GT(f.version(), before);
}

TEST(TextField, AdvancesLineMetricsAndAlignmentAreWholeTwips) {
    // 1000 of 1024 units at 250 twips is 244.14 twips: the layout keeps 244, and "AAA" is
    // 732 twips wide. A centred line's room is halved towards zero: an odd 3189 twips
    // (4001 − 2 · 40 gutter − 732) leaves 1594 on the left; a line 311 twips wider than its
    // box starts 155 before the gutter.
    swf::Font font;
    font.hasLayout = true;
    font.ascent = 1000;
    font.codes = {'A'};
    font.advances = {1000};
    font.glyphs.resize(1);
    font.glyphs[0].layers.resize(1);
    font.indexCodes();
    const struct {
        swf::Align align;
        int32_t width;
        double first;  // the first glyph's x
    } cases[] = {{swf::Align::kLeft, 4000, 40},
                 {swf::Align::kCenter, 4001, 40 + 1594},
                 {swf::Align::kCenter, 501, 40 - 155},
                 {swf::Align::kRight, 4001, 4001 - 40 - 732}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        swf::EditTextDef def;
        def.bounds = {0, c.width, 0, 4000};
        def.format.size = 250;
        def.paragraph.align = c.align;
        swf::TextField f(def);
        f.setText("AAA");
        const auto& glyphs = f.layout([&](const swf::CharFormat&) { return &font; }).glyphs;
        ASSERT_EQ(glyphs.size(), 3u);
        EXPECT_EQ(glyphs[0].matrix.tx, c.first);
        EXPECT_EQ(glyphs[1].matrix.tx, c.first + 244);
        EXPECT_EQ(glyphs[2].matrix.tx, c.first + 2 * 244);
        EXPECT_EQ(glyphs[0].matrix.ty, 40 + 244);
    }
}

TEST(TextColor, WhiteGlyphsAreTintedWithMultipliersInEighthsOfEightBits) {
    const struct {
        swf::Rgba color, drawn;
    } cases[] = {
        {{0xFF, 0x99, 0xCC, 255}, {0xFF, 0x98, 0xCB, 255}},
        {{0, 0, 0, 255}, {0, 0, 0, 255}},
        {{255, 255, 255, 255}, {255, 255, 255, 255}},
        {{0x10, 0xCC, 0x99, 0x99}, {0x10, 0xCB, 0x98, 0x98}},
    };
    for (const auto& c : cases) {
        swf::Rgba drawn = swf::glyphColor(c.color).apply(swf::Rgba{255, 255, 255, 255});
        EXPECT_EQ(drawn, c.drawn) << int(c.color.r) << "," << int(c.color.g) << "," << int(c.color.b);
    }
}

TEST(Html, ParagraphsRunsAndEntities) {
    swf::CharFormat base;
    base.face = "Box";
    swf::ParagraphFormat para;
    struct Case {
        const char* html;
        const char* text;  // paragraphs joined with '|'
        bool multiline = false;
    } cases[] = {
        {"a&lt;b&gt;&amp;&quot;&apos;", "a<b>&\"'"},
        {"&#65;&#x42;&bogus;&", "AB&bogus;&"},
        {"one<br>two<p>three</p>four", "one|two|three|four"},
        {"<b><i>never closed", "never closed"},
        {"cut <font", "cut "},
        {"<unknown attr=1>kept</unknown>", "kept"},
        {"l1\r\nl2\nl3", "l1|l2|l3"},
        // A block closed at the end breaks the text after it in a multiline field only.
        {"<p>a</p>", "a"},
        {"<p>a</p>", "a|", true},
        {"<p>a</p><p>b</p>", "a|b|", true},
        {"<p>a</p>\n", "a|", true},
        {"<p>a</p>b", "a|b", true},
        {"a<br>", "a", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.html);
        std::u32string joined;
        auto paragraphs = swf::parseHtml(c.html, base, para, SIZE_MAX, nullptr, c.multiline);
        for (size_t i = 0; i < paragraphs.size(); ++i) {
            if (i) joined.push_back('|');
            for (const auto& run : paragraphs[i].runs) joined += run.text;
        }
        EXPECT_EQ(swf::encodeUtf8(joined), c.text);
    }

    auto p = swf::parseHtml("<p align='center'><font face='Other' size='30' color='#112233'><b>x</b></font>y</p>", base,
                            para, SIZE_MAX);
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].format.align, swf::Align::kCenter);
    ASSERT_EQ(p[0].runs.size(), 2u);
    const swf::CharFormat& x = p[0].runs[0].format;
    EXPECT_EQ(x.face, "Other");
    EXPECT_EQ(x.size, 600);
    EXPECT_TRUE(x.color == (swf::Rgba{0x11, 0x22, 0x33, 255}));
    EXPECT_TRUE(x.bold);
    EXPECT_EQ(p[0].runs[1].format.face, "Box");
    EXPECT_FALSE(p[0].runs[1].format.bold);
}

TEST(Utf8, ValidSequencesDecodeAndStrayBytesStandForThemselves) {
    EXPECT_EQ(swf::decodeUtf8("a\xC3\xA9\xE2\x82\xAC"), (std::u32string{'a', 0xE9, 0x20AC}));
    EXPECT_EQ(swf::decodeUtf8("\xE9t\xC3"), (std::u32string{0xE9, 't', 0xC3}));
    EXPECT_EQ(swf::decodeUtf8("\xC0\x80"), (std::u32string{0xC0, 0x80}));  // overlong
    std::u32string all{'x', 0xE9, 0x20AC, 0x1F600};
    EXPECT_EQ(swf::decodeUtf8(swf::encodeUtf8(all)), all);
}

TEST(DeviceFonts, GenericNamesDrawWithTheInstalledFonts) {
    auto folder = swf::FontFolder::liberation(LIBERATION_DIR);
    auto arial = folder->find("Arial", false, false);
    if (!arial) GTEST_SKIP() << "no Liberation fonts in " << LIBERATION_DIR;
    int a = arial->glyphOf('A');
    ASSERT_GE(a, 0);
    // Liberation Sans has Arial's metrics: 'A' advances 1366/2048 of the EM.
    EXPECT_NEAR(arial->advances[a] / arial->emSquare, 1366.0 / 2048, 1e-3);
    EXPECT_EQ(folder->find("No Such Font", false, false), nullptr);

    swfwriter::EditText f;
    f.flags = swfwriter::kReadOnly;
    f.fontId.reset();
    auto movie = movieOf([&](swfwriter::Movie& m) {
        f.bounds = {0, 2000, 0, 2000};
        f.color = Rgba{255, 0, 0, 255};
        f.text = "Hello";
        m.tag(swf::kTagDefineEditText, swfwriter::defineEditText(2, f));
        m.placeObject2(placeNew(1, 2));
        m.showFrame();
    });
    // Without a font source device text shows nothing; with one, the default family.
    EXPECT_EQ(count(render(movie), kRed), 0);
    EXPECT_GT(count(render(movie, folder), kRed), 20);
}

TEST(DeviceFonts, FieldsLayThemOutOnWholePixels) {
    // At 12.5 px Liberation Sans has fractional advances and an ascent of 11.3 px: a device
    // font is laid out as a hinting rasterizer gives it, advances rounded to whole pixels and
    // the ascent rounded up, so every glyph starts on a pixel and the baseline lies 12 px
    // below the gutter. An embedded font of the same outlines keeps its twips.
    auto arial = swf::FontFolder::liberation(LIBERATION_DIR)->find("Arial", false, false);
    if (!arial) GTEST_SKIP() << "no Liberation fonts in " << LIBERATION_DIR;
    for (bool device : {true, false}) {
        SCOPED_TRACE(device ? "device" : "embedded");
        swf::Font font = *arial;
        font.device = device;
        swf::EditTextDef def;
        def.bounds = {0, 8000, 0, 2000};
        def.format.face = "Arial";
        def.format.size = 250;
        swf::TextField field(def);
        field.setText("Hello, world");
        const swf::TextLayout& l = field.layout([&](const swf::CharFormat&) { return &font; });
        ASSERT_EQ(l.glyphs.size(), 11u);
        int offPixel = 0;
        for (const swf::PlacedGlyph& g : l.glyphs) offPixel += std::fmod(g.matrix.tx, 20) != 0;
        double ascent = std::trunc(font.ascent * 250 / font.emSquare);
        if (device) {
            EXPECT_EQ(offPixel, 0);
            EXPECT_EQ(l.glyphs[0].matrix.ty, 40 + 240);
        } else {
            EXPECT_GT(offPixel, 0);
            EXPECT_EQ(l.glyphs[0].matrix.ty, 40 + ascent);
        }
    }
}

}  // namespace

// A field whose text changes inside a clip drawn through a filter's image: the image is made
// again, and drawing only the changes gives what a new player draws of that frame.
TEST(TextField, ATextChangeInsideAFilteredClipShows) {
    auto movie = movieOf([&](swfwriter::Movie& m) {
        addFont(m, 1, 3);
        swfwriter::EditText f;
        f.flags = swfwriter::kUseOutlines | swfwriter::kReadOnly;
        f.fontId = 1;
        f.height = 400;
        f.color = Rgba{255, 0, 0, 255};
        f.bounds = {0, 2000, 0, 2000};
        f.text = "A";
        m.tag(swf::kTagDefineEditText, swfwriter::defineEditText(2, f));
        swfwriter::TagStream clip;
        swfwriter::Place field = placeNew(1, 2);
        field.name = "t";
        clip.placeObject2(field);
        clip.showFrame();
        m.defineSprite(3, clip);
        swfwriter::Place blurred = placeNew(1, 3);
        blurred.name = "s";
        // One blur of 2 × 2 pixels, one pass.
        blurred.filters = {1, 1, 0, 0, 2, 0, 0, 0, 2, 0, 1 << 3};
        m.placeObject3(blurred);
        m.showFrame();
        m.doAction(swfwriter::compileScript("s.t.text = 'AAB';"));
        m.showFrame();
    });
    ASSERT_TRUE(movie);
    swf::Player changes(movie), fresh(movie);
    swf::Surface first(100, 100), drawn(100, 100), full(100, 100);
    changes.render(drawn, swf::Quality::kHigh);
    first = drawn;
    changes.advance();
    changes.renderChanges(drawn, swf::Quality::kHigh);
    fresh.advance();
    fresh.render(full, swf::Quality::kHigh);
    int changed = 0, differ = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            changed += full.pixel(x, y) != first.pixel(x, y);
            differ += drawn.pixel(x, y) != full.pixel(x, y);
        }
    EXPECT_GT(changed, 100) << "the new text shows";
    EXPECT_EQ(differ, 0);
}
