// Embedded video: pictures decoded exactly as ffmpeg's own decoder gives them (clips and
// frames made by tests/native/data/video/make-clips.sh), the seeking rule, the drawing in
// place, and hostile streams.
#include "fixtures.h"
#include "swfplayer/video/videoplayback.h"
#include "swfplayer/avm1/program.h"
#include "swfplayer/base/pixel.h"
#include "swfplayer/tracerun.h"
#include "swfwriter/videopackets.h"

#include <fstream>
#include <iterator>

using namespace fixtures;
using namespace swfwriter;

namespace {

Bytes readData(const std::string& name) {
    std::ifstream in(std::string(TEST_DATA_DIR) + "/video/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

FlvVideo clip(const std::string& codec) { return readFlvVideo(readData(codec + ".flv")); }

struct Clip {
    const char* name;
    int width, height;
};
// The clips with their frames 2 and 5 as ffmpeg decodes them.
const Clip kClips[] = {{"flv", 64, 48}, {"vp6f", 64, 48}, {"vp6a", 64, 48}, {"flashsv", 48, 32}, {"flashsv2", 48, 32}};

// The planes of a picture one after the other, as ffmpeg's raw output lays them out.
Bytes planesOf(const swf::VideoPicture& p) {
    Bytes out;
    for (const auto& plane : p.planes) out.insert(out.end(), plane.begin(), plane.end());
    return out;
}

// A stage-sized movie whose frame i shows packet i of the clip at depth 1 (named "vid"),
// placed with m.
Bytes videoMovie(const FlvVideo& v, int width, int height, const Matrix& m, uint8_t flags = 0,
                 const std::function<void(Movie&, size_t)>& perFrame = {}) {
    Movie w = newMovie(8);
    w.defineVideoStream(1, static_cast<uint16_t>(v.packets.size()), width, height, flags, v.codec);
    for (size_t i = 0; i < v.packets.size(); ++i) {
        w.videoFrame(1, static_cast<uint16_t>(i), v.packets[i]);
        Place p = i == 0 ? placeNew(1, 1, m) : Place{};
        if (i == 0) p.name = "vid";
        if (i > 0) {
            p.depth = 1;
            p.move = true;
        }
        p.ratio = static_cast<uint16_t>(i);
        w.placeObject2(p);
        if (perFrame) perFrame(w, i);
        w.showFrame();
    }
    w.end();
    return w.finish();
}

// The picture of packet `index` decoded from the clip's first packet on.
swf::Bitmap decodedFrame(const FlvVideo& v, size_t index, int width, int height) {
    swf::VideoDecoder d(v.codec, 0, width, height);
    for (size_t i = 0; i <= index; ++i) d.decode(v.packets[i].data(), v.packets[i].size(), v.keyFrames[i]);
    swf::Bitmap b;
    d.toBitmap(b);
    return b;
}

// Pixels of the surface that differ from the picture drawn unsmoothed over white at (x0, y0) with
// each of its pixels `scale` device pixels wide (as far as the surface reaches): a device
// pixel shows the picture's pixel under its centre.
int wrongPixels(const swf::Surface& s, const swf::Bitmap& b, int x0, int y0, int scale = 1) {
    int wrong = 0;
    for (int y = 0; y < std::min(b.height * scale, s.height() - y0); ++y)
        for (int x = 0; x < std::min(b.width * scale, s.width() - x0); ++x) {
            size_t sx = size_t(x / scale), sy = size_t(y / scale);
            wrong += rgb(s, x0 + x, y0 + y) != (swf::over(b.pixels[sy * b.width + sx], 0xFFFFFFFFu) & 0xFFFFFF);
        }
    return wrong;
}

}  // namespace

TEST(VideoDecode, PicturesAreTheOnesFfmpegDecodes) {
    for (const Clip& c : kClips) {
        FlvVideo v = clip(c.name);
        Bytes expected = readData(std::string(c.name) + "-frames.raw");
        ASSERT_EQ(v.packets.size(), 8u) << c.name;
        ASSERT_EQ(expected.size() % 2, 0u) << c.name;
        size_t frameBytes = expected.size() / 2;
        swf::VideoDecoder d(v.codec, 0, c.width, c.height);
        ASSERT_TRUE(d.ok()) << c.name;
        size_t compared = 0;
        for (size_t i = 0; i < v.packets.size(); ++i) {
            ASSERT_TRUE(d.decode(v.packets[i].data(), v.packets[i].size(), v.keyFrames[i])) << c.name << " " << i;
            if (i != 2 && i != 5) continue;
            swf::VideoPicture p;
            d.picture(p);
            EXPECT_EQ(p.width, c.width) << c.name;
            EXPECT_EQ(p.height, c.height) << c.name;
            size_t at = compared++ * frameBytes;
            EXPECT_TRUE(planesOf(p) == Bytes(expected.begin() + at, expected.begin() + at + frameBytes))
                << c.name << " frame " << i;
        }
    }
}

TEST(VideoDecode, KeyFramesAreTheOnesTheEncoderMarked) {
    for (const Clip& c : kClips) {
        FlvVideo v = clip(c.name);
        for (size_t i = 0; i < v.packets.size(); ++i)
            EXPECT_EQ(swf::isKeyFrame(v.codec, v.packets[i].data(), v.packets[i].size()), v.keyFrames[i])
                << c.name << " packet " << i;
    }
    EXPECT_FALSE(swf::isKeyFrame(swf::kVideoH263, nullptr, 0));
    EXPECT_FALSE(swf::isKeyFrame(swf::kVideoScreen, nullptr, 0));
    EXPECT_FALSE(swf::isKeyFrame(swf::kVideoVp6Alpha, Bytes{0, 0}.data(), 2));
}

TEST(VideoDecode, DeblockingOneTurnsTheVp6LoopFilterOff) {
    // Dense noise frames move their blocks by vectors that the loop filter smooths; the
    // stream's deblocking field 1 turns it off, 0 and 2 leave it as the packets say.
    std::vector<Bytes> packets;
    uint32_t seed = 5;  // its delta frames happen to ask for the filter (their header bits are noise too)
    for (int i = 0; i < 6; ++i) packets.push_back(vp6NoiseFrame(i == 0, 3, 4, i == 0 ? 800 : 300, seed));
    auto picture = [&](uint8_t deblocking) {
        swf::VideoDecoder d(swf::kVideoVp6, deblocking, 64, 48);
        for (size_t i = 0; i < packets.size(); ++i) EXPECT_TRUE(d.decode(packets[i].data(), packets[i].size(), i == 0));
        swf::VideoPicture p;
        d.picture(p);
        return planesOf(p);
    };
    const Bytes filtered = picture(0);
    EXPECT_EQ(picture(2), filtered);
    EXPECT_NE(picture(1), filtered);
}

TEST(VideoDecode, ColoursAreStudioRangeBt601) {
    // One H.263 key frame of flat grey, black and white areas are not needed: the
    // conversion of the decoded planes is checked on the clip's own picture.
    FlvVideo v = clip("flv");
    swf::VideoDecoder d(v.codec, 0, 64, 48);
    ASSERT_TRUE(d.decode(v.packets[0].data(), v.packets[0].size(), true));
    swf::VideoPicture p;
    d.picture(p);
    swf::Bitmap b;
    d.toBitmap(b);
    ASSERT_EQ(b.pixels.size(), 64u * 48u);
    for (int y : {0, 13, 47})
        for (int x : {0, 31, 63}) {
            double yy = p.planes[0][size_t(y) * 64 + x] - 16.0;
            double u = p.planes[1][size_t(y / 2) * 32 + x / 2] - 128.0;
            double vv = p.planes[2][size_t(y / 2) * 32 + x / 2] - 128.0;
            auto near = [](double want, int got) { return std::abs(std::clamp(want, 0.0, 255.0) - got) <= 1; };
            uint32_t px = b.pixels[size_t(y) * 64 + x];
            EXPECT_EQ(px >> 24, 255u);
            EXPECT_TRUE(near(1.164 * yy + 1.596 * vv, channel(px, 16))) << x << "," << y;
            EXPECT_TRUE(near(1.164 * yy - 0.392 * u - 0.813 * vv, channel(px, 8))) << x << "," << y;
            EXPECT_TRUE(near(1.164 * yy + 2.017 * u, channel(px, 0))) << x << "," << y;
        }
}

TEST(VideoDecode, ScreenVideoOfOurWriterDecodesToItsColour) {
    // 100×70 in 64×64 blocks: whole and partial blocks in both directions.
    Bytes packet = screenVideoFrame(100, 70, 0x12, 0x34, 0x56);
    EXPECT_TRUE(swf::isKeyFrame(swf::kVideoScreen, packet.data(), packet.size()));
    swf::VideoDecoder d(swf::kVideoScreen, 0, 100, 70);
    ASSERT_TRUE(d.decode(packet.data(), packet.size(), true));
    swf::Bitmap b;
    d.toBitmap(b);
    ASSERT_EQ(b.width, 100);
    ASSERT_EQ(b.height, 70);
    EXPECT_EQ(std::count(b.pixels.begin(), b.pixels.end(), 0xFF123456u), 100 * 70);
}

TEST(VideoPlayback, DecodesFromTheKeyFrameAtOrBeforeTheFrame) {
    FlvVideo v = clip("flv");
    auto m = load(videoMovie(v, 64, 48, Matrix()));
    ASSERT_TRUE(m);
    const auto* c = static_cast<const swf::VideoCharacter*>(m->character(1));
    ASSERT_TRUE(c && c->kind == swf::CharacterKind::kVideo);
    swf::VideoPlayback p(c->stream);
    p.show(5);  // key frame 4, then 5
    EXPECT_EQ(p.decodedPackets(), 2u);
    EXPECT_EQ(p.shownPacket(), 5);
    const swf::Shape& shape = p.show(5);
    ASSERT_EQ(shape.layers.size(), 1u);
    const swf::Bitmap* shown = shape.layers[0].fills[0].bitmap;
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->pixels, decodedFrame(v, 5, 64, 48).pixels);
    p.show(7);  // on from 5
    EXPECT_EQ(p.decodedPackets(), 4u);
    p.show(2);  // back: from key frame 0
    EXPECT_EQ(p.decodedPackets(), 7u);
    EXPECT_EQ(p.show(2).layers[0].fills[0].bitmap->pixels, decodedFrame(v, 2, 64, 48).pixels);
    p.show(9);  // past the last packet: the last one
    EXPECT_EQ(p.shownPacket(), 7);
}

TEST(VideoPlayback, AFrameFarFromItsKeyFrameIsReachedOverSeveralDraws) {
    // One key frame and many delta frames of 64 × 48 after it: each draw decodes the
    // packets that reach the pixel limit.
    FlvVideo v = clip("flv");
    Movie w = newMovie(8);
    const int perDraw = int((swf::kMaxVideoDecodePixelsPerFrame + 64 * 48 - 1) / (64 * 48));
    const uint16_t count = uint16_t(perDraw + 40);
    w.defineVideoStream(1, count, 64, 48, 0, v.codec);
    for (uint16_t i = 0; i < count; ++i) w.videoFrame(1, i, v.packets[i == 0 ? 0 : 1 + (i - 1) % 3]);
    w.showFrame();
    auto m = load(w.finish());
    ASSERT_TRUE(m);
    swf::VideoPlayback p(static_cast<const swf::VideoCharacter*>(m->character(1))->stream);
    p.show(count - 1);
    EXPECT_EQ(p.shownPacket(), perDraw - 1);
    p.show(count - 1);
    EXPECT_EQ(p.shownPacket(), count - 1);
    EXPECT_EQ(p.decodedPackets(), count);
}

TEST(VideoPlayback, AStoppedMovieKeepsDrawingUntilItsVideoReachesItsFrame) {
    // A movie that goes to the last of many delta frames and stops there: the player reports
    // a change after each frame until the video has caught up, so that a host drawing only
    // changed frames draws until the right picture shows.
    FlvVideo v = clip("flv");
    const int perDraw = int((swf::kMaxVideoDecodePixelsPerFrame + 64 * 48 - 1) / (64 * 48));
    const uint16_t count = uint16_t(2 * perDraw + 10);
    FlvVideo longRun = v;
    longRun.packets.clear();
    longRun.keyFrames.clear();
    for (uint16_t i = 0; i < count; ++i) {
        longRun.packets.push_back(v.packets[i == 0 ? 0 : 1 + (i - 1) % 3]);
        longRun.keyFrames.push_back(i == 0);
    }
    auto m = load(videoMovie(longRun, 64, 48, Matrix(), 0, [&](Movie& w, size_t i) {
        if (i == 0) w.doAction(Actions().gotoFrame(count - 1).stop());
    }));
    ASSERT_TRUE(m);
    swf::Player p(m);
    swf::Surface s(100, 100);
    int draws = 0;
    for (int tick = 0; tick < 10; ++tick, p.advance())
        if (p.changedSinceRender()) {
            p.render(s, swf::Quality::kHigh);
            ++draws;
        }
    EXPECT_EQ(draws, 3);  // two draws stop at the limit, the third reaches the frame
    EXPECT_EQ(wrongPixels(s, decodedFrame(longRun, count - 1, 64, 48), 0, 0), 0);
}

TEST(VideoRender, FramesAreDrawnInPlaceWithTheObjectsTransform) {
    struct Case {
        const char* what;
        Matrix m;
        int x0, y0, scale;
    };
    const Case cases[] = {
        {"moved", Matrix::translate(10 * 20, 20 * 20), 10, 20, 1},
        {"scaled twice", Matrix::transform(2, 2, 0, 3 * 20, 4 * 20), 3, 4, 2},
    };
    for (const Clip& clipCase : kClips) {
        FlvVideo v = clip(clipCase.name);
        for (const Case& c : cases) {
            auto m = load(videoMovie(v, clipCase.width, clipCase.height, c.m));
            ASSERT_TRUE(m);
            for (size_t frame : {size_t(2), size_t(5)}) {
                swf::Bitmap expected = decodedFrame(v, frame, clipCase.width, clipCase.height);
                for (swf::Quality q : {swf::Quality::kLow, swf::Quality::kHigh}) {
                    swf::Surface s = render(m, 100, 100, q, int(frame) + 1);
                    EXPECT_EQ(wrongPixels(s, expected, c.x0, c.y0, c.scale), 0)
                        << clipCase.name << " " << c.what << " frame " << frame;
                    EXPECT_EQ(rgb(s, c.x0 - 1, c.y0), 0xFFFFFFu) << clipCase.name << " " << c.what;
                    int below = c.y0 + clipCase.height * c.scale;
                    if (below < 100) EXPECT_EQ(rgb(s, c.x0, below), 0xFFFFFFu) << clipCase.name;
                }
            }
        }
    }
}

TEST(VideoRender, GotosAndLoopsShowTheFrameOfTheTimeline) {
    FlvVideo v = clip("flv");
    const Matrix at = Matrix::translate(10 * 20, 20 * 20);
    // Frame 1 goes to frame 7 (zero-based 6): its packet follows key frame 4.
    auto jump = load(videoMovie(v, 64, 48, at, 0, [](Movie& w, size_t i) {
        if (i == 0) w.doAction(Actions().gotoFrame(6).stop());
    }));
    ASSERT_TRUE(jump);
    EXPECT_EQ(wrongPixels(render(jump, 100, 100), decodedFrame(v, 6, 64, 48), 10, 20), 0);
    // Played on past its end, the movie loops: frame 8 + 3 shows packet 2 again.
    auto looping = load(videoMovie(v, 64, 48, at));
    EXPECT_EQ(wrongPixels(render(looping, 100, 100, swf::Quality::kHigh, 11), decodedFrame(v, 2, 64, 48), 10, 20), 0);
}

TEST(VideoRender, ACachedVideoShowsEveryNewPictureAndAClearedOne) {
    FlvVideo v = clip("flv");
    auto m = load(videoMovie(v, 64, 48, Matrix::translate(10 * 20, 20 * 20), 0, [](Movie& w, size_t i) {
        Place p;
        p.depth = 1;
        p.move = true;
        if (i == 0) p.bitmapCache = 1;
        w.placeObject3(p);
        if (i == 4) {
            Actions a;
            w.doAction(
                a.push({0, "vid"}).record(swf::avm1::kGetVariable).push({"clear"}).record(swf::avm1::kCallMethod));
        }
    }));
    ASSERT_TRUE(m);
    swf::Player p(m);
    swf::Surface s(100, 100);
    for (size_t frame = 0; frame < 4; ++frame, p.advance()) {
        p.render(s, swf::Quality::kHigh);
        EXPECT_EQ(wrongPixels(s, decodedFrame(v, frame, 64, 48), 10, 20), 0) << "frame " << frame;
    }
    p.render(s, swf::Quality::kHigh);  // frame 5 clears its picture
    EXPECT_EQ(rgb(s, 40, 40), 0xFFFFFFu);
}

TEST(VideoRender, AVideoInsideASpriteFollowsTheSpritesTimeline) {
    // The frames and their placements inside a sprite, as authoring tools write a video
    // clip; the sprite placed scaled, its own timeline looping.
    FlvVideo v = clip("flv");
    Movie w = newMovie(8);
    w.defineVideoStream(1, uint16_t(v.packets.size()), 64, 48, 0, v.codec);
    TagStream sprite;
    for (size_t i = 0; i < v.packets.size(); ++i) {
        sprite.videoFrame(1, uint16_t(i), v.packets[i]);
        Place p = i == 0 ? placeNew(1, 1) : Place{};
        p.depth = 1;
        p.move = i > 0;
        p.ratio = uint16_t(i);
        sprite.placeObject2(p);
        sprite.showFrame();
    }
    sprite.end();
    w.defineSprite(2, sprite);
    w.placeObject2(placeNew(1, 2, Matrix::transform(2, 2, 0, 0, 0)));
    w.showFrame();
    w.end();
    auto m = load(w.finish());
    ASSERT_TRUE(m);
    for (int frame : {3, 6, 11})
        EXPECT_EQ(wrongPixels(render(m, 100, 100, swf::Quality::kLow, frame),
                              decodedFrame(v, size_t(frame - 1) % 8, 64, 48), 0, 0, 2),
                  0)
            << "frame " << frame;
}

TEST(VideoRender, ColourTransformAndMaskApply) {
    FlvVideo v = clip("flv");
    // Alpha 0 through the colour transform: nothing of the video shows.
    auto hidden = load(videoMovie(v, 64, 48, Matrix(), 0, [](Movie& w, size_t i) {
        if (i != 0) return;
        Place p;
        p.depth = 1;
        p.move = true;
        p.cxform = CxForm::alpha(0);
        w.placeObject2(p);
    }));
    ASSERT_TRUE(hidden);
    swf::Surface s = render(hidden, 100, 100);
    for (int y = 0; y < 48; y += 7)
        for (int x = 0; x < 64; x += 7) EXPECT_EQ(rgb(s, x, y), 0xFFFFFFu);
    // A mask rectangle over the left half: the right half stays background.
    auto masked = load(videoMovie(v, 64, 48, Matrix(), 0, [](Movie& w, size_t i) {
        if (i != 0) return;
        w.defineShape(2, rectShape(0, 0, 32, 48, {0, 0, 0, 255}));
        Place mask = placeNew(0, 2);
        mask.clipDepth = 1;
        w.placeObject2(mask);
    }));
    ASSERT_TRUE(masked);
    swf::Surface ms = render(masked, 100, 100, swf::Quality::kLow, 3);
    swf::Bitmap expected = decodedFrame(v, 2, 64, 48);
    for (int y = 0; y < 48; y += 5) {
        EXPECT_EQ(rgb(ms, 40, y), 0xFFFFFFu);
        EXPECT_EQ(rgb(ms, 10, y), expected.pixels[size_t(y) * 64 + 10] & 0xFFFFFF);
    }
}

TEST(VideoHostile, PicturesLargerThanTheLimitAreNotDecoded) {
    struct Case {
        const char* what;
        uint16_t width, height;
        bool decoded;
    };
    const Case cases[] = {
        {"at the limit", 4096, 4096, true},
        {"one column more", 4097, 4096, false},
        {"the largest size the header can declare", 65535, 65535, false},
    };
    static_assert(swf::kMaxVideoFramePixels == 4096u * 4096u, "the cases sit at the limit");
    for (const Case& c : cases) {
        Bytes packet = h263IntraHeader(c.width, c.height);
        swf::VideoDecoder d(swf::kVideoH263, 0, 0, 0);
        EXPECT_EQ(d.decode(packet.data(), packet.size(), true), c.decoded) << c.what;
        swf::VideoPicture p;
        d.picture(p);
        EXPECT_EQ(p.width, c.decoded ? c.width : 0) << c.what;
    }
}

TEST(VideoHostile, BrokenStreamsDrawWhatTheyCan) {
    FlvVideo v = clip("flv");
    struct Case {
        const char* what;
        std::function<void(FlvVideo&)> damage;
    };
    const Case cases[] = {
        {"every packet cut in half",
         [](FlvVideo& c) {
             for (Bytes& p : c.packets) p.resize(p.size() / 2);
         }},
        {"empty packets",
         [](FlvVideo& c) {
             for (Bytes& p : c.packets) p.clear();
         }},
        {"delta frames only",
         [](FlvVideo& c) {
             c.packets[0] = c.packets[1];
             c.packets[4] = c.packets[5];
         }},
        {"the wrong codec's data", [](FlvVideo& c) { c.codec = swf::kVideoVp6Alpha; }},
    };
    for (const Case& c : cases) {
        FlvVideo broken = v;
        c.damage(broken);
        auto m = load(videoMovie(broken, 64, 48, Matrix()));
        ASSERT_TRUE(m) << c.what;
        swf::Player p(m);
        swf::Surface s(100, 100);
        for (int frame = 0; frame < 10; ++frame, p.advance()) p.render(s, swf::Quality::kHigh);
    }
    // A stream declaring the largest size draws its pictures into that rectangle, clipped.
    auto huge = load(videoMovie(v, 65535, 65535, Matrix()));
    ASSERT_TRUE(huge);
    EXPECT_NE(rgb(render(huge, 100, 100, swf::Quality::kHigh, 3), 50, 50), 0xFFFFFFu);
}

TEST(VideoHostile, AStreamThatChangesSizeShowsEachPictureInTheStreamsRectangle) {
    // Two packets of 64×48, then a key frame of 32×16 and its delta: the later pictures are
    // stretched over the same 64×48 rectangle.
    FlvVideo v = clip("flv"), small = clip("flv-small");
    ASSERT_EQ(small.packets.size(), 2u);
    FlvVideo mixed = v;
    mixed.packets = {v.packets[0], v.packets[1], small.packets[0], small.packets[1]};
    mixed.keyFrames = {true, false, true, false};
    auto m = load(videoMovie(mixed, 64, 48, Matrix()));
    ASSERT_TRUE(m);
    swf::Bitmap expected = decodedFrame(small, 1, 32, 16);
    ASSERT_EQ(expected.width, 32);
    swf::Surface s = render(m, 100, 100, swf::Quality::kLow, 4);
    int wrong = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x)
            wrong += rgb(s, 2 * x + 1, 3 * y + 1) != (expected.pixels[size_t(y) * 32 + x] & 0xFFFFFF);
    EXPECT_EQ(wrong, 0);
}

