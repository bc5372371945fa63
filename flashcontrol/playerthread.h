// The movie's own thread: parsing, frame 1, the frames, the scripts and the rendering of the
// control's movie run there, never on the thread of the control's window, which only hands
// it what its host asks for and shows the pictures it finishes. However long the movie's
// work takes, the window's thread answers its messages at once.
#pragma once

#include "flashcontrol/audiooutput.h"
#include "flashcontrol/playback.h"
#include "winapp/handles.h"

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace flashcontrol {

// Posted to the window given to SetWindow when a new picture is ready or a load has an
// outcome; a second one is not posted before TakeNews() has taken the first.
constexpr UINT kPlayerNews = WM_APP + 0x2A;

// How long a stop waits for the thread to end before it leaves it: a script ends at its
// next check, but a frame that renders or a long operation may not.
constexpr DWORD kPlayerStopWaitMs = 250;

// Reserved for the player thread's stack: a script's calls nest up to the deepest
// recursion a movie may ask for (kMaxScriptRecursion), each through several interpreter
// frames, and the renderer's nested clips add more. 1000 nested calls need more than 1 MB and
// less than 4 MB in the 64-bit build (a test plays them); this leaves room many times over.
constexpr SIZE_T kPlayerStackBytes = 64u << 20;

enum class LoadState { kNone, kLoading, kLoaded, kFailed };

class PlayerThread {
public:
    // Starts the thread; winapp::EOleError with the system's reason when it cannot be made.
    explicit PlayerThread(AudioDeviceOpener openAudio);
    // Asks the thread to stop (the running script ends at its next check) and waits up to
    // kPlayerStopWaitMs for it. A thread that does not answer by then is left to end by itself
    // (it frees what it uses, and holds its module in memory until then), or with the process.
    ~PlayerThread();
    PlayerThread(const PlayerThread&) = delete;
    PlayerThread& operator=(const PlayerThread&) = delete;

    // Where kPlayerNews goes; null: nowhere.
    void SetWindow(HWND window);
    // Where the movies loaded from now on keep their shared objects; empty: in memory.
    void SetDataFolder(std::wstring folder);
    // Parses and starts these bytes as the movie, in place of the one before once they parse.
    void Load(std::vector<uint8_t> bytes);
    void Unload();
    // Waits for the last Load's parse: true, or false and why it cannot be played. A stopped
    // thread gives false.
    bool WaitParsed(std::string* why);
    LoadState State() const;
    // Clears the pending news; true when a load had its outcome since the last call.
    bool TakeNews();

    // While playing (and a movie is loaded) the movie moves on with the clock.
    void SetPlaying(bool playing);
    // Plays what the movie plays while on and a movie is loaded (this thread learns it from
    // the news); off, a new load or an unload stops it before the call returns. A sound that
    // cannot start (no device, no thread) leaves the movie silent.
    void SetSound(bool on);
    void SetQuality(swf::Quality quality);
    // How the movie is placed on the pictures, this movie's and those loaded later.
    void SetFit(const swf::StageFit& fit);
    void GoToFrame(int frame);
    // Zero-based frame of the main timeline as last published; -1 without a movie.
    int CurrentFrame() const;

    // The picture sizes the window shows; the thread renders each of them.
    void SetSizes(const std::vector<SIZE>& sizes);
    // The finished pictures of the current sizes (those that are ready).
    std::vector<SharedPicture> Pictures() const;
    // Where the pictures finished since the last call differ from those before them, size
    // by size; a size first rendered since then is damaged whole.
    std::vector<PictureDamage> TakeDamage();

private:
    struct Shared;
    static DWORD WINAPI ThreadMain(void* shared);
    static void Run(Shared& shared);
    void Wake() const;

    std::shared_ptr<Shared> shared_;
    winapp::KernelHandle thread_;
    std::unique_ptr<AudioOutput> audio_;  // mixes from shared_
};

}  // namespace flashcontrol
