/*
 * Drives a movie by joining a stage, an optional ActionScript 3 runtime and two renderers. Each
 * step goes to the runtime if there is one, else straight to the stage, and advanceTo decides how
 * many steps a tick is worth, from the stream sound or from the caller's clock. One renderer draws
 * the screen, the other serves what scripts draw and measure through the stage's host. A copy of
 * the stage's change counter, taken at each render, tells whether the picture is out of date.
 */
#include "swfplayer/player.h"

#include "swfplayer/avm1/program.h"
#include "swfplayer/avm2/runtime.h"
#include "swfplayer/base/limits.h"
#include "swfplayer/render/filters.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace swf {

std::shared_ptr<const Movie> loadMovie(const uint8_t* data, size_t size, std::string* error) {
    return Movie::load(data, size, avm1::actionDecoder(), error);
}

// The callbacks hold the renderer by reference, so it must outlive the returned host and whatever
// takes it over.
StageHost withRenderer(StageHost host, Renderer& renderer) {
    host.drawInto = [&renderer](const Stage& stage, const BitmapDraw& what, Bitmap& into) {
        renderer.renderInto(stage, what, into, Quality::kHigh);
    };
    // Returns the margin by which the image grew on each side, or -1 with the image unchanged when
    // the result would be too large or too costly.
    host.filterBitmap = [](const FilterList& filters, Bitmap& image) {
        const int margin = filterMargin(filters, 1);
        const int64_t width = int64_t(image.width) + 2 * int64_t(margin);
        const int64_t height = int64_t(image.height) + 2 * int64_t(margin);
        if (margin < 0 || width * height > int64_t(kMaxOffscreenPixels)) return -1;
        const uint64_t pixels = uint64_t(width * height);
        // Dividing the budget avoids a product of work and pixels that could overflow; the max
        // keeps an empty image from dividing by zero.
        if (filterWork(filters) > kMaxFilterWorkPerFrame / std::max<uint64_t>(pixels, 1)) return -1;
        FilterImage f;
        f.width = static_cast<int>(width);
        f.height = static_cast<int>(height);
        f.pixels.assign(pixels, 0u);
        // Row y lands at row y + margin, column margin, leaving a border of zero pixels for the
        // filters to spread into.
        for (int y = 0; y < image.height; ++y)
            std::copy_n(image.pixels.begin() + size_t(y) * image.width, image.width,
                        f.pixels.begin() + size_t(y + margin) * f.width + margin);
        applyFilters(filters, 1, f);
        image.width = f.width;
        image.height = f.height;
        image.pixels.swap(f.pixels);
        return margin;
    };
    host.layoutText = [&renderer](const Stage& stage, TextField& field) -> const TextLayout& {
        return renderer.layoutText(stage.movie(), field);
    };
    return host;
}

Player::Player(std::shared_ptr<const Movie> movie, std::function<void(const std::string&)> traceSink, StageHost host)
    : movie_(std::move(movie)), traceSink_(traceSink) {
    // Taken out before host is moved into the stage below.
    std::shared_ptr<FontSource> fonts = host.deviceFonts;
    if (fonts) {
        clipRenderer_.setDeviceFonts(fonts);
        renderer_.setDeviceFonts(fonts);
    }
    // traceSink_ already has its own copy, so the parameter can be moved.
    stage_ =
        std::make_unique<Stage>(movie_, std::move(traceSink), nullptr, withRenderer(std::move(host), clipRenderer_));
    if (movie_->actionScript3()) as3_ = std::make_unique<avm2::Runtime>(movie_, *stage_, traceSink_);
}

// Defined here because the header only declares avm2::Runtime, and unique_ptr needs the full type
// to delete it.
Player::~Player() = default;

void Player::advance() {
    if (as3_) as3_->advance();
    else stage_->advance();
}

double Player::frameInterval() const { return 1.0 / movie_->frameRate(); }

