// The player's pacing by the clock and its change tracking.
#include "fixtures.h"

using namespace fixtures;
using namespace swfwriter;

namespace {

// Ten frames at 10 fps; the square moves every frame.
std::shared_ptr<const swf::Movie> movingSquare() {
    return movieOf([](Movie& w) {
        w.defineShape(1, rectShape(0, 0, 10, 10, {255, 0, 0, 255}));
        w.placeObject2(placeNew(1, 1));
        w.showFrame();
        for (int i = 1; i < 10; ++i) {
            w.placeObject2(moveTo(1, Matrix::translate(100 * i, 0)));
            w.showFrame();
        }
        w.end();
    });
}

}  // namespace

TEST(Pacing, FramesFollowTheClockAtTheMovieRate) {
    auto m = movingSquare();
    ASSERT_TRUE(m);
    swf::Player p(m);
    EXPECT_DOUBLE_EQ(p.frameInterval(), 0.1);
    struct Step {
        double ms;
        int advanced;
        uint32_t frame;
    } steps[] = {
        {1000, 0, 1},  // the first call starts the clock
        {1050, 0, 1}, {1100, 1, 2},
        {1199, 0, 2}, {1310, 2, 4},                               // late by one frame: both frames run in one call
        {1400, 1, 5}, {5000, swf::Player::kMaxCatchUpFrames, 9},  // long stall: a short burst, rest dropped
        {5050, 0, 9}, {5100, 1, 10},
        {5200, 1, 1},  // loops
        {100, 0, 1},   // the clock went back: restart it
        {200, 1, 2},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(p.advanceTo(s.ms), s.advanced) << s.ms;
        EXPECT_EQ(p.currentFrame(), s.frame) << s.ms;
    }
}

TEST(Pacing, RenderingOnlyWhenThePictureChanged) {
    auto m = movieOf([](Movie& w) {
        w.defineShape(1, rectShape(0, 0, 10, 10, {255, 0, 0, 255}));
        w.placeObject2(placeNew(1, 1));
        w.showFrame();
        w.showFrame();  // nothing changes
        w.placeObject2(moveTo(1, Matrix::translate(200, 0)));
        w.doAction(Actions().stop());
        w.showFrame();
        w.end();
    });
    ASSERT_TRUE(m);
    swf::Player p(m);
    swf::Surface s(50, 50);
    EXPECT_TRUE(p.changedSinceRender());  // never rendered
    p.render(s, swf::Quality::kLow);
    EXPECT_FALSE(p.changedSinceRender());
    p.advance();
    EXPECT_FALSE(p.changedSinceRender());
    p.advance();
    EXPECT_TRUE(p.changedSinceRender());
    p.render(s, swf::Quality::kLow);
    p.advance();  // stopped
    EXPECT_FALSE(p.changedSinceRender());
    p.restart();
    EXPECT_TRUE(p.changedSinceRender());
    EXPECT_EQ(p.currentFrame(), 1u);
}
