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

bool SameSize(const swf::Surface& surface, const SIZE& size) {
    return surface.width() == size.cx && surface.height() == size.cy;
}

}  // namespace

SIZE PictureSize(const RECT& area) {
    return SIZE{std::min<LONG>(area.right - area.left, swf::kMaxSurfaceSide),
                std::min<LONG>(area.bottom - area.top, swf::kMaxSurfaceSide)};
}

Playback::Playback() = default;

Playback::~Playback() = default;

bool Playback::Load(const uint8_t* data, size_t size, std::string* why, const std::wstring& dataFolder,
                    const std::function<void()>& parsed, const PlayerPublisher& publish) {
    auto movie = swf::loadMovie(data, size, why);
    if (!movie) return false;
    if (parsed) parsed();
    // The old movie ends (its shared objects written) before the new one starts.
    Unload(publish);
    // Frame 1 runs here, its scripts included. Each player reads the families its text
    // fields use once.
    swf::StageHost host = WindowsHost(dataFolder);
    host.deviceFonts = std::make_shared<winapp::GdiFonts>();
    auto player = std::make_unique<swf::Player>(std::move(movie), TraceLine, std::move(host));
    if (publish) publish(player.get());
    player_ = std::move(player);
    MarkStale();
    renders_ = 0;
    return true;
}

void Playback::Unload(const PlayerPublisher& publish) {
    if (player_ && publish) publish(nullptr);
    player_.reset();
    MarkStale();
}

void Playback::MarkStale() {
    for (Picture& picture : pictures_) picture.stale = true;
}

bool Playback::Tick(double elapsedMs) {
    if (!player_ || player_->advanceTo(elapsedMs) == 0) return false;
    if (!player_->changedSinceRender()) return false;
    MarkStale();
    return true;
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

bool Playback::NeedsRender(const std::vector<SIZE>& sizes) const {
    if (!player_) return false;
    for (const SIZE& size : sizes) {
        if (size.cx <= 0 || size.cy <= 0) continue;
        auto picture = std::find_if(pictures_.begin(), pictures_.end(),
                                    [&](const Picture& p) { return p.shown && SameSize(*p.shown, size); });
        if (picture == pictures_.end() || picture->stale) return true;
    }
    return false;
}

std::vector<SharedPicture> Playback::Render(const std::vector<SIZE>& sizes) {
    std::vector<Picture> kept;
    std::vector<SharedPicture> shown;
    if (!player_) {
        pictures_.clear();
        return shown;
    }
    for (const SIZE& size : sizes) {
        if (size.cx <= 0 || size.cy <= 0) continue;
        if (std::any_of(kept.begin(), kept.end(),
                        [&](const Picture& p) { return p.shown && SameSize(*p.shown, size); }))
            continue;
        auto found = std::find_if(pictures_.begin(), pictures_.end(),
                                  [&](const Picture& p) { return p.shown && SameSize(*p.shown, size); });
        Picture picture;
        if (found != pictures_.end()) picture = std::move(*found);
        if (!picture.shown || picture.stale) {
            // The window's thread may still be showing the one before: a buffer it holds is
            // never drawn into.
            std::shared_ptr<swf::Surface> target =
                picture.spare && picture.spare.use_count() == 1 ? std::move(picture.spare) : nullptr;
            if (!target) {
                target = std::make_shared<swf::Surface>();
                target->resize(size.cx, size.cy);
            }
            player_->render(*target, quality_);
            picture.spare = std::move(picture.shown);
            picture.shown = std::move(target);
            picture.stale = false;
            ++renders_;
        }
        shown.push_back(picture.shown);
        kept.push_back(std::move(picture));
    }
    pictures_ = std::move(kept);
    return shown;
}

void PaintPictures(HDC dc, int width, int height, const std::vector<RECT>& areas,
                   const std::vector<SharedPicture>& pictures) {
    if (width <= 0 || height <= 0) return;
    for (const RECT& area : areas) {
        const SIZE size = PictureSize(area);
        auto picture = std::find_if(pictures.begin(), pictures.end(),
                                    [&](const SharedPicture& p) { return p && SameSize(*p, size); });
        if (picture == pictures.end() || size.cx <= 0 || size.cy <= 0) continue;
        const swf::Surface& surface = **picture;
        // The picture's rows are a 32-bit top-down DIB as they stand.
        const BITMAPINFO info = winapp::TopDownDib(surface.width(), surface.height());
        SetDIBitsToDevice(dc, area.left, area.top, DWORD(surface.width()), DWORD(surface.height()), 0, 0, 0,
                          UINT(surface.height()), surface.data(), &info, DIB_RGB_COLORS);
    }
    if (areas.size() < 2) return;
    // Monitors of different sizes leave parts of the window that no monitor shows.
    const int saved = SaveDC(dc);
    for (const RECT& area : areas) ExcludeClipRect(dc, area.left, area.top, area.right, area.bottom);
    const RECT all{0, 0, width, height};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    RestoreDC(dc, saved);
}

}  // namespace flashcontrol