TEST(VideoTags, TheStreamKeepsItsFieldsAndPacketsInFrameOrder) {
    Movie w = newMovie(8);
    w.defineVideoStream(1, 3, 320, 240, 0x07, swf::kVideoVp6);
    w.videoFrame(1, 2, {2});
    w.videoFrame(1, 0, {0});
    w.videoFrame(1, 2, {9});  // a repeated frame number keeps the first
    w.videoFrame(7, 1, {7});  // no such stream
    w.showFrame();
    auto m = load(w.finish());
    ASSERT_TRUE(m);
    const auto* c = static_cast<const swf::VideoCharacter*>(m->character(1));
    ASSERT_TRUE(c && c->kind == swf::CharacterKind::kVideo);
    EXPECT_EQ(c->stream.width, 320);
    EXPECT_EQ(c->stream.height, 240);
    EXPECT_EQ(c->stream.deblocking, 3);
    EXPECT_TRUE(c->stream.smoothing);
    ASSERT_EQ(c->stream.packets.size(), 2u);
    EXPECT_EQ(c->stream.packets[0].data, Bytes{0});
    EXPECT_EQ(c->stream.packets[1].data, Bytes{2});
    EXPECT_EQ(c->stream.packetAt(1), 0);
    EXPECT_EQ(c->stream.packetAt(70), 1);
    EXPECT_EQ(m->character(7), nullptr);
    EXPECT_TRUE(m->unsupported().empty());
}

