#include "flashcontrol/playerthread.h"

#include "winapp/errors.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <utility>

namespace flashcontrol {

namespace {

// Milliseconds of a steady clock finer than the tick count (which moves in steps of up to
// 16 ms, as long as a frame of a 60 fps movie).
double ClockMs() {
    LARGE_INTEGER now{}, frequency{};
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return double(now.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

// The primary display's refresh period; 60 Hz where the driver does not tell (0 or 1 stand
// for its default).
double RefreshPeriodMs() {
    const winapp::Owned<HDC, DeleteDC> screen(CreateDCA("DISPLAY", nullptr, nullptr, nullptr));
    const int hz = screen ? GetDeviceCaps(screen.get(), VREFRESH) : 0;
    return 1000.0 / (hz > 1 ? hz : 60);
}

bool SameSizes(const std::vector<SIZE>& a, const std::vector<SIZE>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const SIZE& x, const SIZE& y) { return x.cx == y.cx && x.cy == y.cy; });
}

}  // namespace

static_assert(kAudioRate == swf::kAudioRate && kAudioChannels == 2, "the player mixes 44.1 kHz stereo");

struct PlayerThread::Shared : AudioSource {
    explicit Shared(AudioDeviceOpener open) : openAudio(std::move(open)) {}

    // On the audio thread: the live player mixes (which never waits for its frames), and
    // the player thread lets a player go only after it is no longer published.
    void Mix(int16_t* out, size_t frames) override {
        const std::lock_guard<std::mutex> hold(lock);
        if (player) player->mixAudio(out, frames);
        else std::fill_n(out, frames * kAudioChannels, int16_t(0));
    }

    const AudioDeviceOpener openAudio;
    const winapp::KernelHandle wake{CreateEventW(nullptr, FALSE, FALSE, nullptr)};  // auto-reset
    const winapp::KernelHandle parsed{CreateEventW(nullptr, TRUE, TRUE, nullptr)};  // manual, set while no parse waits
    mutable std::mutex lock;
    // What the window's thread asks for.
    bool stop = false;
    // The same as the players' stop request, which reaches a player from its making on.
    const std::shared_ptr<std::atomic<bool>> stopRequest = std::make_shared<std::atomic<bool>>(false);
    std::optional<std::vector<uint8_t>> load;
    std::wstring dataFolder;  // the movie's shared objects; empty: in memory
    bool unload = false;
    bool playing = false;
    swf::Quality quality = swf::Quality::kHigh;
    swf::StageFit fit;
    std::optional<int> goTo;
    std::vector<SIZE> sizes;
    HWND window = nullptr;
    // What the player thread tells.
    swf::Player* player = nullptr;  // the live player, for a stop request
    LoadState state = LoadState::kNone;
    std::string why;
    bool loadNews = false;
    bool newsPosted = false;
    int frame = -1;
    std::vector<SharedPicture> pictures;
    std::vector<PictureDamage> damage;  // since the window's thread last took it

