// Playing timelines: placing, moving, replacing and removing objects, looping, sprites with
// their own timelines, and the timeline-control actions.
#include "fixtures.h"

#include "swfplayer/stage/stage.h"
#include "swfplayer/base/limits.h"
#include "swfplayer/tracerun.h"

using namespace fixtures;
using namespace swfwriter;

namespace {

// "depth:character" of every object on a display list, in depth order.
std::string listing(const swf::Timeline& t, const swf::Movie& m) {
    std::string out;
    for (const auto& [depth, inst] : t.displayList) {
        int id = 0;
        // An instance refers to its character, not to an id, so the id is found by trying 1 to 99.
        // Tests that use listing must keep their ids in that range; a character with no match is
        // shown as 0.
        for (int i = 1; i < 100; ++i)
            if (m.character(static_cast<uint16_t>(i)) == inst.character) id = i;
        out += (out.empty() ? "" : " ") + std::to_string(depth) + ":" + std::to_string(id);
    }
    return out;
}

// The reference belongs to the instance on the display list. Once that instance is removed or
// rebuilt it is no longer valid, so fetch it again after an advance that may do so. An empty depth
// makes at() throw.
const swf::Timeline& spriteAt(const swf::Timeline& t, uint16_t depth) {
    const swf::Instance& inst = t.displayList.at(depth);
    EXPECT_TRUE(inst.sprite);
    return *inst.sprite;
}

// Shapes 1, 2, 3 (10×10 px, red, green, blue).
void defineShapes(Movie& w) {
    w.defineShape(1, rectShape(0, 0, 10, 10, {255, 0, 0, 255}));
    w.defineShape(2, rectShape(0, 0, 10, 10, {0, 255, 0, 255}));
    w.defineShape(3, rectShape(0, 0, 10, 10, {0, 0, 255, 255}));
}

// Sprite 10: three frames showing shape 1, then 2, then 3 at its depth 1.
void defineThreeFrameSprite(Movie& w) {
    TagStream sprite;
    for (uint16_t id = 1; id <= 3; ++id) {
        // The depth has to be emptied first: a new placement on an occupied depth is ignored, and
        // the sprite would show shape 1 in all its frames.
        if (id > 1) sprite.removeObject2(1);
        sprite.placeObject2(placeNew(1, id));
        sprite.showFrame();
    }
    // The End tag is what lets the sprite loop back to its first frame.
    sprite.end();
    w.defineSprite(10, sprite);
}

}  // namespace

TEST(DisplayList, PlaceMoveReplaceRemoveFrameByFrame) {
    auto m = movieOf([](Movie& w) {
        defineShapes(w);
        w.placeObject2(placeNew(1, 1, Matrix::translate(20, 0)));
        w.placeObject2(placeNew(2, 2));
        w.showFrame();
        w.placeObject2(placeNew(1, 3));  // occupied depth: ignored
        w.placeObject2(moveTo(1, Matrix::translate(40, 0)));
        w.placeObject2(moveTo(9, Matrix::translate(40, 0)));  // empty depth: ignored
        w.showFrame();
        Place replace = moveTo(2, Matrix::translate(60, 0));
        // A move that also names a character replaces the object at that depth, here shape 2 by
        // shape 3, and applies the new matrix as well.
        replace.character = 3;
        w.placeObject2(replace);
        w.removeObject2(1);
        w.removeObject2(5);  // empty: nothing happens
        w.showFrame();
        w.end();
    });
    ASSERT_TRUE(m);
    // Constructing the stage already plays frame 1, so the first expectations come before any
    // advance().
    swf::Stage stage(m);
    EXPECT_EQ(listing(stage.root(), *m), "1:1 2:2");
    EXPECT_DOUBLE_EQ(stage.root().displayList.at(1).matrix.tx, 20);
    stage.advance();
    EXPECT_EQ(listing(stage.root(), *m), "1:1 2:2");
    EXPECT_DOUBLE_EQ(stage.root().displayList.at(1).matrix.tx, 40);
    stage.advance();
    EXPECT_EQ(listing(stage.root(), *m), "2:3");
    EXPECT_DOUBLE_EQ(stage.root().displayList.at(2).matrix.tx, 60);
    EXPECT_EQ(stage.root().frame, 3u);
    // The end of the timeline loops back to frame 1, rebuilt from its placements.
    stage.advance();
    EXPECT_EQ(stage.root().frame, 1u);
    EXPECT_EQ(listing(stage.root(), *m), "1:1 2:2");
    EXPECT_DOUBLE_EQ(stage.root().displayList.at(1).matrix.tx, 20);
    // Frame 3 had left shape 3 at 60 on this depth; both the character and the position are back
    // to what frame 1 placed.
    EXPECT_DOUBLE_EQ(stage.root().displayList.at(2).matrix.tx, 0);
}

