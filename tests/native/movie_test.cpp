// Loading movies: the header, the tag stream and each tag the player reads.
#include "fixtures.h"
#include "zwsfixture.h"

#include "swfplayer/avm1/program.h"
#include "swfplayer/format/character.h"

using namespace fixtures;
using namespace swfwriter;

namespace {

// Gives the shape with this id, by reference into the movie, which must outlive it. The EXPECT
// does not stop the test, so a missing or different character yields an empty shape; callers then
// use layers.at(0), which throws instead of reading past the end.
const swf::Shape& shapeOf(const swf::Movie& m, uint16_t id) {
    const swf::Character* c = m.character(id);
    EXPECT_TRUE(c && c->kind == swf::CharacterKind::kShape);
    // Static because the function returns a reference to it; a plain local would be gone by then.
    static const swf::Shape none;
    return c && c->kind == swf::CharacterKind::kShape ? static_cast<const swf::ShapeCharacter*>(c)->shape : none;
}

// Picks the placements out of the timeline in file order, passing over the other commands. The
// pointers aim into t.commands, not into the returned vector, so they stay good after a temporary
// result is gone, for as long as the movie lives.
std::vector<const swf::PlaceCommand*> placesOf(const swf::TimelineDef& t) {
    std::vector<const swf::PlaceCommand*> out;
    for (const swf::Command& c : t.commands)
        if (const auto* p = std::get_if<swf::PlaceCommand>(&c)) out.push_back(p);
    return out;
}

}  // namespace

TEST(Header, PlainAndCompressedFilesLoadAlike) {
    Movie w(9, Rect{0, 11000, 0, 8000}, 12.5);
    w.defineShape(1, rectShape(0, 0, 10, 10, {255, 0, 0, 255}));
    w.showFrame();
    w.showFrame();
    w.end();
    // The same writer is finished twice, so the two files differ in nothing but their compression.
    for (Compression c : {Compression::kNone, Compression::kZlib}) {
        auto m = load(w.finish(c));
        ASSERT_TRUE(m);
        EXPECT_EQ(m->version(), 9);
        EXPECT_DOUBLE_EQ(m->frameRate(), 12.5);
        EXPECT_EQ(m->frameCount(), 2u);
        // The header holds twips, 20 to a pixel: 11000 / 20 = 550 and 8000 / 20 = 400.
        EXPECT_DOUBLE_EQ(m->width(), 550);
        EXPECT_DOUBLE_EQ(m->height(), 400);
        EXPECT_TRUE(m->character(1));
        EXPECT_TRUE(m->timeline().hasEnd);
    }
}

// Each case must be refused and must say why. The reason is matched as a part of the message, so
// the rest of the wording may change without breaking the test.
TEST(Header, FilesThatCannotBePlayedAreRefusedWithAReason) {
    Bytes good = newMovie().finish();
    // Copies the good file and changes one byte. Bytes 0 to 2 are the signature, byte 3 is the
    // version and bytes 4 to 7 are the length, lowest byte first.
    auto variant = [&](size_t at, uint8_t value) {
        Bytes b = good;
        b[at] = value;
        return b;
    };
    // Turns the signature into ZWS while the body stays as it was, so the reader takes plain movie
    // bytes for an LZMA header and stream.
    Bytes lzma = variant(0, 'Z');
    struct Case {
        const char* what;
        Bytes file;
        const char* reason;  // part of the message
    } cases[] = {
        {"empty", {}, "too short"},
        {"shorter than the fixed header", Bytes(good.begin(), good.begin() + 7), "too short"},
        {"not SWF", variant(0, 'X'), "not an SWF"},
        {"bad second letter", variant(1, 'X'), "not an SWF"},
        {"ZWS signature over data that is no LZMA stream", lzma, "truncated"},
        {"version 0", variant(3, 0), "version 0"},
        {"length below 8",
         [&] {
             Bytes b = good;
             // A length of 7 is one less than the 8 bytes of the fixed header itself, the largest
             // value that must be refused.
             b[4] = 7;
             b[5] = b[6] = b[7] = 0;
             return b;
         }(),
         "below 8"},
        {"header cut inside the RECT", Bytes(good.begin(), good.begin() + 12), "truncated"},
    };
    for (const Case& c : cases) {
        // Declared inside the loop so that a message left by an earlier case cannot satisfy a
        // later one.
        std::string why;
        EXPECT_FALSE(load(c.file, &why)) << c.what;
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.what << ": " << why;
    }
}

