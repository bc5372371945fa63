#include "swfplayer/player.h"

#include "swfplayer/avm1/program.h"
#include "swfplayer/avm2/runtime.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace swf {

std::shared_ptr<const Movie> loadMovie(const uint8_t* data, size_t size, std::string* error) {
    return Movie::load(data, size, avm1::actionDecoder(), error);
}

namespace {

// The host with this player's renderer for BitmapData.draw.
StageHost withClipRenderer(StageHost host, Renderer& renderer) {
    host.drawClip = [&renderer](const Stage& stage, const Timeline& clip, const Matrix& toPixels,
                                const ColorTransform& cx,
                                Bitmap& into) { renderer.renderClip(stage, clip, toPixels, cx, into, Quality::kHigh); };
    return host;
}

}  // namespace

Player::Player(std::shared_ptr<const Movie> movie, std::function<void(const std::string&)> traceSink, StageHost host)
    : movie_(std::move(movie)),
      stage_(std::make_unique<Stage>(movie_, traceSink, nullptr, withClipRenderer(std::move(host), clipRenderer_))),
      traceSink_(std::move(traceSink)) {
    if (movie_->actionScript3()) as3_ = std::make_unique<avm2::Runtime>(movie_, *stage_, traceSink_);
}

Player::~Player() = default;

void Player::advance() {
    if (as3_) as3_->advance();
    else stage_->advance();
}

double Player::frameInterval() const { return 1.0 / movie_->frameRate(); }

int Player::advanceTo(double elapsedMs) {
    double interval = 1000.0 * frameInterval();
    const uint64_t mixed = stage_->sounds().framesMixed();
    if (mixed != framesMixed_) {
        framesMixed_ = mixed;
        lastMixMs_ = elapsedMs;
        heardMixing_ = true;
    }
    const bool listened = heardMixing_ && elapsedMs - lastMixMs_ < kListenerTimeoutMs;
    if (clockStarted_ && listened) {
        if (std::optional<StreamClock> clock = stage_->streamClock()) {
            // The frame the sound has reached; the clock takes over from now if it ends.
            double reached = clock->startFrame + std::floor(clock->played * movie_->frameRate() / clock->rate);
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
    as3_.reset();
    stage_->restart();
    if (movie_->actionScript3()) as3_ = std::make_unique<avm2::Runtime>(movie_, *stage_, traceSink_);
    clockStarted_ = false;
}

void Player::render(Surface& surface, Quality quality) {
    renderer_.render(*stage_, surface, quality);
    renderedChanges_ = stage_->changes();
}

void Player::setRenderThreads(int threads) {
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