TEST(DisplayList, ReplaceKeepsTheTransformAndOnlyTimelinesWithAnEndLoop) {
    // Builds the same two-frame movie twice, with the End tag as the only difference, so a
    // different frame after the second advance can only come from that tag.
    auto withEnd = [](bool end) {
        return movieOf([end](Movie& w) {
            defineShapes(w);
            Place p = placeNew(1, 1, Matrix::translate(100, 0));
            p.cxform = CxForm::alpha(0.5);
            w.placeObject2(p);
            w.showFrame();
            // Only depth, move flag and character are set. With no matrix or colour transform
            // given, the new character must take over the 100 twips and the half alpha of the old
            // one.
            Place swap;
            swap.depth = 1;
            swap.move = true;
            swap.character = 2;
            w.placeObject2(swap);
            w.showFrame();
            if (end) w.end();
        });
    };
    auto looping = withEnd(true), open = withEnd(false);
    ASSERT_TRUE(looping && open);
    swf::Stage a(looping), b(open);
    a.advance();
    b.advance();
    // This refers into the live display list, so its checks come before the next advance, which
    // loops and rebuilds depth 1.
    const swf::Instance& swapped = a.root().displayList.at(1);
    EXPECT_EQ(listing(a.root(), *looping), "1:2");
    EXPECT_DOUBLE_EQ(swapped.matrix.tx, 100);
    EXPECT_FLOAT_EQ(swapped.cxform.mult[3], 0.5f);
    a.advance();
    b.advance();
    EXPECT_EQ(a.root().frame, 1u);
    EXPECT_EQ(b.root().frame, 2u);  // no End tag: stays on its last frame
}

TEST(DisplayList, SpritesShowTheirFirstFrameAtOnceAndLoopOnTheirOwn) {
    auto m = movieOf([](Movie& w) {
        defineShapes(w);
        defineThreeFrameSprite(w);
        w.showFrame();
        w.placeObject2(placeNew(1, 10));  // placed in frame 2 of a two-frame movie
        w.showFrame();
        w.end();
    });
    ASSERT_TRUE(m);
    swf::Stage stage(m);
    EXPECT_EQ(listing(stage.root(), *m), "");
    stage.advance();
    EXPECT_EQ(listing(spriteAt(stage.root(), 1), *m), "1:1");
    stage.advance();  // main timeline loops to frame 1: the sprite is not in it
    EXPECT_EQ(listing(stage.root(), *m), "");
    stage.advance();
    EXPECT_EQ(listing(spriteAt(stage.root(), 1), *m), "1:1");  // a fresh instance
    // The sprite starts again at its first frame, not where the removed instance had stopped.
    EXPECT_EQ(spriteAt(stage.root(), 1).frame, 1u);
}

TEST(DisplayList, SpriteThatSurvivesTheLoopKeepsPlaying) {
    auto m = movieOf([](Movie& w) {
        defineShapes(w);
        defineThreeFrameSprite(w);
        w.placeObject2(placeNew(1, 10));
        w.showFrame();
        w.showFrame();
        w.end();
    });
    ASSERT_TRUE(m);
    swf::Stage stage(m);
    std::string frames;
    for (int i = 0; i < 5; ++i) {
        // Listed before advancing, so the first entry is the frame shown on construction.
        frames += listing(spriteAt(stage.root(), 1), *m) + ";";
        stage.advance();
    }
    // The main timeline goes 1, 2, 1, 2, 1 while the sprite goes 1, 2, 3, 1, 2. Frame 1 places the
    // same sprite again on each loop, and the existing instance is kept; a new one each time would
    // give 1:1;1:2;1:1;1:2;1:1.
    EXPECT_EQ(frames, "1:1;1:2;1:3;1:1;1:2;");
}