// Gaps in a file that must not stop it from loading: no frame rate, no ShowFrame, no End, a wrong
// length and a compressed stream that stops early.
TEST(Header, FrameRateZeroFallsBackAndFramesAreCounted) {
    Movie w(8, Rect{0, 2000, 0, 2000}, 0.0);
    auto noFrames = load(w.finish());
    ASSERT_TRUE(noFrames);
    EXPECT_DOUBLE_EQ(noFrames->frameRate(), swf::Movie::kFallbackFrameRate);
    EXPECT_EQ(noFrames->frameCount(), 1u);  // no ShowFrame: one frame
    EXPECT_FALSE(noFrames->timeline().hasEnd);

    // FileLength larger than the data, and a compressed stream cut short: what is there plays.
    Movie v = newMovie();
    v.showFrame();
    v.showFrame();
    v.showFrame();
    v.end();
    Bytes file = v.finish();
    // Sets the low half of the length to 65535, far more than these few tags take up. The data
    // that is present decides where reading ends, so all three frames count.
    file[4] = 0xFF;
    file[5] = 0xFF;
    auto longer = load(file);
    ASSERT_TRUE(longer);
    EXPECT_EQ(longer->frameCount(), 3u);
    Bytes packed = v.finish(Compression::kZlib);
    packed.resize(packed.size() - 6);  // drops the Adler-32 and some data
    EXPECT_TRUE(load(packed));
}

TEST(TagStream, UnknownTagsAreSkippedAndTagsAfterTheLastFrameNeverRun) {
    auto m = movieOf([](Movie& w) {
        w.defineShape(1, rectShape(0, 0, 10, 10, {255, 0, 0, 255}));
        w.tag(200, Bytes{1, 2, 3, 4, 5});                 // unknown
        w.tag(swf::kTagDefineShape, Bytes(70, 0), true);  // long form, garbage body: only this tag fails
        w.placeObject2(placeNew(1, 1));
        w.showFrame();
        w.removeObject2(1);  // after the last ShowFrame
        w.end();
        w.tag(swf::kTagShowFrame, {});  // after End: never read
    });
    ASSERT_TRUE(m);
    // The ShowFrame written after End would make this 2 if reading went on.
    EXPECT_EQ(m->frameCount(), 1u);
    // The one command is the placement. The RemoveObject2 that follows the last ShowFrame belongs
    // to no frame and is dropped, and the two bad tags leave nothing behind.
    EXPECT_EQ(m->timeline().commands.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<swf::PlaceCommand>(m->timeline().commands[0]));
}

TEST(TagStream, ATagLongerThanTheRestEndsTheStream) {
    Movie w = newMovie();
    w.showFrame();
    w.showFrame();
    Bytes file = w.finish();
    // A long header claiming 1000 bytes where only a few follow.
    for (uint8_t b : {0xBF, 0x00, 0xE8, 0x03, 0x00, 0x00, 0x40, 0x00}) file.push_back(b);
    auto m = load(file);
    ASSERT_TRUE(m);
    // The header 0x00BF is tag 2 with the length field 63, which means that a 32-bit length
    // follows: E8 03 00 00 is 1000. The last two bytes, 0x0040, would read as a ShowFrame. A count
    // of 2 and not 3 shows that reading did not resume inside the oversized tag.
    EXPECT_EQ(m->frameCount(), 2u);
    EXPECT_FALSE(m->timeline().hasEnd);
}

// Writes one shape in all four versions of the tag, so a difference between the results can come
// from the version alone.
TEST(DefineShape, ColoursAndStyleArraysPerVersion) {
    LineStyle line;
    line.width = 40;
    line.color = {10, 20, 30, 128};
    Shape s({FillStyle::solid({200, 100, 50, 60})}, {line});
    s.fill1(1).line(1).rect(0, 0, 200, 100);
    auto m = movieOf([&](Movie& w) {
        // The id equals the version, which lets the loop below look each shape up by its version
        // number.
        for (int version = 1; version <= 4; ++version) w.defineShape(uint16_t(version), s, version);
    });
    ASSERT_TRUE(m);
    for (int version = 1; version <= 4; ++version) {
        SCOPED_TRACE(version);
        const swf::Shape& shape = shapeOf(*m, uint16_t(version));
        ASSERT_EQ(shape.layers.size(), 1u);
        const swf::ShapeLayer& layer = shape.layers[0];
        ASSERT_EQ(layer.fills.size(), 1u);
        ASSERT_EQ(layer.lines.size(), 1u);
        // Versions 1 and 2 store RGB: alpha is opaque.
        uint8_t alpha = version >= 3 ? 60 : 255, lineAlpha = version >= 3 ? 128 : 255;
        EXPECT_EQ(layer.fills[0].color, (swf::Rgba{200, 100, 50, alpha}));
        EXPECT_EQ(layer.lines[0].color, (swf::Rgba{10, 20, 30, lineAlpha}));
        EXPECT_DOUBLE_EQ(layer.lines[0].width, 40);
        ASSERT_EQ(layer.fillPaths.size(), 1u);
        EXPECT_EQ(layer.fillPaths[0].edges.size(), 4u);
        ASSERT_EQ(layer.strokes.size(), 1u);
        EXPECT_EQ(layer.strokes[0].edges.size(), 4u);
        EXPECT_DOUBLE_EQ(shape.bounds.x0, -20);  // edges grown by half the line width
        EXPECT_DOUBLE_EQ(shape.bounds.x1, 220);
        EXPECT_FALSE(shape.nonZero);
    }
}

