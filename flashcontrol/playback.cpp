#include "playback.h"

#include "dib.h"
#include "gdifonts.h"
#include "qorLog.h"
#include "swfplayer/limits.h"

#include <algorithm>

namespace flashcontrol {

namespace {

// A movie's trace() line goes to the screensaver's trace viewer, as its own texts do.
void traceLine(const std::string& utf8) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    if (n <= 0) return;
    std::wstring text(size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), text.data(), n);
    Trace(text);
}

} // namespace

bool Playback::Load(const uint8_t* data, size_t size, std::string* why) {
    auto movie = swf::Movie::load(data, size, why);
    if (!movie) return false;
    player_ = std::make_unique<swf::Player>(std::move(movie), traceLine);
    // Each player reads the families its text fields use once.
    player_->setDeviceFonts(std::make_shared<winapp::GdiFonts>());
    stale_ = true;
    return true;
}

void Playback::Unload() {
    player_.reset();
    stale_ = true;
}

bool Playback::Tick(double elapsedMs) {
    if (!player_ || player_->advanceTo(elapsedMs) == 0) return false;
    if (player_->changedSinceRender()) stale_ = true;
    return stale_;
}

unsigned Playback::FrameIntervalMs() const {
    const double ms = player_ ? player_->frameInterval() * 1000.0 : 1000.0;
    return unsigned(std::clamp(ms, double(USER_TIMER_MINIMUM), 60000.0));
}

int Playback::CurrentFrame() const { return player_ ? int(player_->currentFrame()) - 1 : -1; }

void Playback::GoToFrame(int frame) {
    if (!player_) return;
    player_->restart();
    const int last = int(player_->movie().frameCount()) - 1;
    for (int i = std::clamp(frame, 0, last); i > 0; --i) player_->advance();
    stale_ = true;
}

void Playback::SetQuality(swf::Quality quality) {
    if (quality_ != quality) stale_ = true;
    quality_ = quality;
}

void Playback::Prepare(int width, int height) {
    width = std::min(width, swf::kMaxSurfaceSide);
    height = std::min(height, swf::kMaxSurfaceSide);
    if (picture_.width() != width || picture_.height() != height) {
        picture_.resize(width, height);
        stale_ = true;
    }
    if (!stale_) return;
    if (player_) player_->render(picture_, quality_);
    else picture_.fill(0xFFFFFFFFu);
    stale_ = false;
}

void Playback::Paint(HDC dc, int width, int height) {
    if (width <= 0 || height <= 0) return;
    Prepare(width, height);
    // The picture's rows are a 32-bit top-down DIB as they stand.
    const BITMAPINFO info = winapp::TopDownDib(picture_.width(), picture_.height());
    SetDIBitsToDevice(dc, 0, 0, DWORD(picture_.width()), DWORD(picture_.height()), 0, 0, 0,
                      UINT(picture_.height()), picture_.data(), &info, DIB_RGB_COLORS);
}

} // namespace flashcontrol
