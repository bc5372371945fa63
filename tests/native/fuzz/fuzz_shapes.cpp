// libFuzzer target: the rasterisers. The first byte picks the shape tag (DefineShape 1 to 4),
// the rest is its body; the shape is placed on a small stage and rendered at 40 × 30 pixels
// in both qualities, once as it is and once turned and scaled.
#include "swfplayer/player.h"

#include "swfwriter/moviewriter.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    static const uint16_t kShapeTags[] = {swf::kTagDefineShape, swf::kTagDefineShape2, swf::kTagDefineShape3,
                                          swf::kTagDefineShape4};
    using namespace swfwriter;
    Movie movie(10, Rect{0, 8000, 0, 6000}, 24);
    Bytes body(data + 1, data + size);
    body[0] = 1;  // the character id
    body[1] = 0;
    movie.tag(kShapeTags[data[0] & 3], body, true);
    movie.placeObject(1, 1, Matrix::translate(0, 0));
    movie.placeObject(1, 2, Matrix::transform(1.5, 0.8, 0.6, 3000, -1000));
    movie.showFrame();
    movie.end();
    const Bytes bytes = movie.finish(Compression::kNone);
    auto loaded = swf::loadMovie(bytes.data(), bytes.size());
    if (!loaded) return 0;
    swf::Player player(loaded);
    swf::Surface surface(40, 30);
    player.render(surface, swf::Quality::kHigh);
    player.render(surface, swf::Quality::kLow);
    return 0;
}