// An edge with a fill on both sides goes into the path of each style. The copy for fill0 runs
// backwards, so code that uses the paths need not know which side an edge was recorded for.
TEST(DefineShape, Fill0EdgesAreReversedSoEveryStyleLiesOnTheRight) {
    // One edge between two regions: fill0 = 1 on the left, fill1 = 2 on the right.
    Shape s({FillStyle::solid({255, 0, 0, 255}), FillStyle::solid({0, 0, 255, 255})}, {});
    s.moveTo(100, 0).fill0(1).fill1(2).lineTo(100, 300).curveTo(150, 350, 200, 300);
    auto m = movieOf([&](Movie& w) { w.defineShape(1, s); });
    ASSERT_TRUE(m);
    const swf::ShapeLayer& layer = shapeOf(*m, 1).layers.at(0);
    ASSERT_EQ(layer.fillPaths.size(), 2u);
    const swf::FillPath &left = layer.fillPaths[0], &right = layer.fillPaths[1];
    // The file counts styles from 1, with 0 for none, but the loaded paths index the style arrays
    // from 0: fill0(1) becomes style 0 and fill1(2) becomes style 1.
    EXPECT_EQ(left.style, 0u);
    EXPECT_EQ(right.style, 1u);
    ASSERT_EQ(right.edges.size(), 2u);
    ASSERT_EQ(left.edges.size(), 2u);
    EXPECT_EQ(right.edges[0].y0, 0);  // as recorded
    EXPECT_EQ(right.edges[0].y1, 300);
    EXPECT_EQ(left.edges[0].y0, 300);  // reversed
    EXPECT_EQ(left.edges[0].y1, 0);
    // Each edge is turned round in its place and the list keeps its order, so the curve is still
    // second. Its ends swap, 100→200 becoming 200→100, while the control point (150, 350) stays.
    const swf::Edge& curve = left.edges[1];
    EXPECT_TRUE(curve.curved);
    EXPECT_EQ(curve.x0, 200);
    EXPECT_EQ(curve.x1, 100);
    EXPECT_EQ(curve.cx, 150);
    EXPECT_EQ(curve.cy, 350);
}

// A stroke run is a chain of edges drawn in one go with one line style. Where runs begin matters
// for joins and caps, so the test draws each event that may or may not split one.
TEST(DefineShape, StrokeRunsSplitAtMovesAndLineChangesAndNewStylesStartLayers) {
    LineStyle thin, thick;
    thin.width = 20;
    thick.width = 100;
    Shape s({FillStyle::solid({255, 0, 0, 255})}, {thin, thick});
    s.line(2).lineTo(100, 0).lineTo(100, 100);  // run A (style 2)
    s.fill0(1).lineTo(0, 100);                  // a fill change keeps the run
    s.moveTo(0, 0).lineTo(0, 50);               // a move starts run B
    s.line(1).lineTo(0, 60);                    // a line change starts run C (style 1)
    s.line(0).lineTo(0, 70);                    // no line: not stroked
    s.line(3).lineTo(0, 80);                    // out of range: none
    s.newStyles({FillStyle::solid({0, 255, 0, 255})}, {thick});
    // Indexes count from 1 again in the new style arrays, so fill1(1) and line(1) mean the green
    // fill and the thick line given just above. fill0(0) clears the fill set earlier.
    s.fill0(0).fill1(1).line(1).rect(500, 500, 600, 600);
    auto m = movieOf([&](Movie& w) { w.defineShape(1, s, 2); });
    ASSERT_TRUE(m);
    const swf::Shape& shape = shapeOf(*m, 1);
    ASSERT_EQ(shape.layers.size(), 2u);
    const swf::ShapeLayer& first = shape.layers[0];
    ASSERT_EQ(first.strokes.size(), 3u);
    // Sorted by style, record order within a style.
    EXPECT_EQ(first.strokes[0].style, 0u);
    EXPECT_EQ(first.strokes[0].edges.size(), 1u);
    EXPECT_EQ(first.strokes[1].style, 1u);
    EXPECT_EQ(first.strokes[1].edges.size(), 3u);
    EXPECT_EQ(first.strokes[2].style, 1u);
    EXPECT_EQ(first.strokes[2].edges.size(), 1u);
    ASSERT_EQ(first.fillPaths.size(), 1u);
    // The five are the lineTo calls from the fill change on, to y = 100, 50, 60, 70 and 80. Edges
    // with no line still bound the fill, and the move adds no edge.
    EXPECT_EQ(first.fillPaths[0].edges.size(), 5u);  // fill0 stays set until the new styles
    const swf::ShapeLayer& second = shape.layers[1];
    EXPECT_EQ(second.fills.at(0).color, (swf::Rgba{0, 255, 0, 255}));
    EXPECT_EQ(second.fillPaths.at(0).edges.size(), 4u);
    EXPECT_EQ(second.strokes.at(0).edges.size(), 4u);
}

