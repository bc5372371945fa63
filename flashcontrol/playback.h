// The movie behind the control: the player, its clock, its sound and the cached pictures, one
// for each size it is shown at (a window across monitors of two sizes shows it at both). A
// picture is rendered again only when the movie has changed; every other paint copies the
// cached one.
#pragma once

#include "flashcontrol/audiooutput.h"
#include "swfplayer/player.h"

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

namespace flashcontrol {

class Playback : private AudioSource {
public:
    // The sound goes to the devices that openAudio makes.
    explicit Playback(AudioDeviceOpener openAudio);
    ~Playback();
    Playback(const Playback&) = delete;
    Playback& operator=(const Playback&) = delete;

    // Replaces the movie with the file's bytes; false (and why) when they cannot be played.
    // The movie's shared objects go to dataFolder (in memory when it is empty).
    bool Load(const uint8_t* data, size_t size, std::string* why, const std::wstring& dataFolder = L"");
    void Unload();
    bool Loaded() const { return player_ != nullptr; }

    // Moves the movie on to the clock's time; true when its picture changed.
    bool Tick(double elapsedMs);
    // Milliseconds between frames; 1000 without a movie.
    double FrameIntervalMs() const { return player_ ? player_->frameInterval() * 1000.0 : 1000.0; }
    // Milliseconds between the timer's calls of Tick: half a frame (a window timer comes late
    // by up to its granularity, and a tick that straddled two frames would skip one), no less
    // than a window timer can do.
    unsigned TickIntervalMs() const;
    // Zero-based frame of the main timeline; -1 without a movie.
    int CurrentFrame() const;
    // Plays from the start up to that zero-based frame.
    void GoToFrame(int frame);
    void SetQuality(swf::Quality quality);
    // Plays what the movie plays while on and a movie is loaded; off stops it at once. A
    // sound that cannot start (no device, no thread) leaves the movie silent.
    void SetSound(bool on);

    // Draws the current picture over each area (in dc's coordinates), rendered once for each
    // size among them, and fills what lies between the areas of a width × height window
    // black. Without a movie the picture is white.
    void Paint(HDC dc, int width, int height, const std::vector<RECT>& areas);
    // How many pictures were rendered since the movie was loaded.
    unsigned RenderCount() const { return renders_; }

private:
    struct Picture {
        swf::Surface surface;
        bool stale = true;  // it does not show the movie's current state
        bool used = false;  // shown by the paint under way
    };
    const swf::Surface& Prepare(int width, int height);
    void MarkStale();
    // On the audio thread, which runs only while player_ stays the same.
    void Mix(int16_t* out, size_t frames) override;

    AudioDeviceOpener openAudio_;
    std::unique_ptr<swf::Player> player_;
    std::unique_ptr<AudioOutput> audio_;  // after player_: it stops before the player goes
    std::vector<Picture> pictures_;
    swf::Quality quality_ = swf::Quality::kHigh;
    bool changed_ = true;  // the movie changed since the last paint
    unsigned renders_ = 0;
};

}  // namespace flashcontrol