namespace {

using namespace swf::avm1;

// Scripts on the video "vid": trace(vid.<name>), vid.<name> = value, vid.<name>().
Actions& traceMember(Actions& a, const char* name) {
    return a.push({"vid"}).record(kGetVariable).push({name}).record(kGetMember).record(kTrace);
}
Actions& setMember(Actions& a, const char* name, PushValue v) {
    return a.push({"vid"}).record(kGetVariable).push({name, v}).record(kSetMember);
}
Actions& callMethod(Actions& a, const char* name) {
    return a.push({0, "vid"}).record(kGetVariable).push({name}).record(kCallMethod).record(kPop);
}

}  // namespace

TEST(VideoScript, TheVideoObjectGivesItsSizeSmoothingAndDeblocking) {
    FlvVideo v = clip("flv");
    Actions script;
    for (const char* name : {"width", "height", "smoothing", "deblocking"}) traceMember(script, name);
    setMember(script, "smoothing", PushValue::boolean(true));
    setMember(script, "deblocking", 1);
    traceMember(script, "smoothing");
    traceMember(script, "deblocking");
    setMember(script, "deblocking", 9);  // out of range: kept
    traceMember(script, "deblocking");
    auto m = load(videoMovie(v, 64, 48, Matrix(), 0, [&](Movie& w, size_t i) {
        if (i == 0) w.doAction(script);
    }));
    ASSERT_TRUE(m);
    EXPECT_EQ(swf::traceMovie(m, 1).lines, (std::vector<std::string>{"64", "48", "false", "0", "true", "1", "1"}));
}

