// libFuzzer target: the ActionScript 1/2 engine. The bytes are the body of a DoAction tag in
// frame 2 of a small movie with a named clip on its stage; the movie plays six frames, so
// that the script, the handlers and intervals it sets and the timeline actions it asks for
// all run. Nothing is rendered. Scripts that run past 10 ms are stopped.
#include "watchdog.h"

#include "swfwriter/moviewriter.h"

#include <cstddef>
#include <cstdint>

namespace {

std::vector<uint8_t> movieWith(const uint8_t* data, size_t size) {
    using namespace swfwriter;
    Movie movie(8, Rect{0, 8000, 0, 6000}, 24);
    swfwriter::Shape square({FillStyle::solid(Rgba{0xE0, 0x20, 0x20, 255})}, {});
    square.fill1(1).rect(0, 0, 400, 400);
    movie.defineShape(1, square, 1);
    TagStream sprite;
    sprite.placeObject(1, 1, Matrix::translate(0, 0));
    sprite.showFrame();
    sprite.showFrame();
    sprite.end();
    movie.defineSprite(2, sprite);
    Place clip;
    clip.depth = 1;
    clip.character = 2;
    clip.name = "clip";
    movie.placeObject2(clip);
    movie.showFrame();
    movie.tag(swf::kTagDoAction, Bytes(data, data + size), true);
    movie.showFrame();
    movie.showFrame();
    movie.end();
    return movie.finish(Compression::kNone);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ScriptWatchdog dog(std::chrono::milliseconds(10));
    const std::vector<uint8_t> bytes = movieWith(data, size);
    auto movie = swf::loadMovie(bytes.data(), bytes.size());
    if (!movie) return 0;
    WatchedPlayer player(dog, movie);
    for (int i = 0; i < 6; ++i) player->advance();
    return 0;
}
