// Plays one movie: the timeline state, frame pacing and rendering.
//
//   auto movie = swf::loadMovie(data, size, &why);      // see movie.h
//   swf::Player player(movie);                           // frame 1 is ready
//   swf::Surface frame(width, height);                   // see surface.h for the pixels
//   player.render(frame, swf::Quality::kHigh);
//   ... on every timer tick, with the milliseconds since playback started:
//   if (player.advanceTo(elapsedMs) > 0 && player.changedSinceRender())
//       player.renderChanges(frame, swf::Quality::kHigh);  // else show the cached frame
//   ... then copy player.damage() of frame to the window
//
// Timelines loop at their end (unless a stop action says otherwise), sprites play their own
// timelines, and timeline actions (stop, play, go to frame or label) are honoured.
// Rendering uses "show all" unless setFit says otherwise: the stage is scaled uniformly to fit
// the surface and centred, and the background colour fills the whole surface, including the
// bars beside the stage (objects reaching beyond the stage are not cut off: they show in the
// bars, unless the bars have a colour of their own).
// Sound: an audio thread calls mixAudio for what the movie plays. While the main timeline's
// stream sound plays and someone mixes it, advanceTo follows the sound instead of the clock.
// A Player is not thread-safe, except that mixAudio may run on another thread than its
// other calls; separate players may share one Movie across threads. Its calls throw nothing
// but std::bad_alloc when memory runs out.
#pragma once

#include "swfplayer/format/movie.h"
#include "swfplayer/render/renderer.h"
#include "swfplayer/sound/soundmixer.h"
#include "swfplayer/render/surface.h"
#include "swfplayer/stage/stagehost.h"

#include <functional>
#include <memory>
#include <string>

namespace swf {

namespace avm2 {
class Runtime;
}

// The host with `renderer` for what scripts have drawn into bitmaps and filtered
// (BitmapData.draw, applyFilter) and for their fields' metrics (textWidth, maxscroll), as a
// Player gives its stage.
StageHost withRenderer(StageHost host, Renderer& renderer);

// Movie::load with the script engines this player runs.
std::shared_ptr<const Movie> loadMovie(const uint8_t* data, size_t size, std::string* error = nullptr);

class Player {
public:
    // A player needs a movie: callers check the result of loadMovie. traceSink receives
    // each line the movie's scripts trace(), as UTF-8, from frame 1 on.
    // `host` gives the wall clock of the movie's dates (the C library's by default) and the
    // device fonts (see setDeviceFonts).
    explicit Player(std::shared_ptr<const Movie> movie, std::function<void(const std::string&)> traceSink = {},
                    StageHost host = {});
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    const Movie& movie() const { return *movie_; }

    // Exactly one frame forward.
    void advance();
    // Paces playback by the clock: elapsedMs is the time since playback started (any
    // monotonic origin). The first call starts the clock; later calls advance one frame per
    // frame interval that has passed. A late caller gets at most kMaxCatchUpFrames frames in
    // one call (the frames in between are never rendered); a longer backlog is dropped and
    // the clock restarts from now, so a slow machine plays slower instead of stalling.
    // While the main timeline's stream sound is being mixed (mixAudio was called within
    // kListenerTimeoutMs), the frame is the one the sound has reached instead: frames are
    // skipped, up to kMaxCatchUpFrames per call, to catch up with it, and held while the
    // sound is behind. Returns the number of frames advanced.
    int advanceTo(double elapsedMs);
    static constexpr int kMaxCatchUpFrames = 4;
    static constexpr double kListenerTimeoutMs = 250;

    // Overwrites `frames` stereo frames (kAudioRate, interleaved int16) with the next stretch
    // of what the movie plays; silence when nothing plays. Safe to call from one audio thread
    // while the player's other calls run on another; it never waits for a frame or a render.
    void mixAudio(int16_t* out, size_t frames);
    // Back to frame 1 as after loading; the pacing clock restarts with the next advanceTo.
    void restart();
    // The one call that may come from any thread: the script running now ends at the next
    // check (within a few thousand operations) and no script runs again, so that a host can
    // end a movie whose scripts never return. Frames and rendering go on without scripts.
    void requestStop();

    // Where text fields without embedded fonts get their glyphs (see fontsource.h); without
    // one, such fields show no text.
    void setDeviceFonts(std::shared_ptr<FontSource> source);
    // Draws large areas of later renders in bands on up to `threads` threads, at most one
    // per core (the caller's thread is one of them); the pixels are those of one thread.
    // Meant to be called once, before playing: the threads start here. 1 by default.
    void setRenderThreads(int threads);
    int renderThreads() const { return renderer_.threads(); }
    // How the stage is placed on the surfaces rendered from now on (renderer.h); the next
    // render draws the whole frame.
    void setFit(const StageFit& fit);
    // Draws the current frame; the whole surface is written.
    void render(Surface& surface, Quality quality);
    // Draws only what changed since the last render (of either kind) into surface, which
    // must be the one that render drew into and still hold its picture: the pixels end as
    // render() would leave them. Another surface, size or quality draws the whole frame.
    void renderChanges(Surface& surface, Quality quality);
    // The rectangles of the surface that the last render changed, at most kMaxDamageRects
    // (damage.h; they may overlap): the whole surface after render(), none when nothing
    // changed. A host copies these to its window, and nothing when there are none.
    const std::vector<IntRect>& damage() const { return renderer_.damage(); }
    // False when the display is unchanged since the last render(), so its picture can be
    // shown again (for the same surface size and quality).
    bool changedSinceRender() const;

    // 1-based frame of the main timeline.
    uint32_t currentFrame() const;
    // Seconds per frame used by advanceTo.
    double frameInterval() const;

private:
    std::shared_ptr<const Movie> movie_;
    // BitmapData.draw, apart from the screen's caches; made before the stage, whose first
    // frame may use it.
    Renderer clipRenderer_;
    std::unique_ptr<Stage> stage_;
    std::unique_ptr<avm2::Runtime> as3_;  // an ActionScript 3 movie's scripts and display tree
    std::function<void(const std::string&)> traceSink_;
    Renderer renderer_;
    bool clockStarted_ = false;
    double nextFrameMs_ = 0;
    uint64_t framesMixed_ = 0;  // what the mixer had mixed at lastMixMs_
    double lastMixMs_ = 0;
    bool heardMixing_ = false;
    uint64_t renderedChanges_ = 0;
};

}  // namespace swf
