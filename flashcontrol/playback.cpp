#include "flashcontrol/playback.h"

#include "flashcontrol/hostservices.h"

#include "swfplayer/base/limits.h"
#include "winapp/dib.h"
#include "winapp/gdifonts.h"
#include "winapp/textconv.h"
#include "winapp/traceviewer.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace flashcontrol {

namespace {

// A movie's trace() line goes to the screensaver's trace viewer, as its own texts do.
void TraceLine(const std::string& utf8) {
    const std::wstring text = winapp::Utf8ToWide(utf8);
    if (!text.empty()) winapp::Trace(text);
}

// Past four threads the bands of even a 4K frame grow too thin to pay for waking them: each
// wake and sleep of a thread costs calls into the system.
constexpr int kMaxRenderThreads = 4;

double NowMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool SameSize(const swf::Surface& surface, const SIZE& size) {
    return surface.width() == size.cx && surface.height() == size.cy;
}

// The pixels of rects from one surface to another of its size.
void CopyRects(const swf::Surface& from, swf::Surface& to, const std::vector<swf::IntRect>& rects) {
    const swf::IntRect all{0, 0, from.width(), from.height()};
    for (const swf::IntRect& rect : rects) {
        const swf::IntRect r = rect.intersect(all);
        if (r.empty()) continue;
        for (int y = r.y0; y < r.y1; ++y) std::copy(from.row(y) + r.x0, from.row(y) + r.x1, to.row(y) + r.x0);
    }
}

}  // namespace

SIZE PictureSize(const RECT& area) {
    return SIZE{std::min<LONG>(area.right - area.left, swf::kMaxSurfaceSide),
                std::min<LONG>(area.bottom - area.top, swf::kMaxSurfaceSide)};
}

void AddPictureDamage(std::vector<PictureDamage>& kept, const std::vector<PictureDamage>& newer) {
    for (const PictureDamage& damage : newer) {
        auto same = std::find_if(kept.begin(), kept.end(), [&](const PictureDamage& k) {
            return k.size.cx == damage.size.cx && k.size.cy == damage.size.cy;
        });
        if (same == kept.end()) {
            kept.push_back(damage);
            continue;
        }
        for (const swf::IntRect& rect : damage.rects) swf::addDamage(same->rects, rect);
    }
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
    host.stop = stop_;
    auto player = std::make_unique<swf::Player>(std::move(movie), TraceLine, std::move(host));
    player->setFit(fit_);
    if (publish) publish(player.get());
    player_ = std::move(player);
    MarkStale();
    renders_ = 0;
    threads_ = 1;
    return true;
}

// Bands on other threads draw a frame sooner but cost more of the machine than one thread
// (waking them, and each band scan-converting what crosses it), so they are used only while a
// frame drawn on one thread takes more than a quarter of the frame period: a movie that
// changes little stays on one thread, one that fills the screen with costly pixels keeps its
// frame rate on up to kMaxRenderThreads cores, at most one per core (the player keeps to
// that). One thread again once the frame would take less than an eighth on one.
void Playback::FitThreads(double drawMs) {
    const double period = FrameIntervalMs();
    int threads = threads_;
    if (threads_ == 1 && drawMs > period / 4)
        threads = std::min(kMaxRenderThreads, int(std::thread::hardware_concurrency()));
    else if (threads_ > 1 && drawMs * threads_ < period / 8) threads = 1;
    if (threads == threads_) return;
    player_->setRenderThreads(threads);
    threads_ = player_->renderThreads();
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
    // At 25 frames a second the interval is 40 ms and the timer gets 20; at 120 frames, 4.17 ms is
    // raised to USER_TIMER_MINIMUM, 10.
    const double ms = FrameIntervalMs() / 2;
    return unsigned(std::clamp(ms, double(USER_TIMER_MINIMUM), 60000.0));
}

int Playback::CurrentFrame() const { return player_ ? int(player_->currentFrame()) - 1 : -1; }

void Playback::GoToFrame(int frame) {
    if (!player_) return;
    player_->restart();
    const int last = int(player_->movie().frameCount()) - 1;
    // In a movie of 10 frames last is 9: a request for 25 advances nine times, one for -3 not at
    // all.
    for (int i = std::clamp(frame, 0, last); i > 0; --i) player_->advance();
    MarkStale();
}

