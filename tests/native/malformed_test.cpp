// Malformed files never crash the player or make it read outside its data: truncated and
// mutated copies of a movie that uses every tag the player reads, and files that declare
// huge counts. These tests also run in the AddressSanitizer build (asan.* tests).
#include "fixtures.h"
#include "jpegfixture.h"

#include "swfplayer/format/character.h"

#include <random>

using namespace fixtures;
using namespace swfwriter;

namespace {

// Loads, plays a few frames and renders in both qualities; true when the file loaded. A
// loaded movie must always give an opaque frame.
bool exercise(const Bytes& file) {
    auto m = load(file);
    if (!m) return false;
    swf::Player p(m);
    swf::Surface s(24, 16);
    for (int i = 0; i < 3; ++i) {
        p.render(s, i % 2 ? swf::Quality::kLow : swf::Quality::kHigh);
        for (int y = 0; y < s.height(); ++y)
            for (int x = 0; x < s.width(); ++x)
                if (s.pixel(x, y) >> 24 != 0xFF) {
                    ADD_FAILURE() << "transparent pixel";
                    return true;
                }
        p.advance();
    }
    return true;
}

// Shapes with every edge and style kind, a sprite, a clip layer, actions and labels.
Movie richMovie() {
    Movie w(10, Rect{0, 2000, 0, 2000}, 24);
    w.setBackgroundColor({10, 20, 30, 255});
    LineStyle l;
    l.width = 40;
    l.join = 2;
    l.fill = FillStyle::gradientFill(swf::kFillRadialGradient, Matrix::transform(0.05, 0.05, 0, 500, 500),
                                     Gradient{2, 1, {{0, {255, 0, 0, 255}}, {255, {0, 0, 255, 128}}}, 0});
    Shape s({FillStyle::solid({255, 0, 0, 128}),
             FillStyle::gradientFill(
                 swf::kFillFocalGradient, Matrix::transform(0.03, 0.03, 0.5, 900, 900),
                 Gradient{1, 0, {{0, {0, 255, 0, 255}}, {128, {0, 0, 0, 255}}, {255, {255, 255, 255, 255}}}, 0.5})},
            {l});
    s.fill1(1).line(1).rect(100, 100, 900, 900);
    s.fill0(2).fill1(0).ellipse(1000, 1000, 500, 300);
    s.newStyles({FillStyle::solid({0, 0, 255, 255})}, {});
    s.fill1(1).line(0).moveTo(0, 0).curveTo(800, 0, 800, 800).lineTo(0, 0);
    w.defineShape(1, s, 4);
    w.defineShape(2, rectShape(5, 5, 60, 60, {0, 255, 0, 255}), 1);
    TagStream sprite;
    sprite.placeObject2(placeNew(1, 1, Matrix::transform(0.5, 0.5, 0.3, 100, 100)));
    sprite.frameLabel("in");
    sprite.doAction(Actions().play().gotoLabel("in").nextFrame());
    sprite.showFrame();
    sprite.removeObject2(1);
    sprite.showFrame();
    sprite.end();
    w.defineSprite(3, sprite);
    Place mask = placeNew(1, 2);
    mask.clipDepth = 3;
    w.placeObject2(mask);
    Place spritePlace = placeNew(2, 3);
    spritePlace.name = "s";
    spritePlace.cxform = CxForm::alpha(0.7);
    w.placeObject2(spritePlace);
    w.placeObject(1, 3, Matrix::translate(300, 300), CxForm::alpha(0.5));
    w.doAction(Actions().setTarget("s").stop().setTarget("").gotoFrame(1).play());
    w.showFrame();
    Place blend = moveTo(2, Matrix::transform(1.5, 1, -0.2, 0, 0));
    blend.blendMode = 3;
    w.placeObject3(blend);
    w.removeObject(1, 3);
    w.showFrame();
    w.end();
    return w;
}

}  // namespace

TEST(Malformed, EveryTruncationOfAMovieIsSafe) {
    Movie w = richMovie();
    for (Compression c : {Compression::kNone, Compression::kZlib}) {
        Bytes file = w.finish(c);
        ASSERT_TRUE(exercise(file));
        int loaded = 0;
        for (size_t n = 0; n < file.size(); ++n) loaded += exercise(Bytes(file.begin(), file.begin() + n));
        // Once the header is complete, what remains still loads.
        EXPECT_GT(loaded, static_cast<int>(file.size()) / 2);
    }
}

TEST(Malformed, RandomlyDamagedMoviesAreSafe) {
    Bytes file = richMovie().finish();
    std::mt19937 random(12345);  // fixed seed: the same damage every run
    int loaded = 0;
    for (int round = 0; round < 3000; ++round) {
        Bytes damaged = file;
        int edits = 1 + static_cast<int>(random() % 8);
        for (int i = 0; i < edits; ++i) {
            size_t at = 8 + random() % (damaged.size() - 8);  // keep the signature
            switch (random() % 3) {
            case 0:
                damaged[at] ^= static_cast<uint8_t>(1u << (random() % 8));
                break;
            case 1:
                damaged[at] = static_cast<uint8_t>(random());
                break;
            default:
                damaged[at] = (random() % 2) ? 0xFF : 0x00;
                break;
            }
        }
        loaded += exercise(damaged);
    }
    EXPECT_GT(loaded, 2900);  // the header survives nearly all of these edits
}

