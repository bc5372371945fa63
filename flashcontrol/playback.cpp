#include "flashcontrol/playback.h"

#include "flashcontrol/hostservices.h"

#include "swfplayer/base/limits.h"
#include "winapp/dib.h"
#include "winapp/gdifonts.h"
#include "winapp/textconv.h"
#include "winapp/traceviewer.h"

#include <algorithm>

namespace flashcontrol {

namespace {

// A movie's trace() line goes to the screensaver's trace viewer, as its own texts do.
void TraceLine(const std::string& utf8) {
    const std::wstring text = winapp::Utf8ToWide(utf8);
    if (!text.empty()) winapp::Trace(text);
}

}  // namespace

Playback::Playback(AudioDeviceOpener openAudio) : openAudio_(std::move(openAudio)) {}

Playback::~Playback() = default;

bool Playback::Load(const uint8_t* data, size_t size, std::string* why, const std::wstring& dataFolder) {
    auto movie = swf::loadMovie(data, size, why);
    if (!movie) return false;
    // The old movie ends (its shared objects written) before the new one starts.
    SetSound(false);
    player_.reset();
    player_ = std::make_unique<swf::Player>(std::move(movie), TraceLine, WindowsHost(dataFolder));
    // Each player reads the families its text fields use once.
    player_->setDeviceFonts(std::make_shared<winapp::GdiFonts>());
    MarkStale();
    renders_ = 0;
    return true;
}

void Playback::Unload() {
    SetSound(false);
    player_.reset();
    MarkStale();
}

void Playback::MarkStale() {
    for (Picture& picture : pictures_) picture.stale = true;
    changed_ = true;
}

bool Playback::Tick(double elapsedMs) {
    if (!player_ || player_->advanceTo(elapsedMs) == 0) return false;
    if (player_->changedSinceRender()) MarkStale();
    return changed_;
}

unsigned Playback::TickIntervalMs() const {
    const double ms = FrameIntervalMs() / 2;
    return unsigned(std::clamp(ms, double(USER_TIMER_MINIMUM), 60000.0));
}

int Playback::CurrentFrame() const { return player_ ? int(player_->currentFrame()) - 1 : -1; }

void Playback::GoToFrame(int frame) {
    if (!player_) return;
    player_->restart();
    const int last = int(player_->movie().frameCount()) - 1;
    for (int i = std::clamp(frame, 0, last); i > 0; --i) player_->advance();
    MarkStale();
}

void Playback::SetQuality(swf::Quality quality) {
    if (quality_ != quality) MarkStale();
    quality_ = quality;
}

void Playback::SetSound(bool on) {
    if (!on || !player_) {
        audio_.reset();
    } else if (!audio_) {
        try {
            AudioSource& source = *this;
            audio_ = std::make_unique<AudioOutput>(source, openAudio_);
        } catch (...) {
            // No thread for the sound: the movie plays silently, as without a device.
        }
    }
}

static_assert(kAudioRate == swf::kAudioRate && kAudioChannels == 2, "the player mixes 44.1 kHz stereo");

void Playback::Mix(int16_t* out, size_t frames) {
    if (player_) player_->mixAudio(out, frames);
    else std::fill_n(out, frames * kAudioChannels, int16_t(0));
}

const swf::Surface& Playback::Prepare(int width, int height) {
    width = std::min(width, swf::kMaxSurfaceSide);
    height = std::min(height, swf::kMaxSurfaceSide);
    auto picture = std::find_if(pictures_.begin(), pictures_.end(), [&](const Picture& p) {
        return p.surface.width() == width && p.surface.height() == height;
    });
    if (picture == pictures_.end()) {
        picture = pictures_.emplace(pictures_.end());
        picture->surface.resize(width, height);
    }
    picture->used = true;
    if (picture->stale) {
        if (player_) player_->render(picture->surface, quality_);
        else picture->surface.fill(0xFFFFFFFFu);
        picture->stale = false;
        ++renders_;
    }
    return picture->surface;
}

void Playback::Paint(HDC dc, int width, int height, const std::vector<RECT>& areas) {
    if (width <= 0 || height <= 0) return;
    for (const RECT& area : areas) {
        const swf::Surface& picture = Prepare(area.right - area.left, area.bottom - area.top);
        if (picture.width() <= 0 || picture.height() <= 0) continue;
        // The picture's rows are a 32-bit top-down DIB as they stand.
        const BITMAPINFO info = winapp::TopDownDib(picture.width(), picture.height());
        SetDIBitsToDevice(dc, area.left, area.top, DWORD(picture.width()), DWORD(picture.height()), 0, 0, 0,
                          UINT(picture.height()), picture.data(), &info, DIB_RGB_COLORS);
    }
    // Pictures of sizes no longer shown are dropped.
    pictures_.erase(std::remove_if(pictures_.begin(), pictures_.end(), [](const Picture& p) { return !p.used; }),
                    pictures_.end());
    for (Picture& picture : pictures_) picture.used = false;
    changed_ = false;
    if (areas.size() < 2) return;
    // Monitors of different sizes leave parts of the window that no monitor shows.
    const int saved = SaveDC(dc);
    for (const RECT& area : areas) ExcludeClipRect(dc, area.left, area.top, area.right, area.bottom);
    const RECT all{0, 0, width, height};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    RestoreDC(dc, saved);
}

}  // namespace flashcontrol
