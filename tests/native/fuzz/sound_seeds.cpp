// Writes seed movies with sound into a fuzz corpus folder: an event sound and a stream in
// each coded format the player decodes (PCM 8 and 16 bit, ADPCM, MP3), with sound info.
//   sound_seeds CORPUS_DIR MP3_FILE
#include "swfwriter/moviewriter.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

using namespace swfwriter;

namespace {

// The layout is a 2-bit code size stored as bits minus 2 (5-bit codes store 3), then a 16-bit
// starting sample and a 6-bit step index per channel, then the codes. In stereo both channel
// headers come before the first code, and twice as many codes follow. The mask keeps each code
// within its width: with 2 bits, i * 5 gives 0, 1, 2, 3 and repeats.
Bytes adpcmData(int bits, bool stereo, int codes) {
    BitWriter w;
    w.ub(unsigned(bits - 2), 2);
    for (int c = 0; c < (stereo ? 2 : 1); ++c) {
        w.sb(-1200, 16);
        w.ub(20, 6);
    }
    for (int i = 0; i < codes * (stereo ? 2 : 1); ++i) w.ub(unsigned(i * 5) & ((1u << bits) - 1), unsigned(bits));
    return w.data();
}

// The stream is a temporary, so it is flushed and closed at the end of the statement, before write
// returns.
void write(const std::string& path, const Bytes& b) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

}  // namespace

// Both checks come before the first write, so a run that returns 2 or 1 leaves the corpus folder
// untouched.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: sound_seeds CORPUS_DIR MP3_FILE\n");
        return 2;
    }
    const std::string dir = argv[1];
    std::ifstream in(argv[2], std::ios::binary);
    Bytes mp3File((std::istreambuf_iterator<char>(in)), {});
    Mp3Frames mp3 = splitMp3(mp3File);
    if (mp3.frames.size() < 4) return 1;

    SoundStyle shaped;
    shaped.inPoint = 10;
    shaped.outPoint = 300;
    shaped.loops = 3;
    shaped.envelope = {{0, 0, 32768}, {2000, 32768, 100}};

    // Odd code sizes make the event sound stereo and even ones mono. The format and the data take
    // the same bits % 2, so they must change together. The starting sample counts as one, hence
    // 399 codes for 400 samples.
    for (int bits = 2; bits <= 5; ++bits) {
        Movie w(8, Rect{0, 2000, 0, 2000}, 12);
        w.defineSound(1, soundFormat(swf::kCodecAdpcm, swf::kRate11k, true, bits % 2), 400,
                      adpcmData(bits, bits % 2, 399));
        w.startSound(1, shaped);
        w.soundStreamHead2(soundFormat(swf::kCodecAdpcm, swf::kRate5k, true, false), 100);
        for (int f = 0; f < 3; ++f) {
            // Stream blocks are mono at each code size: one starting sample and 99 codes make the
            // 100 samples the stream head announces.
            w.soundStreamBlock(adpcmData(bits, false, 99));
            w.showFrame();
        }
        w.end();
        write(dir + "/sound-adpcm" + std::to_string(bits) + ".swf", w.finish());
    }
    {
        Movie w(8, Rect{0, 2000, 0, 2000}, 12);
        // The byte counts follow from 64 samples: 16-bit stereo takes 64 * 4 = 256 bytes, and the
        // 8-bit mono sound below takes 64.
        w.defineSound(1, soundFormat(swf::kCodecPcmLittle, swf::kRate22k, true, true), 64, Bytes(256, 0x35));
        w.defineSound(2, soundFormat(swf::kCodecPcmNative, swf::kRate5k, false, false), 64, Bytes(64, 0x90));
        w.exportAssets({{1, "a"}, {2, "b"}});
        w.startSound(1, shaped);
        SoundStyle stop;
        stop.stop = true;
        w.soundStreamHead2(soundFormat(swf::kCodecPcmLittle, swf::kRate11k, false, true), 64);
        // The stream is 8-bit stereo, so 64 samples fill 128 bytes.
        w.soundStreamBlock(Bytes(128, 0x70));
        w.showFrame();
        w.startSound(2);
        // The second frame starts sound 2 and stops sound 1, which the first frame started with
        // loops and an envelope.
        w.startSound(1, stop);
        w.soundStreamBlock(Bytes(128, 0x20));
        w.showFrame();
        w.end();
        write(dir + "/sound-pcm.swf", w.finish());
    }
    {
        Movie w(8, Rect{0, 2000, 0, 2000}, 12);
        Bytes event{0x40, 0x02};  // SeekSamples 576
        for (size_t i = 0; i < 3; ++i) event.insert(event.end(), mp3.frames[i].begin(), mp3.frames[i].end());
        w.defineSound(1, soundFormat(swf::kCodecMp3, swf::kRate22k, true, !mp3.stereo), 1200, event);
        w.startSound(1, shaped);
        w.soundStreamHead2(soundFormat(swf::kCodecMp3, swf::kRate22k, true, mp3.stereo), 576, 100);
        for (size_t f = 0; f < 3; ++f) {
            // A stream block opens with two 16-bit numbers, low byte first: 576 samples, then a
            // seek offset of 0, 30 or 60 depending on the frame.
            Bytes block{0x40, 0x02, uint8_t(f * 30), 0};
            block.insert(block.end(), mp3.frames[f + 3].begin(), mp3.frames[f + 3].end());
            w.soundStreamBlock(block);
            w.showFrame();
        }
        w.end();
        write(dir + "/sound-mp3.swf", w.finish());
    }
    return 0;
}