void Playback::SetQuality(swf::Quality quality) {
    if (quality_ != quality) MarkStale();
    quality_ = quality;
}

void Playback::SetFit(const swf::StageFit& fit) {
    if (fit_ == fit) return;
    fit_ = fit;
    if (player_) player_->setFit(fit);
    MarkStale();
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

std::vector<SharedPicture> Playback::Render(const std::vector<SIZE>& sizes, std::vector<PictureDamage>* damage) {
    std::vector<Picture> kept;
    std::vector<SharedPicture> shown;
    if (!player_) {
        pictures_.clear();
        return shown;
    }
    const double start = NowMs();
    bool drew = false;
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
            if (!picture.canvas) picture.canvas = std::make_unique<swf::Surface>();
            swf::Surface& canvas = *picture.canvas;
            if (!SameSize(canvas, size)) canvas.resize(size.cx, size.cy);
            // Draws what changed since the canvas was last drawn (all of it when the player
            // last drew another size, or after a change of quality).
            player_->renderChanges(canvas, quality_);
            drew = true;
            const std::vector<swf::IntRect>& changed = player_->damage();
            // The window's thread may still be showing the one before: a buffer it holds is
            // never drawn into. The spare lacks what changed for the picture shown now and
            // what changed since; a new buffer lacks everything.
            std::shared_ptr<swf::Surface> target =
                picture.spare && picture.spare.use_count() == 1 && SameSize(*picture.spare, size)
                    ? std::move(picture.spare)
                    : nullptr;
            std::vector<swf::IntRect> lacking{swf::IntRect{0, 0, canvas.width(), canvas.height()}};
            if (target) {
                lacking = picture.shownDamage;
                for (const swf::IntRect& rect : changed) swf::addDamage(lacking, rect);
            } else {
                target = std::make_shared<swf::Surface>();
                target->resize(canvas.width(), canvas.height());
            }
            if (SameSize(*target, size) && SameSize(canvas, size)) CopyRects(canvas, *target, lacking);
            picture.spare = std::move(picture.shown);
            picture.shown = std::move(target);
            picture.shownDamage = changed;
            picture.stale = false;
            ++renders_;
            if (damage) damage->push_back(PictureDamage{size, changed});
        }
        shown.push_back(picture.shown);
        kept.push_back(std::move(picture));
    }
    pictures_ = std::move(kept);
    if (drew) FitThreads(NowMs() - start);
    return shown;
}

void PaintPictures(HDC dc, int width, int height, const std::vector<RECT>& areas,
                   const std::vector<SharedPicture>& pictures, const std::vector<RECT>* only) {
    if (width <= 0 || height <= 0) return;
    const std::vector<RECT> all{RECT{0, 0, width, height}};
    for (const RECT& area : areas) {
        const SIZE size = PictureSize(area);
        auto picture = std::find_if(pictures.begin(), pictures.end(),
                                    [&](const SharedPicture& p) { return p && SameSize(*p, size); });
        if (picture == pictures.end() || size.cx <= 0 || size.cy <= 0) continue;
        const swf::Surface& surface = **picture;
        const RECT shown{area.left, area.top, area.left + surface.width(), area.top + surface.height()};
        for (const RECT& wanted : only ? *only : all) {
            RECT part;
            if (!IntersectRect(&part, &wanted, &shown)) continue;
            // The picture's rows of the part are a 32-bit top-down DIB as they stand, as wide
            // as the picture and exactly as high as the part, so that its first row is row 0
            // whichever way a driver counts the rows of a source.
            const int rows = part.bottom - part.top;
            const BITMAPINFO info = winapp::TopDownDib(surface.width(), rows);
            SetDIBitsToDevice(dc, part.left, part.top, DWORD(part.right - part.left), DWORD(rows),
                              part.left - area.left, 0, 0, UINT(rows), surface.row(part.top - area.top), &info,
                              DIB_RGB_COLORS);
        }
    }
    if (areas.size() < 2) return;
    // Monitors of different sizes leave parts of the window that no monitor shows.
    const int saved = SaveDC(dc);
    for (const RECT& area : areas) ExcludeClipRect(dc, area.left, area.top, area.right, area.bottom);
    const RECT whole{0, 0, width, height};
    FillRect(dc, &whole, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    RestoreDC(dc, saved);
}

}  // namespace flashcontrol