    // With the lock held.
    void Post() {
        if (newsPosted || !window) return;
        newsPosted = PostMessageW(window, kPlayerNews, 0, 0) != FALSE;
    }
};

PlayerThread::PlayerThread(AudioDeviceOpener openAudio) : shared_(std::make_shared<Shared>(std::move(openAudio))) {
    if (!shared_->wake || !shared_->parsed) {
        const DWORD error = GetLastError();
        throw winapp::EOleError(winapp::SystemErrorText(error), HRESULT_FROM_WIN32(error));
    }
    // The thread owns a reference of its own, so that what it uses outlives a stop that did
    // not wait for it.
    auto* own = new std::shared_ptr<Shared>(shared_);
    thread_.reset(CreateThread(nullptr, kPlayerStackBytes, &PlayerThread::ThreadMain, own,
                               STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
    if (!thread_) {
        const DWORD error = GetLastError();
        delete own;
        throw winapp::EOleError(winapp::SystemErrorText(error), HRESULT_FROM_WIN32(error));
    }
}

PlayerThread::~PlayerThread() {
    audio_.reset();
    {
        const std::lock_guard<std::mutex> hold(shared_->lock);
        shared_->stop = true;
        shared_->stopRequest->store(true);
        shared_->window = nullptr;
    }
    Wake();
    WaitForSingleObject(thread_.get(), kPlayerStopWaitMs);
}

void PlayerThread::Wake() const { SetEvent(shared_->wake.get()); }

DWORD WINAPI PlayerThread::ThreadMain(void* parameter) {
    // The code of this thread stays in memory until it ends, even if its DLL is let go meanwhile.
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&PlayerThread::ThreadMain),
                       &module);
    {
        const std::unique_ptr<std::shared_ptr<Shared>> shared(static_cast<std::shared_ptr<Shared>*>(parameter));
        Shared& state = **shared;
        // No exception may leave the thread: the 32-bit build cannot unwind through the
        // system's frame below it. One that escapes the loop (memory that ran out between
        // steps) ends the movie.
        try {
            Run(state);
        } catch (...) {
        }
        const std::lock_guard<std::mutex> hold(state.lock);
        state.player = nullptr;
        if (state.state == LoadState::kLoading) state.state = LoadState::kFailed;
        SetEvent(state.parsed.get());  // nobody waits for a parse that will not come
    }
    if (module) FreeLibraryAndExitThread(module, 0);
    return 0;
}

void PlayerThread::Run(Shared& shared) {
    Playback playback;
    playback.SetStopRequest(shared.stopRequest);
    const Playback::PlayerPublisher publish = [&shared](swf::Player* player) {
        const std::lock_guard<std::mutex> hold(shared.lock);
        shared.player = player;
    };
    // However Run ends, the player is no longer published when playback frees it.
    struct Unpublish {
        const Playback::PlayerPublisher& publish;
        ~Unpublish() { publish(nullptr); }
    } unpublish{publish};
    double clockStartMs = 0, lastShownMs = -1e9;
    // Shortest time between new pictures: none unless the movie's frames come faster than
    // the display refreshes; then three quarters of a refresh period, which still keeps
    // such a movie near the display's rate.
    double minGapMs = 0;
    const double refreshMs = RefreshPeriodMs();
    DWORD waitMs = 0;
    for (;;) {
        WaitForSingleObject(shared.wake.get(), waitMs);
        std::optional<std::vector<uint8_t>> load;
        std::wstring dataFolder;
        std::optional<int> goTo;
        bool unload, playing;
        swf::Quality quality;
        swf::StageFit fit;
        std::vector<SIZE> sizes;
        {
            const std::lock_guard<std::mutex> hold(shared.lock);
            if (shared.stop) break;
            load = std::exchange(shared.load, std::nullopt);
            dataFolder = shared.dataFolder;
            goTo = std::exchange(shared.goTo, std::nullopt);
            unload = std::exchange(shared.unload, false);
            playing = shared.playing;
            quality = shared.quality;
            fit = shared.fit;
            sizes = shared.sizes;
        }
        // An error of one step (memory that runs out) costs that step: the next one tries again.
        try {
            if (load) {
                std::string why;
                auto tell = [&](LoadState state) {
                    const std::lock_guard<std::mutex> hold(shared.lock);
                    if (shared.load) return;  // a newer load waits; its outcome is the one asked for
                    shared.state = state;
                    shared.why = why;
                    shared.loadNews = true;
                    SetEvent(shared.parsed.get());
                    shared.Post();
                };
                std::vector<uint8_t> bytes = std::move(*load);
                load.reset();
                try {
                    if (playback.Load(
                            bytes.data(), bytes.size(), &why, dataFolder, [&] { tell(LoadState::kLoaded); }, publish)) {
                        clockStartMs = ClockMs();
                        minGapMs = playback.FrameIntervalMs() < refreshMs ? 0.75 * refreshMs : 0;
                    } else {
                        tell(LoadState::kFailed);
                    }
                } catch (const std::bad_alloc&) {
                    why = "there is not enough memory for it";
                    tell(LoadState::kFailed);
                } catch (...) {
                    why = "it cannot be started";
                    tell(LoadState::kFailed);
                }
            } else if (unload) {
                playback.Unload(publish);
            }
            playback.SetQuality(quality);
            playback.SetFit(fit);
            if (goTo) playback.GoToFrame(*goTo);
            const bool running = playing && playback.Loaded();
            const double now = ClockMs();
            if (running) playback.Tick(now - clockStartMs);
            // A picture the display would never show is not rendered: it waits for the next tick.
            if (playback.NeedsRender(sizes) && (!running || now - lastShownMs >= minGapMs)) {
                std::vector<PictureDamage> damage;
                std::vector<SharedPicture> pictures = playback.Render(sizes, &damage);
                lastShownMs = now;
                const std::lock_guard<std::mutex> hold(shared.lock);
                shared.pictures = std::move(pictures);
                AddPictureDamage(shared.damage, damage);
                shared.Post();
            }
            {
                const std::lock_guard<std::mutex> hold(shared.lock);
                shared.frame = playback.CurrentFrame();
            }
            waitMs = running ? playback.TickIntervalMs() : INFINITE;
        } catch (...) {
            waitMs = playback.TickIntervalMs();
        }
    }
    // playback goes here, on this thread: its player is freed.
}

void PlayerThread::SetWindow(HWND window) {
    const std::lock_guard<std::mutex> hold(shared_->lock);
    shared_->window = window;
    shared_->newsPosted = false;
    if (window && (shared_->loadNews || !shared_->pictures.empty())) shared_->Post();
}

void PlayerThread::SetDataFolder(std::wstring folder) {
    const std::lock_guard<std::mutex> hold(shared_->lock);
    shared_->dataFolder = std::move(folder);
}

void PlayerThread::Load(std::vector<uint8_t> bytes) {
    audio_.reset();
    {
        const std::lock_guard<std::mutex> hold(shared_->lock);
        shared_->load = std::move(bytes);
        shared_->unload = false;
        shared_->state = LoadState::kLoading;
        shared_->why.clear();
        ResetEvent(shared_->parsed.get());
    }
    Wake();
}

void PlayerThread::Unload() {
    audio_.reset();
    {
        const std::lock_guard<std::mutex> hold(shared_->lock);
        shared_->load.reset();
        shared_->unload = true;
        shared_->state = LoadState::kNone;
        SetEvent(shared_->parsed.get());
    }
    Wake();
}

bool PlayerThread::WaitParsed(std::string* why) {
    WaitForSingleObject(shared_->parsed.get(), INFINITE);
    const std::lock_guard<std::mutex> hold(shared_->lock);
    if (shared_->state == LoadState::kLoaded) return true;
    if (why) *why = shared_->state == LoadState::kFailed ? shared_->why : "the player has stopped";
    return false;
}

LoadState PlayerThread::State() const {
    const std::lock_guard<std::mutex> hold(shared_->lock);
    return shared_->state;
}

bool PlayerThread::TakeNews() {
    const std::lock_guard<std::mutex> hold(shared_->lock);
    shared_->newsPosted = false;
    return std::exchange(shared_->loadNews, false);
}

void PlayerThread::SetPlaying(bool playing) {
    {
        const std::lock_guard<std::mutex> hold(shared_->lock);
        if (shared_->playing == playing) return;
        shared_->playing = playing;
    }
    Wake();
}

void PlayerThread::SetSound(bool on) {
    if (!on || State() != LoadState::kLoaded) {
        audio_.reset();
    } else if (!audio_) {
        try {
            AudioSource& source = *shared_;
            audio_ = std::make_unique<AudioOutput>(source, shared_->openAudio);
        } catch (...) {
            // No thread for the sound: the movie plays silently, as without a device.
        }
    }
}

void PlayerThread::SetQuality(swf::Quality quality) {
    {
        const std::lock_guard<std::mutex> hold(shared_->lock);
        if (shared_->quality == quality) return;
        shared_->quality = quality;
    }
    Wake();
}

void PlayerThread::SetFit(const swf::StageFit& fit) {
    {
        const std::lock_guard<std::mutex> hold(shared_->lock);
        if (shared_->fit == fit) return;
        shared_->fit = fit;
    }
    Wake();
}

void PlayerThread::GoToFrame(int frame) {
    {
        const std::lock_guard<std::mutex> hold(shared_->lock);
        shared_->goTo = frame;
    }
    Wake();
}

int PlayerThread::CurrentFrame() const {
    const std::lock_guard<std::mutex> hold(shared_->lock);
    return shared_->frame;
}

void PlayerThread::SetSizes(const std::vector<SIZE>& sizes) {
    {
        const std::lock_guard<std::mutex> hold(shared_->lock);
        if (SameSizes(shared_->sizes, sizes)) return;
        shared_->sizes = sizes;
    }
    Wake();
}

std::vector<SharedPicture> PlayerThread::Pictures() const {
    const std::lock_guard<std::mutex> hold(shared_->lock);
    return shared_->pictures;
}

std::vector<PictureDamage> PlayerThread::TakeDamage() {
    const std::lock_guard<std::mutex> hold(shared_->lock);
    return std::exchange(shared_->damage, {});
}

}  // namespace flashcontrol