TEST(DefineShape, Shape4FlagsAndLineStyle2) {
    LineStyle l;
    l.width = 60;
    l.startCap = 2;
    l.endCap = 1;
    l.join = 2;
    l.miterLimit = 2.5;
    l.noHScale = true;
    l.noClose = true;
    // A copy of the first style with another join and a gradient, so that a plain and a filled
    // line stand side by side in one array.
    LineStyle filled = l;
    filled.join = 1;
    filled.fill = FillStyle::gradientFill(swf::kFillLinearGradient, Matrix(),
                                          Gradient{1, 1, {{0, {0, 0, 0, 255}}, {255, {255, 255, 255, 255}}}, 0});
    Shape s({FillStyle::solid({1, 2, 3, 4})}, {l, filled});
    s.fill1(1).line(1).rect(0, 0, 100, 100);
    auto m = movieOf([&](Movie& w) {
        w.defineShape(1, s, 4);
        // The same with the non-zero winding flag set (last byte before the styles).
        BitWriter b;
        b.ui16(2);
        writeRect(b, s.bounds());
        // The tag holds two rectangles, the bounds with the strokes and those of the edges alone.
        // Writing the same one twice is enough, as this shape is checked for its winding flag and
        // nothing else.
        writeRect(b, s.bounds());
        b.ui8(0x04);
        b.bytes(s.encodeWithStyle(4));
        w.tag(swf::kTagDefineShape4, b.data());
    });
    ASSERT_TRUE(m);
    const swf::Shape& shape = shapeOf(*m, 1);
    EXPECT_FALSE(shape.nonZero);
    EXPECT_TRUE(shapeOf(*m, 2).nonZero);
    const swf::LineStyle& a = shape.layers.at(0).lines.at(0);
    // The file stores caps and joins as numbers: start cap 2 is square, end cap 1 is none, join 2
    // is miter and, on the second line, join 1 is bevel. The two caps differ so that swapping them
    // would show.
    EXPECT_EQ(a.startCap, swf::Cap::kSquare);
    EXPECT_EQ(a.endCap, swf::Cap::kNone);
    EXPECT_EQ(a.join, swf::Join::kMiter);
    EXPECT_DOUBLE_EQ(a.miterLimit, 2.5);
    EXPECT_TRUE(a.noHScale);
    EXPECT_FALSE(a.noVScale);
    EXPECT_TRUE(a.noClose);
    EXPECT_FALSE(a.hasFill);
    // No colour was set on this style, and it reads as opaque black.
    EXPECT_EQ(a.color, (swf::Rgba{0, 0, 0, 255}));
    const swf::LineStyle& b = shape.layers.at(0).lines.at(1);
    EXPECT_EQ(b.join, swf::Join::kBevel);
    ASSERT_TRUE(b.hasFill);
    EXPECT_EQ(b.fill.kind, swf::FillKind::kLinear);
    // The first two numbers of the gradient are its spread and its interpolation; 1 and 1 mean
    // reflect and linear RGB.
    EXPECT_EQ(b.fill.gradient.spread, swf::Spread::kReflect);
    EXPECT_TRUE(b.fill.gradient.linearRgb);
    EXPECT_EQ(b.fill.gradient.stops.size(), 2u);
}

// The style array is read as a whole, so all three gradients are checked though the rectangle uses
// just the first.
TEST(DefineShape, GradientStopsKeepTheirOrderAndEmptyGradientsBecomeBlack) {
    Gradient unsorted{0, 0, {{200, {1, 1, 1, 255}}, {10, {2, 2, 2, 255}}, {100, {3, 3, 3, 255}}}, 0};
    Shape s({FillStyle::gradientFill(swf::kFillRadialGradient, Matrix(), unsorted),
             FillStyle::gradientFill(swf::kFillLinearGradient, Matrix(), Gradient{}),
             FillStyle::gradientFill(swf::kFillFocalGradient, Matrix(), Gradient{0, 0, {{0, {}}}, -1.0})},
            {});
    s.fill1(1).rect(0, 0, 10, 10);
    auto m = movieOf([&](Movie& w) { w.defineShape(1, s, 3); });
    ASSERT_TRUE(m);
    const auto& fills = shapeOf(*m, 1).layers.at(0).fills;
    ASSERT_EQ(fills.size(), 3u);
    const auto& stops = fills[0].gradient.stops;
    ASSERT_EQ(stops.size(), 3u);
    // The ratios stay 200, 10, 100 as written. Code that looks up a colour between stops must not
    // assume that they ascend.
    EXPECT_EQ(stops[0].ratio, 200);
    EXPECT_EQ(stops[1].ratio, 10);
    EXPECT_EQ(stops[2].ratio, 100);
    // A gradient written without stops gets one opaque black stop, so later code finds at least
    // one colour in it.
    ASSERT_EQ(fills[1].gradient.stops.size(), 1u);
    EXPECT_EQ(fills[1].gradient.stops[0].color, (swf::Rgba{0, 0, 0, 255}));
    EXPECT_EQ(fills[2].kind, swf::FillKind::kFocal);
    EXPECT_GT(fills[2].gradient.focalPoint, -1.0);  // kept inside the circle
    EXPECT_LT(fills[2].gradient.focalPoint, -0.99);
}

