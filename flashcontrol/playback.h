// The movie behind the control: the player, its clock and its pictures, one for
// each size it is shown at (a window across monitors of two sizes shows it at both). A
// picture is rendered again only when the movie has changed, and then only where it
// changed, on several threads while one would take much of a frame period. A Playback
// lives on the control's player thread (playerthread.h); its pictures are handed to the
// window's thread as they are finished, each with the rectangles that differ from the
// picture of its size before.
#pragma once

#include "swfplayer/player.h"
#include "swfplayer/render/damage.h"

#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace flashcontrol {

// A finished picture; the window's thread may still show one after a newer is published.
using SharedPicture = std::shared_ptr<const swf::Surface>;

// Where a new picture of this size differs from the one of its size before it, in the
// picture's pixels: at most swf::kMaxDamageRects rectangles, which may overlap.
struct PictureDamage {
    SIZE size;
    std::vector<swf::IntRect> rects;
};

// Adds the damage of newer pictures to what is kept of older ones, size by size: what
// changed since a picture was last shown.
void AddPictureDamage(std::vector<PictureDamage>& kept, const std::vector<PictureDamage>& newer);

class Playback {
public:
    Playback();
    ~Playback();
    Playback(const Playback&) = delete;
    Playback& operator=(const Playback&) = delete;

    // Replaces the movie: first the bytes are parsed (false, and why, when they cannot be
    // played; the movie in place stays), then parsed() is called, and the player starts,
    // running frame 1, its shared objects kept in dataFolder (in memory when it is empty).
    // publish(player) is told of each player as it comes and, with null, before one goes,
    // so that a stop request or the sound's mixing from another thread reaches the live one
    // only.
    using PlayerPublisher = std::function<void(swf::Player*)>;
    bool Load(const uint8_t* data, size_t size, std::string* why, const std::wstring& dataFolder = L"",
              const std::function<void()>& parsed = {}, const PlayerPublisher& publish = {});
    void Unload(const PlayerPublisher& publish = {});
    // The stop request every player made from now on takes from the start, so that it also
    // ends the scripts of frame 1, which runs inside Load.
    void SetStopRequest(std::shared_ptr<std::atomic<bool>> stop) { stop_ = std::move(stop); }
    bool Loaded() const { return player_ != nullptr; }

    // Moves the movie on to the clock's time; true when its picture changed.
    bool Tick(double elapsedMs);
    // Milliseconds between frames; 1000 without a movie.
    double FrameIntervalMs() const { return player_ ? player_->frameInterval() * 1000.0 : 1000.0; }
    // Milliseconds between the clock's calls of Tick: half a frame (a wait comes late by up
    // to the system's timer granularity, and a tick that straddled two frames would skip
    // one), no less than a window timer can do.
    unsigned TickIntervalMs() const;
    // Zero-based frame of the main timeline; -1 without a movie.
    int CurrentFrame() const;
    // Plays from the start up to that zero-based frame.
    void GoToFrame(int frame);
    void SetQuality(swf::Quality quality);
    // How the stage is placed on the pictures, kept for the movies loaded later.
    void SetFit(const swf::StageFit& fit);

    // The current picture at each size (at most kMaxSurfaceSide on each side), rendered
    // where the movie changed since that size was last rendered; sizes no longer asked for
    // are dropped. Without a movie there is no picture. damage, when given, receives an
    // entry for each picture rendered now.
    std::vector<SharedPicture> Render(const std::vector<SIZE>& sizes, std::vector<PictureDamage>* damage = nullptr);
    // Whether Render would render anything for these sizes.
    bool NeedsRender(const std::vector<SIZE>& sizes) const;
    // How many pictures were rendered since the movie was loaded.
    unsigned RenderCount() const { return renders_; }

private:
    struct Picture {
        // What the player draws into, frame after frame, changes only; the pictures shown are
        // copies of it, so that the window's thread never reads pixels being drawn.
        std::unique_ptr<swf::Surface> canvas;
        std::shared_ptr<swf::Surface> shown, spare;  // spare: the one before, reused once nobody shows it
        std::vector<swf::IntRect> shownDamage;       // where shown differs from spare
        bool stale = true;                           // it does not show the movie's current state
    };
    void MarkStale();

    std::unique_ptr<swf::Player> player_;
    std::vector<Picture> pictures_;
    // Sets the player's band threads for a frame that took drawMs to draw (see playback.cpp).
    void FitThreads(double drawMs);

    swf::Quality quality_ = swf::Quality::kHigh;
    swf::StageFit fit_;
    std::shared_ptr<std::atomic<bool>> stop_;  // null: each player its own
    unsigned renders_ = 0;
    int threads_ = 1;  // the player's band threads
};

// Shows pictures over each area of a width × height window (in dc's coordinates): the picture
// of the area's size, where there is one, and black between the areas. Areas without a
// picture of their size are left as they are. Only the rectangles `only` of the window are
// copied when given (the rest is left as it is), so that a change costs its own pixels.
void PaintPictures(HDC dc, int width, int height, const std::vector<RECT>& areas,
                   const std::vector<SharedPicture>& pictures, const std::vector<RECT>* only = nullptr);

// The size of the picture an area shows.
SIZE PictureSize(const RECT& area);

}  // namespace flashcontrol
