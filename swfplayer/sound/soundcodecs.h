// Decoders of the sound formats in SWF files into 16-bit samples: uncompressed (8 and 16
// bit), ADPCM (2 to 5 bits per sample) and MP3 (through libmpg123). Every decoder appends at
// most `maxValues` samples (counting left and right separately), whatever the data declares.
#pragma once

#include "swfplayer/base/bitreader.h"
#include "swfplayer/base/swfcodes.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace swf {

// The format byte of DefineSound and of a stream head's second byte.
struct SoundFormat {
    uint8_t codec = 0;
    uint32_t rate = 5512;
    bool sixteenBit = false;
    bool stereo = false;
};
SoundFormat soundFormat(uint8_t byte);

// Uncompressed samples. 16-bit ones are little-endian (the native order of the machines
// movies were authored on, in practice); 8-bit ones are unsigned with 128 as silence, as in
// the WAV files they were imported from.
void decodePcm(const uint8_t* data, size_t size, bool sixteenBit, std::vector<int16_t>& out, size_t maxValues);

// ADPCMSOUNDDATA: the code size, then packets of 4096 samples per channel (the last one
// shorter); each packet restarts the predictor from its header.
void decodeAdpcm(BitReader r, bool stereo, std::vector<int16_t>& out, size_t maxValues);

// MPEG audio frames fed piece by piece (a stream's blocks carry the decoder's state from one
// to the next). Output is 16-bit, mono or stereo as asked, at the rate of the first frame.
class Mp3Decoder {
public:
    explicit Mp3Decoder(bool stereo);
    ~Mp3Decoder();
    Mp3Decoder(const Mp3Decoder&) = delete;
    Mp3Decoder& operator=(const Mp3Decoder&) = delete;

    // Decodes what the data completes; false once the decoder has given up on the data.
    bool feed(const uint8_t* data, size_t size, std::vector<int16_t>& out, size_t maxValues);
    // The sample rate of the frames decoded so far, 0 before the first.
    uint32_t rate() const { return rate_; }

private:
    struct Handle;
    std::unique_ptr<Handle> handle_;
    uint32_t rate_ = 0;
    bool failed_ = false;
};

}  // namespace swf