// Shapes and morph shapes read their fill styles alike: a focal point on the circle (±1, where
// the gradient has no finite value on the far side) is kept just inside it; any other is kept.
TEST(FillStyles, FocalPointsOfShapesAndMorphShapesAreKeptInsideTheCircle) {
    // For a point on the circle the range leaves open how far inside it is moved. For the others
    // both ends are equal, so the value must come back exactly; 0.5 and -0.25 fit the file's 8.8
    // fixed-point numbers without rounding.
    const struct {
        double written, readLow, readHigh;
    } cases[] = {{1.0, 0.99, 0.999}, {-1.0, -0.999, -0.99}, {0.5, 0.5, 0.5}, {0.0, 0.0, 0.0}, {-0.25, -0.25, -0.25}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        const Gradient gradient{0, 0, {{0, {255, 0, 0, 255}}, {255, {0, 0, 255, 255}}}, c.written};
        Shape plain({FillStyle::gradientFill(swf::kFillFocalGradient, Matrix(), gradient)}, {});
        plain.fill1(1).rect(0, 0, 10, 10);
        MorphFillStyle morph;
        morph.type = swf::kFillFocalGradient;
        morph.startGradient = morph.endGradient = gradient;
        // The end gets a focal point of its own, 0, so that a reader which used one value for both
        // ends, or read them in the wrong order, would fail.
        morph.endGradient.focalPoint = 0.0;
        // The gradient is passed as `morph` in defineMorphShape; these two shapes supply the edges
        // and carry one default style each.
        Shape start(std::vector<FillStyle>(1), {}), end(std::vector<FillStyle>(1), {});
        start.fill0(1).rect(0, 0, 10, 10);
        end.rect(0, 0, 20, 20);
        auto m = movieOf([&](Movie& w) {
            w.defineShape(1, plain, 4);
            w.defineMorphShape(2, {morph}, {}, start, end);
        });
        ASSERT_TRUE(m);
        const double read = shapeOf(*m, 1).layers.at(0).fills.at(0).gradient.focalPoint;
        EXPECT_GE(read, c.readLow);
        EXPECT_LE(read, c.readHigh);
        const swf::Character* character = m->character(2);
        ASSERT_TRUE(character && character->kind == swf::CharacterKind::kMorphShape);
        const auto& fill = static_cast<const swf::MorphShapeCharacter*>(character)->morph.fills.at(0);
        EXPECT_EQ(fill.start.kind, swf::FillKind::kFocal);
        EXPECT_EQ(fill.start.gradient.focalPoint, read) << "the same reading as the shape's";
        EXPECT_EQ(fill.end.gradient.focalPoint, 0.0);
        EXPECT_EQ(fill.end.gradient.stops.size(), 2u) << "the record ends where the writer ended it";
    }
}

// A fill type that is not known has no known length, so nothing after it in the tag can be located
// and the shape is given up. The tags that follow still load.
TEST(DefineShape, UnknownFillTypeDropsTheShapeAndRepeatedIdsKeepTheFirst) {
    auto m = movieOf([](Movie& w) {
        FillStyle bad;
        bad.type = 0x33;
        Shape broken({bad}, {});
        broken.fill1(1).rect(0, 0, 10, 10);
        w.defineShape(1, broken);
        w.defineShape(2, rectShape(0, 0, 1, 1, {1, 0, 0, 255}));
        w.defineShape(2, rectShape(0, 0, 1, 1, {2, 0, 0, 255}));
    });
    ASSERT_TRUE(m);
    EXPECT_FALSE(m->character(1));
    // The two shapes with id 2 differ in their red value, 1 and 2, which tells the kept one from
    // the dropped one.
    EXPECT_EQ(shapeOf(*m, 2).layers.at(0).fills.at(0).color.r, 1);
}

// Six placements are written and five are read, because the one that neither moves nor names a
// character leaves no command.
TEST(PlaceObject, AllThreeFormsCarryTheirFields) {
    auto m = movieOf(
        [](Movie& w) {
            w.defineShape(1, rectShape(0, 0, 10, 10, {255, 0, 0, 255}));
            CxForm half = CxForm::alpha(0.5);
            w.placeObject(1, 1, Matrix::translate(20, 40), half);
            Place p = placeNew(2, 1, Matrix::transform(2, 2, 0, 100, 0));
            p.cxform = half;
            p.ratio = 300;
            p.name = "clip";
            p.clipDepth = 7;
            w.placeObject2(p);
            Place q = placeNew(3, 1);
            q.blendMode = 3;
            // The flag is read from version 11 on, hence the 11 passed as the last argument of
            // movieOf.
            q.visibleFlag = true;
            q.visible = false;
            w.placeObject3(q);
            w.placeObject2(moveTo(2, Matrix::translate(5, 5)));
            Place neither;  // neither Move nor a character: ignored
            neither.depth = 4;
            w.placeObject2(neither);
            Place unknown = placeNew(5, 99);  // id never defined
            w.placeObject2(unknown);
            w.showFrame();
        },
        11);
    ASSERT_TRUE(m);
    auto places = placesOf(m->timeline());
    ASSERT_EQ(places.size(), 5u);
    const swf::PlaceCommand& a = *places[0];
    EXPECT_TRUE(a.hasCharacter);
    EXPECT_FALSE(a.move);
    EXPECT_EQ(a.character, m->character(1));
    EXPECT_DOUBLE_EQ(a.matrix->tx, 20);
    ASSERT_TRUE(a.cxform);
    EXPECT_FLOAT_EQ(a.cxform->mult[3], 1.f);  // PlaceObject's CXFORM has no alpha
    const swf::PlaceCommand& b = *places[1];
    EXPECT_EQ(b.depth, 2);
    EXPECT_DOUBLE_EQ(b.matrix->a, 2);
    EXPECT_FLOAT_EQ(b.cxform->mult[3], 0.5f);
    EXPECT_EQ(*b.ratio, 300);
    EXPECT_EQ(*b.name, "clip");
    EXPECT_EQ(*b.clipDepth, 7);
    const swf::PlaceCommand& c = *places[2];
    EXPECT_EQ(*c.blendMode, 3);
    EXPECT_FALSE(*c.visible);
    const swf::PlaceCommand& d = *places[3];
    EXPECT_TRUE(d.move);
    EXPECT_FALSE(d.hasCharacter);
    // The move wrote a matrix and nothing else. Fields not in the tag stay empty instead of taking
    // a default, so a move can be told from one that resets the colours.
    EXPECT_FALSE(d.cxform);
    const swf::PlaceCommand& e = *places[4];
    EXPECT_TRUE(e.hasCharacter);
    // An id that is not defined keeps its command with a null character, so hasCharacter alone
    // does not mean that the pointer may be followed.
    EXPECT_EQ(e.character, nullptr);
}

