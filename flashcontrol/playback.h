// The movie behind the control: the player, its clock and the cached picture. A new
// picture is rendered only when the movie has changed or the size has; every other paint
// copies the cached one.
#pragma once

#include "swfplayer/player.h"

#include <windows.h>

#include <memory>
#include <string>

namespace flashcontrol {

class Playback {
public:
    // Replaces the movie with the file's bytes; false (and why) when they cannot be played.
    bool Load(const uint8_t* data, size_t size, std::string* why);
    void Unload();
    bool Loaded() const { return player_ != nullptr; }

    // Moves the movie on to the clock's time; true when its picture changed.
    bool Tick(double elapsedMs);
    // Milliseconds between frames, for the timer that calls Tick.
    unsigned FrameIntervalMs() const;
    // Zero-based frame of the main timeline; -1 without a movie.
    int CurrentFrame() const;
    // Plays from the start up to that zero-based frame.
    void GoToFrame(int frame);
    void SetQuality(swf::Quality quality);

    // Draws the current picture over width × height at dc's origin. Without a movie the
    // picture is white.
    void Paint(HDC dc, int width, int height);

private:
    void Prepare(int width, int height);

    std::unique_ptr<swf::Player> player_;
    swf::Surface picture_;
    swf::Quality quality_ = swf::Quality::kHigh;
    bool stale_ = true; // the picture does not show the movie's current state
};

} // namespace flashcontrol