TEST(Malformed, HugeDeclaredCountsAndLengthsAreBounded) {
    auto tagged = [](uint16_t code, const Bytes& body, bool placeIt) {
        Movie w = newMovie();
        w.tag(code, body);
        if (placeIt) w.placeObject2(placeNew(1, 1));
        w.showFrame();
        w.end();
        return w.finish();
    };
    auto withRect = [](const Bytes& tail) {
        BitWriter b;
        b.ui16(1);
        writeRect(b, Rect());  // an empty RECT: one byte
        b.bytes(tail);
        return b.data();
    };
    struct Case {
        const char* what;
        Bytes file;
    } cases[] = {
        {"65535 fill styles in a few bytes", tagged(swf::kTagDefineShape3, withRect({0xFF, 0xFF, 0xFF, 0x00}), true)},
        {"65535 line styles", tagged(swf::kTagDefineShape3, withRect({0x00, 0xFF, 0xFF, 0xFF, 0x14, 0x00}), true)},
        {"15 gradient stops announced, one present",
         tagged(swf::kTagDefineShape3, withRect({0x01, 0x10, 0x00, 0x0F, 0x00, 1, 2, 3, 4}), true)},
        {"shape records without an end",
         tagged(swf::kTagDefineShape, withRect({0x00, 0x00, 0x11, 0xFF, 0xFF, 0xFF, 0xFF}), true)},
        {"31-bit move deltas",
         tagged(swf::kTagDefineShape,
                withRect({0x00, 0x00, 0x00, 0x0F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00}), true)},
        {"sprite declaring 65535 frames", tagged(swf::kTagDefineSprite, {1, 0, 0xFF, 0xFF, 0x40, 0x00}, true)},
        {"actions with a length past the tag", tagged(swf::kTagDoAction, {0x81, 0xFF, 0xFF, 0x00}, false)},
        {"place with a name that never ends", tagged(swf::kTagPlaceObject2, {0x22, 1, 0, 1, 0, 'a', 'b'}, false)},
        {"filter list running past the tag",
         tagged(swf::kTagPlaceObject3, {0x02, 0x01, 1, 0, 1, 0, 0xFF, 5, 200, 200}, false)},
        {"lossless bitmap of 65535×65535",
         tagged(swf::kTagDefineBitsLossless, {1, 0, 5, 0xFF, 0xFF, 0xFF, 0xFF, 0x78, 0x9C}, false)},
    };
    for (const Case& c : cases) EXPECT_TRUE(exercise(c.file)) << c.what;

    // A header that claims 4 GiB, compressed and not.
    for (Compression comp : {Compression::kNone, Compression::kZlib}) {
        Bytes file = richMovie().finish(comp);
        file[4] = file[5] = file[6] = file[7] = 0xFF;
        EXPECT_TRUE(exercise(file));
    }
    // A long tag header whose length exceeds the file.
    Movie w = newMovie();
    w.showFrame();
    Bytes file = w.finish();
    for (uint8_t b : {0xBF, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}) file.push_back(b);
    EXPECT_TRUE(exercise(file));
}

TEST(Malformed, ManySmallTagsStayWithinTheLimits) {
    // 200 000 one-frame sprites placed over and over: parsing and playing stay bounded.
    Movie w = newMovie();
    w.defineShape(1, rectShape(0, 0, 10, 10, {255, 0, 0, 255}));
    TagStream s;
    for (int i = 0; i < 50; ++i) s.placeObject2(placeNew(static_cast<uint16_t>(i + 1), 1));
    s.showFrame();
    w.defineSprite(2, s);
    for (int i = 0; i < 4000; ++i) {
        w.placeObject2(placeNew(static_cast<uint16_t>(i + 1), 2));
        if (i % 1000 == 999) w.showFrame();
    }
    w.end();
    auto m = load(w.finish(Compression::kZlib));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->frameCount(), 4u);
    EXPECT_TRUE(exercise(w.finish()));
}

TEST(Malformed, JpegHuffmanTablesWithTooManySymbolsAreRefused) {
    // A table segment whose sixteen counts promise far more than 256 symbols, once with its
    // real length and once with a length that claims the rest of the data.
    Bytes jpeg = jpegOf(16, 16, {255, 0, 0, 255}, {0, 0, 255, 255});
    size_t dht = 0;
    while (dht + 1 < jpeg.size() && !(jpeg[dht] == 0xFF && jpeg[dht + 1] == 0xC4)) ++dht;
    ASSERT_LT(dht + 21, jpeg.size());
    for (bool stretchLength : {false, true}) {
        Bytes bad = jpeg;
        for (size_t i = dht + 5; i < dht + 21; ++i) bad[i] = 0xFF;
        if (stretchLength) bad[dht + 2] = bad[dht + 3] = 0xFF;
        Movie w = newMovie();
        w.defineBitsJpeg2(1, bad);
        Shape s({FillStyle::bitmap(swf::kFillClippedBitmapHard, 1, Matrix::transform(20, 20, 0, 0, 0))}, {});
        s.fill1(1).rect(0, 0, 2000, 2000);
        w.defineShape(2, s);
        w.placeObject2(placeNew(1, 2));
        w.showFrame();
        Bytes file = w.finish();
        auto m = load(file);
        ASSERT_TRUE(m);
        EXPECT_FALSE(m->character(1)) << "stretched length: " << stretchLength;
        EXPECT_TRUE(exercise(file));
    }
}