// Builds the tag by hand, with the blend mode and the visible byte after the filters. If the
// length of either filter were counted wrongly by a single byte, the 9 and the 0 would be read
// from the wrong place.
TEST(PlaceObject, Place3FiltersAreSteppedOverAndTheVisibleFlagNeedsVersion11) {
    auto build = [](uint8_t version) {
        return movieOf(
            [](Movie& w) {
                w.defineShape(1, rectShape(0, 0, 10, 10, {255, 0, 0, 255}));
                BitWriter b;
                b.ui8(0x02);                // HasCharacter
                b.ui8(0x20 | 0x02 | 0x01);  // HasVisible, HasBlendMode, HasFilterList
                b.ui16(1);
                b.ui16(1);
                b.ui8(2);  // two filters: blur (9 bytes), gradient glow with 2 colours
                b.ui8(1);
                b.bytes(Bytes(9, 0));
                b.ui8(4);
                b.ui8(2);
                // Each of the 2 colours takes 4 bytes for RGBA and 1 for its ratio, and 19 bytes
                // of fixed fields follow: 5 × 2 + 19 = 29.
                b.bytes(Bytes(5 * 2 + 19, 0));
                b.ui8(9);  // blend mode: subtract
                b.ui8(0);  // invisible
                w.tag(swf::kTagPlaceObject3, b.data());
                w.showFrame();
            },
            version);
    };
    auto v11 = build(11), v10 = build(10);
    ASSERT_TRUE(v11 && v10);
    const swf::PlaceCommand& p = *placesOf(v11->timeline()).at(0);
    EXPECT_EQ(p.blendMode.value_or(0), 9);
    // The fallback is the opposite of the expected value, so a flag that was not read fails here
    // instead of passing by chance.
    EXPECT_EQ(p.visible.value_or(true), false);
    // In version 10 the field stays empty, which differs from false: the byte is there but is not
    // taken as a flag.
    EXPECT_FALSE(placesOf(v10->timeline()).at(0)->visible);
}

TEST(Timeline, FramesLabelsActionsRemovesAndBackground) {
    auto m = movieOf([](Movie& w) {
        w.setBackgroundColor({1, 2, 3, 255});
        w.frameLabel("Start");
        // 0x96 is a push; its body is type 0, a string, then 'x' and the closing zero. It has to
        // show up as an operation of its own between stop and gotoLabel.
        w.doAction(Actions().stop().record(0x96, {0, 'x', 0}).gotoLabel("End"));
        w.showFrame();
        w.removeObject(5, 2);
        w.removeObject2(3);
        w.frameLabel("end");
        w.frameLabel("START");  // the first definition of a label wins
        w.doAction(Actions().gotoFrame(0).play().previousFrame().nextFrame().setTarget("/a"));
        w.showFrame();
        w.end();
    });
    ASSERT_TRUE(m);
    const swf::TimelineDef& t = m->timeline();
    ASSERT_EQ(t.frameCount(), 2u);
    // Labels are found whatever their case. "START" on the second frame is thus the same label as
    // "Start" on the first, and the search still gives frame 0.
    EXPECT_EQ(t.findLabel("start"), 0);
    EXPECT_EQ(t.findLabel("END"), 1);
    EXPECT_EQ(t.findLabel("middle"), -1);
    // frameCommands gives a begin and an end index into t.commands. The second frame holds just
    // the two removals there, since labels and actions are kept apart from the commands.
    auto [b1, e1] = t.frameCommands(1);
    ASSERT_EQ(e1 - b1, 2u);
    EXPECT_EQ(std::get<swf::RemoveCommand>(t.commands[b1]).depth, 2);
    EXPECT_EQ(std::get<swf::RemoveCommand>(t.commands[b1 + 1]).depth, 3);
    EXPECT_EQ(std::get<swf::BackgroundCommand>(t.commands[0]).color, (swf::Rgba{1, 2, 3, 255}));
    // Each DoAction is decoded once into a program of operations.
    const swf::ActionList* first = t.actionsOf(0);
    ASSERT_TRUE(first);
    ASSERT_EQ(first->size(), 1u);
    const swf::avm1::Program& p1 = *(*first)[0];
    ASSERT_EQ(p1.ops.size(), 3u);
    EXPECT_EQ(p1.ops[0].code, swf::avm1::kStop);
    EXPECT_EQ(p1.ops[1].code, swf::avm1::kPush);
    EXPECT_EQ(p1.ops[2].code, swf::avm1::kGotoLabel);
    // For an operation that takes a name, `a` is an index into the program's strings; for
    // kGotoFrame below, it is the frame number itself.
    EXPECT_EQ(p1.strings[p1.ops[2].a], "End");
    const swf::ActionList* second = t.actionsOf(1);
    ASSERT_TRUE(second);
    const swf::avm1::Program& p2 = *(*second)[0];
    ASSERT_EQ(p2.ops.size(), 5u);
    EXPECT_EQ(p2.ops[0].code, swf::avm1::kGotoFrame);
    EXPECT_EQ(p2.ops[0].a, 0u);
    EXPECT_EQ(p2.ops[4].code, swf::avm1::kSetTarget);
    EXPECT_EQ(p2.strings[p2.ops[4].a], "/a");
}