int Player::advanceTo(double elapsedMs) {
    double interval = 1000.0 * frameInterval();
    // A changed count is the only sign that someone is mixing.
    const uint64_t mixed = stage_->sounds().framesMixed();
    if (mixed != framesMixed_) {
        framesMixed_ = mixed;
        lastMixMs_ = elapsedMs;
        heardMixing_ = true;
    }
    if (!clockStarted_ && !heardMixing_) lastMixMs_ = elapsedMs;  // an audio thread may be starting
    // Needs a mix to have been seen, whereas setSoundHeard below also counts the first moments of
    // waiting for one.
    const bool listened = heardMixing_ && elapsedMs - lastMixMs_ < kListenerTimeoutMs;
    // Nobody mixing for as long (no audio device, a muted screensaver): the sounds move on
    // unheard, so that they end on time all the same.
    stage_->setSoundHeard(elapsedMs - lastMixMs_ < kListenerTimeoutMs);
    if (clockStarted_ && listened) {
        if (std::optional<StreamClock> clock = stage_->streamClock()) {
            // The frame the sound has reached; the clock takes over from now if it ends.
            double reached = clock->startFrame + std::floor(clock->played * movie_->frameRate() / clock->rate);
            // Sound 2 seconds in at 12 frames a second, begun at frame 10, has reached 34: a
            // timeline at 32 is due 2 steps, one at 35 holds.
            double due = reached - stage_->root().frame;
            int steps = due <= 0 ? 0 : due > kMaxCatchUpFrames ? kMaxCatchUpFrames : static_cast<int>(due);
            for (int i = 0; i < steps; ++i) advance();
            nextFrameMs_ = elapsedMs + interval;
            return steps;
        }
    }
    // Start, or restart after the caller's clock went backwards.
    if (!clockStarted_ || elapsedMs < nextFrameMs_ - interval) {
        clockStarted_ = true;
        nextFrameMs_ = elapsedMs + interval;
        return 0;
    }
    if (elapsedMs < nextFrameMs_) return 0;
    // With an interval of 100 and the next frame at 100, a call at 350 is due 3 steps and moves
    // the next frame to 400; a call at 750 is due 7, runs 4 and sets it to 850.
    double due = std::floor((elapsedMs - nextFrameMs_) / interval) + 1;
    int steps = due > kMaxCatchUpFrames ? kMaxCatchUpFrames : static_cast<int>(due);
    for (int i = 0; i < steps; ++i) advance();
    if (due > kMaxCatchUpFrames) nextFrameMs_ = elapsedMs + interval;  // drop the backlog
    else nextFrameMs_ += steps * interval;
    return steps;
}

void Player::requestStop() { stage_->requestStop(); }

void Player::mixAudio(int16_t* out, size_t frames) { stage_->sounds().mix(out, frames); }

void Player::restart() {
    // The old runtime goes before the stage it was given restarts, and the new one is built on the
    // restarted stage.
    as3_.reset();
    stage_->restart();
    if (movie_->actionScript3()) as3_ = std::make_unique<avm2::Runtime>(movie_, *stage_, traceSink_);
    clockStarted_ = false;
}

void Player::render(Surface& surface, Quality quality) {
    renderer_.render(*stage_, surface, quality);
    renderedChanges_ = stage_->changes();
}

void Player::setFit(const StageFit& fit) {
    renderer_.setFit(fit);
    renderedChanges_ = 0;  // the picture is placed anew
}

void Player::setRenderThreads(int threads) {
    // hardware_concurrency may return 0 when the count is unknown; at least 1 keeps the clamp's
    // bounds in order.
    const int cores = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    renderer_.setThreads(std::clamp(threads, 1, cores));
}

void Player::renderChanges(Surface& surface, Quality quality) {
    renderer_.renderChanges(*stage_, surface, quality);
    renderedChanges_ = stage_->changes();
}

void Player::setDeviceFonts(std::shared_ptr<FontSource> source) {
    clipRenderer_.setDeviceFonts(source);
    renderer_.setDeviceFonts(std::move(source));
    renderedChanges_ = 0;  // fields may look different now
}

bool Player::changedSinceRender() const { return stage_->changes() != renderedChanges_; }

uint32_t Player::currentFrame() const { return as3_ ? as3_->frame() : stage_->root().frame; }

}  // namespace swf
