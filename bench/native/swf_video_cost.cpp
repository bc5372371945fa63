// The cost of embedded video as a share of its frame period: a 640×480 On2 VP6 stream at
// 24 fps on a 640×480 stage, smoothed, shown full screen at 1920×1080 (the stage scaled to
// 1440×1080), decoded and drawn frame by frame as the saver plays it.
//
// No VP6 encoder is free to use, so the stream is made here (vp6NoiseFrame): VP6 key and
// delta frame headers for 40×30 macroblocks, each followed by pseudo-random data. The
// decoder reads any such data as a valid picture, dense with coefficients and motion
// vectors: more work per frame than a real clip of that size, so the figure is an upper
// bound. One key frame every 24 frames, as encoders place them at 24 fps.
// Times are the process's CPU time; the fastest of several rounds counts.
//   swf_video_cost [--rounds N]
#include "swfplayer/player.h"
#include "swfplayer/video/videoplayback.h"
#include "swfwriter/moviewriter.h"
#include "swfwriter/videopackets.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

double cpuMs() { return 1000.0 * double(std::clock()) / CLOCKS_PER_SEC; }
using namespace swfwriter;

constexpr int kFrames = 96;
constexpr double kFps = 24;

Bytes movieBytes() {
    Movie w(8, Rect{0, 640 * 20, 0, 480 * 20}, kFps);
    w.defineVideoStream(1, kFrames, 640, 480, 0x01, swf::kVideoVp6);
    uint32_t seed = 1;
    for (int i = 0; i < kFrames; ++i) {
        w.videoFrame(1, uint16_t(i), vp6NoiseFrame(i % 24 == 0, 30, 40, i % 24 == 0 ? 40000 : 12000, seed));
        Place p;
        p.depth = 1;
        p.move = i > 0;
        if (i == 0) p.character = 1;
        p.ratio = uint16_t(i);
        w.placeObject2(p);
        w.showFrame();
    }
    w.end();
    return w.finish();
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 3;
    for (int i = 1; i + 1 < argc; ++i)
        if (!std::strcmp(argv[i], "--rounds")) rounds = std::max(1, std::atoi(argv[i + 1]));
    const Bytes file = movieBytes();
    auto movie = swf::loadMovie(file.data(), file.size());
    if (!movie) return 1;
    const auto* video = static_cast<const swf::VideoCharacter*>(movie->character(1));
    // Decoding alone (with the conversion to pixels), every packet once.
    const swf::VideoStreamDef& stream = video->stream;
    double bestDecode = 1e300;
    int pictures = 0;
    swf::Bitmap picture;
    for (int r = 0; r < rounds; ++r) {
        swf::VideoDecoder decoder(stream.codec, stream.deblocking, stream.width, stream.height);
        pictures = 0;
        const double t0 = cpuMs();
        for (const swf::VideoPacket& p : stream.packets) {
            bool key = swf::isKeyFrame(stream.codec, p.data.data(), p.data.size());
            if (!decoder.decode(p.data.data(), p.data.size(), key)) continue;
            decoder.toBitmap(picture);
            pictures += picture.width == 640 && picture.height == 480;
        }
        bestDecode = std::min(bestDecode, cpuMs() - t0);
    }
    // Decoding and drawing as the saver does: advance, then render the whole screen.
    double bestTotal = 1e300;
    swf::Surface screen(1920, 1080);
    for (int r = 0; r < rounds; ++r) {
        swf::Player player(movie);
        const double t0 = cpuMs();
        for (int f = 0; f < kFrames; ++f) {
            player.render(screen, swf::Quality::kHigh);
            player.advance();
        }
        bestTotal = std::min(bestTotal, cpuMs() - t0);
    }
    const double periodMs = 1000.0 / kFps;
    const double decode = bestDecode / kFrames, total = bestTotal / kFrames;
    std::printf("embedded video, 640x480 VP6 (synthetic, dense) at %.0f fps shown at 1920x1080, smoothed:\n", kFps);
    std::printf("  640x480 pictures decoded: %d of %d packets\n", pictures, kFrames);
    std::printf("  decoding: %.2f ms per frame = %.1f%% of the frame period\n", decode, 100 * decode / periodMs);
    std::printf("  decoding and drawing: %.2f ms per frame = %.1f%% of the frame period (goal: at most 25%%)\n", total,
                100 * total / periodMs);
    return 0;
}