TEST(Timeline, SceneDataLabelsTheMainTimelineInsteadOfFrameLabels) {
    auto m = movieOf([](Movie& w) {
        BitWriter b;
        b.ui8(1);  // one scene: offset 0, "Scene 1"
        b.ui8(0);
        b.string("Scene 1");
        b.ui8(2);  // two labels: "intro" at frame 0, "Loop" at frame 200 (two-byte number)
        b.ui8(0);
        b.string("intro");
        // The number is stored 7 bits at a time, lowest first, and the top bit says that more
        // follow: 0xC8 gives 72, 0x01 gives 1 × 128, together 200.
        b.ui8(0xC8);
        b.ui8(0x01);
        b.string("Loop");
        w.tag(swf::kTagDefineSceneAndFrameLabelData, b.data());
        w.frameLabel("ignored");
        w.showFrame();
    });
    ASSERT_TRUE(m);
    EXPECT_EQ(m->timeline().findLabel("intro"), 0);
    // The movie has a single frame, yet the label keeps 200. The value is not cut to the frame
    // count, so whoever jumps to it has to check the range.
    EXPECT_EQ(m->timeline().findLabel("loop"), 200);
    EXPECT_EQ(m->timeline().findLabel("ignored"), -1);
}

TEST(Timeline, ActionsAreIgnoredInActionScript3Files) {
    auto m = movieOf([](Movie& w) {
        // 0x08 is the ActionScript 3 flag of the file attributes. It comes before the DoAction,
        // which then leaves no list, and actionsOf gives null for the frame.
        w.fileAttributes(0x08);
        w.doAction(Actions().stop());
        w.showFrame();
    });
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->actionScript3());
    EXPECT_FALSE(m->timeline().actionsOf(0));
}

// A sprite's placements find definitions anywhere in the file (itself too: the nesting limit
// ends that recursion when it plays), the main timeline's only those before them.
TEST(DefineSprite, NestedTimelineFindsLaterDefinitionsTheMainTimelineOnlyEarlierOnes) {
    auto m = movieOf([](Movie& w) {
        w.defineShape(1, rectShape(0, 0, 10, 10, {255, 0, 0, 255}));
        TagStream sprite;
        sprite.placeObject2(placeNew(1, 1));
        sprite.placeObject2(placeNew(2, 2));  // itself
        sprite.showFrame();
        sprite.removeObject2(1);
        sprite.showFrame();
        sprite.end();
        // Written before the shape with id 3, so the main timeline looks the id up when nothing is
        // there yet and keeps a null character.
        w.placeObject2(placeNew(1, 3));  // defined below
        w.defineSprite(2, sprite);
        w.defineShape(3, rectShape(0, 0, 10, 10, {0, 255, 0, 255}));
        w.showFrame();
    });
    ASSERT_TRUE(m);
    const swf::Character* c = m->character(2);
    ASSERT_TRUE(c && c->kind == swf::CharacterKind::kSprite);
    const swf::TimelineDef& t = static_cast<const swf::SpriteCharacter*>(c)->timeline;
    EXPECT_EQ(t.frameCount(), 2u);
    EXPECT_TRUE(t.hasEnd);
    auto places = placesOf(t);
    ASSERT_EQ(places.size(), 2u);
    EXPECT_EQ(places[0]->character, m->character(1));
    // The sprite is not finished while its own body is read, yet the placement must end up
    // pointing at that very character. Anything that walks the definitions can therefore meet a
    // cycle.
    EXPECT_EQ(places[1]->character, c);
    auto rootPlaces = placesOf(m->timeline());
    ASSERT_EQ(rootPlaces.size(), 1u);
    EXPECT_EQ(rootPlaces[0]->character, nullptr);
}

