// Writes seed movies with embedded video into a fuzz corpus folder, from the video tests'
// clips: each codec's stream placed and moved frame by frame, a stream whose pictures
// change size, and one with cut packets.
//   video_seeds CORPUS_DIR CLIP_DIR
#include "swfwriter/videopackets.h"
#include "swfwriter/moviewriter.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

using namespace swfwriter;

namespace {

Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write(const std::string& path, const Bytes& b) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// Frame i shows packet i, the object scaled and smoothed.
Bytes videoMovie(uint8_t codec, const std::vector<Bytes>& packets, uint16_t width, uint16_t height) {
    Movie w(8, Rect{0, 2000, 0, 2000}, 12);
    w.defineVideoStream(1, uint16_t(packets.size()), width, height, 0x03, codec);
    for (size_t i = 0; i < packets.size(); ++i) {
        w.videoFrame(1, uint16_t(i), packets[i]);
        Place p;
        p.depth = 1;
        p.move = i > 0;
        if (i == 0) p.character = 1;
        p.matrix = Matrix::transform(0.5, 0.75, 0.1, 100, 200);
        p.ratio = uint16_t(i);
        w.placeObject2(p);
        w.showFrame();
    }
    w.end();
    return w.finish();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: video_seeds CORPUS_DIR CLIP_DIR\n");
        return 2;
    }
    const std::string dir = argv[1], clips = argv[2];
    struct Clip {
        const char* name;
        uint16_t width, height;
    };
    for (const Clip& c : {Clip{"flv", 64, 48}, Clip{"vp6f", 64, 48}, Clip{"vp6a", 64, 48}, Clip{"flashsv", 48, 32},
                          Clip{"flashsv2", 48, 32}}) {
        FlvVideo v = readFlvVideo(readFile(clips + "/" + c.name + ".flv"));
        if (v.packets.size() < 4) return 1;
        v.packets.resize(4);  // the key frame and some delta frames: small seeds
        write(dir + "/video-" + c.name + ".swf", videoMovie(v.codec, v.packets, c.width, c.height));
        std::vector<Bytes> cut = v.packets;
        for (Bytes& p : cut) p.resize(p.size() * 2 / 3);
        write(dir + "/video-" + c.name + "-cut.swf", videoMovie(v.codec, cut, c.width, c.height));
    }
    FlvVideo big = readFlvVideo(readFile(clips + "/flv.flv")), small = readFlvVideo(readFile(clips + "/flv-small.flv"));
    if (big.packets.size() < 2 || small.packets.size() < 2) return 1;
    write(dir + "/video-resize.swf",
          videoMovie(big.codec, {big.packets[0], small.packets[0], big.packets[1], small.packets[1]}, 64, 48));
    return 0;
}