TEST(DisplayList, TimelineActions) {
    // Frame labels: a (1), b (3). Each case's actions run in frame 1; `ticks` frames run.
    struct Case {
        const char* what;
        Actions actions;
        // Includes the frame played on construction, so 1 means no advance at all.
        int ticks;
        // Counted from 1, while gotoFrame counts from 0: gotoFrame(2) ends on frame 3. With play()
        // added, the second tick moves on to frame 4.
        uint32_t frame;
        bool playing;
    } cases[] = {
        {"stop holds the frame", Actions().stop(), 3, 1, false},
        {"go to frame (zero-based) and stop", Actions().gotoFrame(2), 2, 3, false},
        {"go to label and stop", Actions().gotoLabel("B"), 1, 3, false},
        {"unknown label is ignored", Actions().gotoLabel("nowhere"), 2, 2, true},
        {"go to and play", Actions().gotoFrame(2).play(), 2, 4, true},
        {"next frame stops", Actions().nextFrame(), 2, 2, false},
        {"previous frame on frame 1 stays", Actions().previousFrame(), 1, 1, false},
        {"set target to a missing sprite acts on the root", Actions().setTarget("nobody").stop(), 2, 1, false},
        {"empty target is the timeline itself", Actions().setTarget("").stop(), 1, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto m = movieOf([&](Movie& w) {
            w.frameLabel("a");
            // Placed before the first showFrame, so the actions belong to frame 1 and have run by
            // the time the stage is constructed. Label "B" has to find "b" below: case is ignored.
            w.doAction(c.actions);
            w.showFrame();
            w.showFrame();
            w.frameLabel("b");
            w.showFrame();
            w.showFrame();
            w.end();
        });
        ASSERT_TRUE(m);
        swf::Stage stage(m);
        // Starts at 1 because the constructor has played the first tick.
        for (int i = 1; i < c.ticks; ++i) stage.advance();
        EXPECT_EQ(stage.root().frame, c.frame);
        EXPECT_EQ(stage.root().playing, c.playing);
    }
}

TEST(DisplayList, SetTargetReachesNamedSpritesAndTheirParents) {
    auto m = movieOf([](Movie& w) {
        defineShapes(w);
        TagStream inner;
        inner.showFrame();
        inner.showFrame();
        inner.end();
        w.defineSprite(10, inner);
        TagStream outer;
        Place named = placeNew(1, 10);
        named.name = "Kid";
        outer.placeObject2(named);
        // The outer sprite stops its child, and the main timeline through "..".
        outer.doAction(Actions().setTarget("kid").stop().setTarget("..").stop());
        outer.showFrame();
        outer.showFrame();
        outer.end();
        w.defineSprite(11, outer);
        Place top = placeNew(1, 11);
        top.name = "parent";
        w.placeObject2(top);
        w.showFrame();
        w.showFrame();
        w.end();
    });
    ASSERT_TRUE(m);
    swf::Stage stage(m);
    // No advance follows, so both references stay valid for the checks. All the actions have run
    // during construction.
    const swf::Timeline& outer = spriteAt(stage.root(), 1);
    const swf::Timeline& kid = spriteAt(outer, 1);
    EXPECT_FALSE(kid.playing);
    // This shows where ".." starts from: the sprite whose actions run, not the target set just
    // before. Taken from the kid it would mean the outer sprite, which would then be stopped while
    // the main timeline played on.
    EXPECT_TRUE(outer.playing);
    EXPECT_FALSE(stage.root().playing);
}

TEST(DisplayList, BackgroundIsTheFirstOneSetAndChangesAreCounted) {
    auto m = movieOf([](Movie& w) {
        defineShapes(w);
        w.setBackgroundColor({10, 20, 30, 255});
        w.placeObject2(placeNew(1, 1));
        w.showFrame();
        w.setBackgroundColor({99, 99, 99, 255});
        w.showFrame();
        // Keeps the last advance on frame 3. Looping back would put the square at its old place
        // and raise the count that is expected to stay put.
        w.doAction(Actions().stop());
        w.placeObject2(moveTo(1, Matrix::translate(20, 20)));
        w.showFrame();
        w.end();
    });
    ASSERT_TRUE(m);
    swf::Stage stage(m);
    EXPECT_EQ(stage.background(), (swf::Rgba{10, 20, 30, 255}));
    uint64_t before = stage.changes();
    stage.advance();  // frame 2 changes nothing visible
    EXPECT_EQ(stage.background(), (swf::Rgba{10, 20, 30, 255}));
    // The second background colour is ignored, so it must not count as a change either.
    EXPECT_EQ(stage.changes(), before);
    stage.advance();  // frame 3 moves the square, then stops
    EXPECT_GT(stage.changes(), before);
    // Taken anew, since the move in frame 3 has raised the count.
    before = stage.changes();
    stage.advance();
    EXPECT_EQ(stage.changes(), before);
    EXPECT_EQ(stage.root().frame, 3u);
}

TEST(DisplayList, SelfNestingSpritesAreBoundedByTheNestingLimit) {
    // Each sprite places the previous one: a chain deeper than the limit.
    auto m = movieOf([](Movie& w) {
        defineShapes(w);
        TagStream first;
        first.placeObject2(placeNew(1, 1));
        first.showFrame();
        w.defineSprite(10, first);
        // Sprite n places sprite n - 1, down to sprite 10, which holds a plain shape. The one
        // placed on the main timeline, 19 + kMaxNesting, therefore starts a chain of kMaxNesting +
        // 10 sprites.
        for (uint16_t id = 11; id < 11 + swf::kMaxNesting + 10; ++id) {
            TagStream s;
            s.placeObject2(placeNew(1, static_cast<uint16_t>(id - 1)));
            s.showFrame();
            w.defineSprite(id, s);
        }
        w.placeObject2(placeNew(1, static_cast<uint16_t>(10 + swf::kMaxNesting + 9)));
        w.showFrame();
    });
    ASSERT_TRUE(m);
    swf::Stage stage(m);
    int depth = 0;
    const swf::Timeline* t = &stage.root();
    // Follows the first object of each list downwards and stops at an empty list or at an object
    // with no timeline of its own.
    while (!t->displayList.empty() && t->displayList.begin()->second.sprite) {
        t = t->displayList.begin()->second.sprite.get();
        ++depth;
    }
    // The main timeline takes up one level, which leaves kMaxNesting - 1 for sprites; the rest of
    // the chain is not built.
    EXPECT_EQ(depth, swf::kMaxNesting - 1);
    stage.advance();  // and it keeps running
}

namespace {

Actions traceOf(const std::string& text) { return Actions().push({text}).record(0x26); }

}  // namespace

// Every frame the timelines advance newest first and the main timeline last, so the frame
// scripts of clips made later run before those of clips made earlier, whatever their depths
// and nesting; a clip that a frame creates shows its first frame right after the frame that
// made it.
TEST(TimelineOrder, NewestClipsRunTheirFramesFirst) {
    auto movie = movieOf([](Movie& w) {
        TagStream child;
        child.doAction(traceOf("child 1"));
        child.showFrame();
        child.doAction(traceOf("child 2"));
        child.showFrame();
        child.end();
        w.defineSprite(10, child);
        TagStream parent;  // made first, below the younger one
        parent.doAction(traceOf("old 1"));
        parent.showFrame();
        parent.doAction(traceOf("old 2"));
        parent.placeObject2(placeNew(1, 10));
        parent.showFrame();
        parent.doAction(traceOf("old 3").stop());
        parent.showFrame();
        parent.end();
        w.defineSprite(11, parent);
        TagStream young;
        young.doAction(traceOf("young 1"));
        young.showFrame();
        young.doAction(traceOf("young 2"));
        young.showFrame();
        young.doAction(traceOf("young 3").stop());
        young.showFrame();
        young.end();
        w.defineSprite(12, young);
        w.doAction(traceOf("root 1"));
        w.placeObject2(placeNew(2, 11));
        w.placeObject2(placeNew(5, 12));
        w.showFrame();
        w.doAction(traceOf("root 2"));
        w.showFrame();
        w.doAction(traceOf("root 3").stop());
        w.showFrame();
        w.end();
    });
    ASSERT_TRUE(movie);
    EXPECT_EQ(swf::traceMovie(movie, 3).lines,
              (std::vector<std::string>{"root 1", "old 1", "young 1", "young 2", "old 2", "child 1", "root 2",
                                        "child 2", "young 3", "old 3", "root 3"}));
}

// A placement at a depth that holds an object is ignored, and says so as the debug player
// does; a sprite's placements find characters that the file defines after the sprite.
TEST(TimelineOrder, PlacingOverAnObjectWarnsAndSpritesSeeLaterDefinitions) {
    auto movie = movieOf([](Movie& w) {
        TagStream early;  // defined before the sprite it places
        early.placeObject2(placeNew(1, 21));
        early.showFrame();
        early.end();
        w.defineSprite(20, early);
        TagStream later;
        later.doAction(traceOf("later plays"));
        later.showFrame();
        later.end();
        w.defineSprite(21, later);
        w.placeObject2(placeNew(1, 20));
        w.placeObject2(placeNew(1, 21));
        w.showFrame();
        w.end();
    });
    ASSERT_TRUE(movie);
    EXPECT_EQ(swf::traceMovie(movie, 1).lines,
              (std::vector<std::string>{"Warning: Failed to place object at depth 1.", "later plays"}));
}

// A sprite that places itself twice would double with every level: the nesting and instance
// limits end it, and the movie plays on.
TEST(TimelineOrder, ASpriteThatPlacesItselfStopsAtTheLimits) {
    auto movie = movieOf([](Movie& w) {
        TagStream twice;
        twice.placeObject2(placeNew(1, 2));
        twice.placeObject2(placeNew(2, 2));
        twice.showFrame();
        twice.end();
        w.defineSprite(2, twice);
        w.placeObject2(placeNew(1, 2));
        w.showFrame();
        w.doAction(traceOf("frame 2"));
        w.showFrame();
        w.end();
    });
    ASSERT_TRUE(movie);
    swf::Stage stage(movie);
    size_t instances = 0;
    stage.forEachClip([&](swf::Timeline& t) { instances += t.displayList.size(); });
    EXPECT_GT(instances, 2u);
    EXPECT_LE(instances, swf::kMaxInstances);
    EXPECT_EQ(swf::traceMovie(movie, 2).lines, std::vector<std::string>{"frame 2"});
}

// The timelines move before the enterFrame handlers run: a clip that the frame removes gets no
// enterFrame, and the handlers of those still there run before the frame's scripts.
TEST(TimelineOrder, AClipRemovedByTheFrameGetsNoEnterFrame) {
    auto movie = movieOf([](Movie& w) {
        TagStream clip;
        clip.showFrame();
        clip.end();
        w.defineSprite(10, clip);
        Place p = placeNew(1, 10);
        p.name = "clip";
        w.placeObject2(p);
        w.doAction(Actions()
                       .push({"clip"})
                       .record(0x1C)
                       .push({"onEnterFrame"})
                       .defineFunction("", {}, traceOf("enter"))
                       .record(0x4F));
        w.showFrame();
        w.doAction(traceOf("frame 2"));
        w.showFrame();
        w.removeObject2(1);
        w.doAction(traceOf("frame 3").stop());
        w.showFrame();
        w.end();
    });
    ASSERT_TRUE(movie);
    EXPECT_EQ(swf::traceMovie(movie, 3).lines, (std::vector<std::string>{"enter", "frame 2", "frame 3"}));
}

// The engine is made only for a movie that holds ActionScript 1/2; handlers of a clip's
// placement are such scripts, though no frame has any.
TEST(TimelineScripts, AMovieGetsItsEngineOnlyWhenItHoldsScripts) {
    auto movie = [](bool clipActions) {
        return movieOf([&](Movie& w) {
            TagStream clip;
            clip.showFrame();
            clip.end();
            w.defineSprite(10, clip);
            Place p = placeNew(1, 10);
            if (clipActions)
                p.clipActions = {{swf::kEventLoad, traceOf("load")}, {swf::kEventEnterFrame, traceOf("enter")}};
            w.placeObject2(p);
            w.showFrame();
            w.showFrame();
            w.end();
        });
    };
    const auto none = movie(false), handlers = movie(true);
    ASSERT_TRUE(none && handlers);
    EXPECT_FALSE(none->hasAvm1Scripts());
    EXPECT_EQ(swf::Stage(none).vm(), nullptr);
    EXPECT_TRUE(handlers->hasAvm1Scripts());
    // Placed in frame 1: loaded there, entered from frame 2 on.
    EXPECT_EQ(swf::traceMovie(handlers, 2).lines, (std::vector<std::string>{"load", "enter"}));
}

// gotoAndStop to a frame the timeline does not have leaves the playhead where it is (and
// stops it); a frame it has is shown with its script.
TEST(ScriptGoto, AFrameTheTimelineLacksLeavesThePlayhead) {
    const struct {
        PushValue frame;
        std::vector<std::string> lines;
    } cases[] = {
        {1, {"1", "2", "1"}}, {3, {"1", "2", "3"}},       {0, {"1", "2"}},        {-1, {"1", "2"}},  {4, {"1", "2"}},
        {999, {"1", "2"}},    {4294967296.0, {"1", "2"}}, {"1", {"1", "2", "1"}}, {"0", {"1", "2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame.type == 0 ? c.frame.text : std::to_string(c.frame.number));
        auto movie = movieOf([&](Movie& w) {
            w.doAction(traceOf("1"));
            w.showFrame();
            w.doAction(traceOf("2").push({c.frame}).record(0x9F, Bytes{0}));  // GotoFrame2, stop
            w.showFrame();
            w.doAction(traceOf("3"));
            w.showFrame();
            w.end();
        });
        ASSERT_TRUE(movie);
        EXPECT_EQ(swf::traceMovie(movie, 3).lines, c.lines);
    }
}

// A sprite's tags after its last ShowFrame make one more frame: it plays once, and the sprite
// does not loop from it; a sprite whose frames all end in ShowFrame loops.
TEST(TimelineOrder, ASpritesTagsAfterItsLastShowFrameMakeALastFrameThatPlaysOnce) {
    auto movie = movieOf([](Movie& w) {
        TagStream open;
        open.doAction(traceOf("open 1"));
        open.showFrame();
        open.doAction(traceOf("open 2"));
        open.end();
        w.defineSprite(10, open);
        TagStream closed;
        closed.doAction(traceOf("closed 1"));
        closed.showFrame();
        closed.doAction(traceOf("closed 2"));
        closed.showFrame();
        closed.end();
        w.defineSprite(11, closed);
        w.placeObject2(placeNew(1, 10));
        w.placeObject2(placeNew(2, 11));
        w.showFrame();
        w.end();
    });
    ASSERT_TRUE(movie);
    EXPECT_EQ(swf::traceMovie(movie, 4).lines,
              (std::vector<std::string>{"open 1", "closed 1", "closed 2", "open 2", "closed 1", "closed 2"}));
}

// Going back, a timeline keeps an instance that the frame places at its depth with the same
// ratio (the authoring tool's instance id), whatever its character, and makes the rest anew
// (constructed again, their first frame run again); what it placed later goes, a clip that a
// script made at a timeline depth later too, and everything at the scripts' depths stays.
TEST(TimelineRewind, KeepsTheInstancesWithTheFramesRatioAndReplacesTheRest) {
    auto movie = movieOf([](Movie& w) {
        TagStream sprite;
        sprite.doAction(compileScript("trace('made ' + this._name);"));
        sprite.showFrame();
        sprite.end();
        w.defineSprite(10, sprite);
        auto named = [](uint16_t depth, uint16_t ratio, const char* name) {
            Place p = placeNew(depth, 10);
            p.ratio = ratio;
            p.name = name;
            return p;
        };
        w.placeObject2(named(1, 1, "kept"));
        w.placeObject2(named(2, 2, "again"));
        w.doAction(compileScript("kept.mark = 1; again.mark = 1;"));
        w.showFrame();
        w.removeObject2(2);
        w.placeObject2(named(2, 7, "later"));
        w.placeObject2(named(3, 3, "after"));
        w.placeObject2(named(20000, 4, "high"));
        w.doAction(
            compileScript("createEmptyMovieClip('scripted', -16380); createEmptyMovieClip('dynamic', 5);"
                          "gotoAndStop(1);"
                          "trace(kept.mark + ' ' + again.mark + ' ' + typeof(later) + ' ' + typeof(after));"
                          "trace(typeof(scripted) + ' ' + typeof(dynamic) + ' ' + typeof(high));"));
        w.showFrame();
        w.end();
    });
    ASSERT_TRUE(movie);
    EXPECT_EQ(
        swf::traceMovie(movie, 2).lines,
        (std::vector<std::string>{"made kept", "made again", "made later", "made after", "made high",
                                  "1 undefined undefined undefined", "undefined movieclip movieclip", "made again"}));
}

// A clip with an unload handler that leaves the stage waits at script depth -16385 - depth
// (the script that removed it still finds it by name there) until its handler has run, in
// the order of the frame's tags; then it is gone.
TEST(TimelineRewind, AClipWithAnUnloadHandlerWaitsBelowTheTimelineUntilTheHandlerRan) {
    auto movie = movieOf([](Movie& w) {
        TagStream sprite;
        sprite.showFrame();
        sprite.end();
        w.defineSprite(10, sprite);
        Place p = placeNew(3, 10);
        p.name = "c";
        w.placeObject2(p);
        w.doAction(
            compileScript("c.onUnload = function () { trace('unload ' + this.getDepth()); };"
                          "trace(c.getDepth()); gotoAndStop(2); trace(typeof(c) + ' ' + c.getDepth());"));
        w.showFrame();
        w.removeObject2(3);
        w.doAction(compileScript("trace('frame 2 ' + typeof(c));"));
        w.showFrame();
        w.end();
    });
    ASSERT_TRUE(movie);
    EXPECT_EQ(swf::traceMovie(movie, 1).lines,
              (std::vector<std::string>{"-16381", "movieclip -16388", "unload -16388", "frame 2 undefined"}));
}

// A reference to a clip that has left the stage stands for the clip now at its path: none
// while nothing is there, a new clip of that name once there is one.
TEST(TimelineRewind, AReferenceToARemovedClipFindsTheClipNowAtItsPath) {
    EXPECT_EQ(fixtures::traceScript("var r = createEmptyMovieClip('x', 1); r._x = 10; r.removeMovieClip();"
                                    "trace(r._x); var n = createEmptyMovieClip('x', 2); n._x = 50; trace(r._x);"),
              (std::vector<std::string>{"undefined", "50"}));
}

// _level0 has a transform of its own: scripts move and scale it, localToGlobal goes through
// it, and the picture moves with it.
TEST(MainTimeline, HasATransformOfItsOwn) {
    auto movie = movieOf([](Movie& w) {
        w.defineShape(1, rectShape(0, 0, 10, 10, {255, 0, 0, 255}));
        w.placeObject2(placeNew(1, 1));
        w.doAction(
            compileScript("_root._x = 40; _root._xscale = 50; var p = {x: 10, y: 0};"
                          "createEmptyMovieClip('c', 1).localToGlobal(p);"
                          "trace(_root._x + ' ' + _root._xscale + ' ' + p.x);"));
        w.showFrame();
        w.end();
    });
    ASSERT_TRUE(movie);
    EXPECT_EQ(swf::traceMovie(movie, 1).lines, std::vector<std::string>{"40 50 45"});
    swf::Surface s = render(movie, 100, 100);
    EXPECT_EQ(rgb(s, 2, 5), 0xFFFFFFu);   // where the square was
    EXPECT_EQ(rgb(s, 42, 5), 0xFF0000u);  // moved by 40 px and half as wide
    EXPECT_EQ(rgb(s, 47, 5), 0xFFFFFFu);
}