TEST(VideoScript, ClearHidesThePictureUntilTheNextFrameAndAttachVideoForGood) {
    FlvVideo v = clip("flv");
    const Matrix at = Matrix::translate(10 * 20, 20 * 20);
    auto cleared = load(videoMovie(v, 64, 48, at, 0, [](Movie& w, size_t i) {
        if (i == 2) {
            Actions a;
            w.doAction(callMethod(a, "clear"));
        }
    }));
    ASSERT_TRUE(cleared);
    swf::Player p(cleared);
    swf::Surface s(100, 100);
    p.advance();
    p.advance();  // frame 3: its picture, then clear()
    p.render(s, swf::Quality::kHigh);
    EXPECT_EQ(rgb(s, 40, 40), 0xFFFFFFu);
    p.advance();
    p.render(s, swf::Quality::kHigh);
    EXPECT_EQ(wrongPixels(s, decodedFrame(v, 3, 64, 48), 10, 20), 0) << "frame 4 shows its picture";

    auto attached = load(videoMovie(v, 64, 48, at, 0, [](Movie& w, size_t i) {
        if (i == 0) {
            Actions a;
            w.doAction(callMethod(a.push({"null"}).record(kGetVariable), "attachVideo"));
        }
    }));
    ASSERT_TRUE(attached);
    for (int frame : {1, 3, 8})
        EXPECT_EQ(rgb(render(attached, 100, 100, swf::Quality::kHigh, frame), 40, 40), 0xFFFFFFu);
}

