// libFuzzer target: any bytes are loaded as a movie (decoding its sounds), played for a few
// frames (running its scripts, mixing its sound) and rendered in both qualities, whole and
// by what changed, with device fonts for its text fields. Scripts that run past 10 ms after
// frame 1 are stopped.
#include "watchdog.h"

#include "swfplayer/player.h"
#include "swfplayer/text/truetype.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <tuple>

namespace {

// The Liberation fonts, each read once for the whole run.
class SharedFonts : public swf::FontSource {
public:
    std::shared_ptr<const swf::Font> find(const std::string& family, bool bold, bool italic) override {
        auto key = std::make_tuple(family, bold, italic);
        auto it = cache_.find(key);
        if (it == cache_.end()) it = cache_.emplace(key, folder_->find(family, bold, italic)).first;
        return it->second;
    }

private:
    std::shared_ptr<swf::FontFolder> folder_ = swf::FontFolder::liberation(LIBERATION_DIR);
    std::map<std::tuple<std::string, bool, bool>, std::shared_ptr<const swf::Font>> cache_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto movie = swf::loadMovie(data, size);
    if (!movie) return 0;
    static auto fonts = std::make_shared<SharedFonts>();
    static ScriptWatchdog dog(std::chrono::milliseconds(10));
    WatchedPlayer watched(dog, movie);
    swf::Player& player = *watched;
    player.setDeviceFonts(fonts);
    swf::Surface surface(40, 30);
    int16_t audio[2 * 2048];
    for (int i = 0; i < 6; ++i) {
        const swf::Quality q = i < 3 ? swf::Quality::kHigh : swf::Quality::kLow;
        if (i % 3 == 0) player.render(surface, q);
        else player.renderChanges(surface, q);
        player.mixAudio(audio, 2048);
        player.advance();
    }
    return 0;
}