TEST(TagStream, ContentThePlayerDoesNotPlayIsListedOncePerKind) {
    struct Case {
        const char* what;
        std::vector<std::pair<uint16_t, Bytes>> tags;
        std::vector<std::string> expected;
    };
    // A tag 21 body: the id 1 in two bytes, then the GIF signature. The picture's kind is told
    // from these bytes, as the tag is the same for JPEG data.
    const Bytes gif{1, 0, 'G', 'I', 'F', '8', '9', 'a', 0, 0};
    // Bodies are raw bytes. In the tag 60 bodies the last byte is the codec: 2 to 6 play, 7 is
    // H.264 and 9 is not known. Tags 82 and 72 both hold ActionScript 3 code and share one
    // message; tag 69 with 8 marks the file as ActionScript 3, without which tag 82 is not
    // reported.
    const Case cases[] = {
        {"nothing unusual", {}, {}},
        {"two DoABC tags in an ActionScript 3 file",
         {{69, {8, 0, 0, 0}}, {82, {0, 0, 0, 0, 0}}, {72, {0}}},
         {"ActionScript 3 (DoABC): its display list, drawing, events and timers play; BitmapData, Bitmap, Sound, text "
          "formats and filters set by scripts do not"}},
        {"DoABC in an ActionScript 1/2 file, ignored", {{82, {0, 0, 0, 0, 0}}}, {}},
        {"Sorenson H.263, VP6, VP6 alpha and both Screen videos: played",
         {{60, {1, 0, 1, 0, 16, 0, 16, 0, 0, 2}},
          {61, {1, 0, 0, 0, 0}},
          {60, {2, 0, 1, 0, 16, 0, 16, 0, 0, 3}},
          {60, {3, 0, 1, 0, 16, 0, 16, 0, 0, 4}},
          {60, {4, 0, 1, 0, 16, 0, 16, 0, 0, 5}},
          {60, {5, 0, 1, 0, 16, 0, 16, 0, 0, 6}}},
         {}},
        {"H.264 and an unknown codec, each once",
         {{60, {1, 0, 1, 0, 16, 0, 16, 0, 0, 7}},
          {60, {2, 0, 1, 0, 16, 0, 16, 0, 0, 7}},
          {60, {3, 0, 1, 0, 16, 0, 16, 0, 0, 9}}},
         {"H.264 video: not drawn", "video of an unknown codec: not drawn"}},
        {"GIF in DefineBitsJPEG2", {{21, gif}}, {"GIF bitmaps: drawn as nothing"}},
    };
    for (const Case& c : cases) {
        auto m = movieOf([&](Movie& w) {
            for (const auto& [code, body] : c.tags) w.tag(code, body);
            w.showFrame();
        });
        ASSERT_TRUE(m) << c.what;
        // Compares the whole list, so the order and the exact wording of the messages count as
        // well as their number.
        EXPECT_EQ(m->unsupported(), c.expected) << c.what;
    }
}

// Packs a plain movie as LZMA, compares the two once loaded and then cuts the packed file at
// several places.
TEST(Header, LzmaFilesLoadLikePlainOnesAndCutOnesKeepWhatTheyHold) {
    Movie w = newMovie();
    w.defineShape(1, rectShape(0, 0, 50, 50, {0, 0, 255, 255}));
    w.placeObject2(placeNew(1, 1));
    w.showFrame();
    w.showFrame();
    Bytes fws = w.finish();
    Bytes zws = toZws(fws);
    // An empty result would make the iterator ranges below run outside the data, so the test stops
    // here.
    ASSERT_FALSE(zws.empty());
    std::string why;
    auto plain = load(fws), packed = load(zws, &why);
    ASSERT_TRUE(packed) << why;
    EXPECT_EQ(packed->frameCount(), plain->frameCount());
    EXPECT_EQ(packed->version(), plain->version());
    swf::Player player(packed);
    swf::Surface s(100, 100);
    player.render(s, swf::Quality::kLow);
    // The blue square covers 0 to 50 on a surface of 100 × 100: (25, 25) lies in it and (75, 75)
    // shows the white background.
    EXPECT_EQ(rgb(s, 25, 25), 0x0000FFu);
    EXPECT_EQ(rgb(s, 75, 75), 0xFFFFFFu);

    // Cut short: whatever was decoded plays, as long as it holds the movie header; a file
    // without the LZMA properties is refused.
    EXPECT_TRUE(load(Bytes(zws.begin(), zws.begin() + zws.size() / 2)));
    // The signature, version and length take 8 bytes, the packed length 4 and the LZMA properties
    // 5, so the stream starts at byte 17. Keeping 17 leaves none of it and 20 leaves 3 bytes,
    // fewer than the 5 a decoder needs to start. Nothing is decoded, so the movie header is what
    // is missing.
    for (size_t keep : {size_t(20), size_t(17)}) {
        EXPECT_FALSE(load(Bytes(zws.begin(), zws.begin() + keep), &why)) << keep;
        EXPECT_EQ(why, "SWF header is truncated") << keep;
    }
    // One byte fewer cuts the properties themselves, so the file is refused before any decoding
    // and with a different message.
    Bytes header(zws.begin(), zws.begin() + 16);
    EXPECT_FALSE(load(header, &why));
    EXPECT_EQ(why, "LZMA movie header is truncated");
}