TEST(VideoScript, StreamsOfOutsideFilesAreNotFoundAndShowNothing) {
    // nc = new NetConnection(); trace(nc.connect(null)); trace(nc.connect("rtmp://host/app"));
    // ns = new NetStream(nc); ns.onStatus = function (info) { trace(info.code + " " + info.level); };
    // ns.play("clip.flv"); vid.attachVideo(ns);
    Actions report;
    report.push({"info"}).record(kGetVariable).push({"code"}).record(kGetMember).push({" "}).record(kAdd2);
    report.push({"info"}).record(kGetVariable).push({"level"}).record(kGetMember).record(kAdd2).record(kTrace);
    Actions script;
    script.push({"nc", 0, "NetConnection"}).record(kNewObject).record(kSetVariable);
    script.push({PushValue::null(), 1, "nc"}).record(kGetVariable).push({"connect"}).record(kCallMethod).record(kTrace);
    script.push({"rtmp://host/app", 1, "nc"}).record(kGetVariable).push({"connect"}).record(kCallMethod).record(kTrace);
    script.push({"ns", "nc"}).record(kGetVariable).push({1, "NetStream"}).record(kNewObject).record(kSetVariable);
    script.push({"ns"}).record(kGetVariable).push({"onStatus"}).defineFunction("", {"info"}, report).record(kSetMember);
    script.push({"clip.flv", 1, "ns"}).record(kGetVariable).push({"play"}).record(kCallMethod).record(kPop);
    script.push({"ns"}).record(kGetVariable).push({1, "vid"}).record(kGetVariable).push({"attachVideo"});
    script.record(kCallMethod).record(kPop);
    FlvVideo v = clip("flv");
    auto m = load(videoMovie(v, 64, 48, Matrix(), 0, [&](Movie& w, size_t i) {
        if (i == 0) w.doAction(script);
    }));
    ASSERT_TRUE(m);
    EXPECT_EQ(swf::traceMovie(m, 3).lines,
              (std::vector<std::string>{"true", "false", "NetStream.Play.StreamNotFound error"}));
    EXPECT_EQ(rgb(render(m, 100, 100, swf::Quality::kHigh, 3), 30, 30), 0xFFFFFFu);
}
