// Video packets for fixtures, each as a VideoFrame tag stores it: those of an FLV file (as
// ffmpeg's command-line tool writes them), and one-colour Screen video pictures.
#pragma once

#include "swfwriter/bitwriter.h"

#include <string>
#include <vector>

namespace swfwriter {

struct FlvVideo {
    uint8_t codec = 0;  // the FLV codec id, which DefineVideoStream shares
    std::vector<Bytes> packets;
    std::vector<bool> keyFrames;  // as the FLV's frame types say
};

// The video tags of an FLV file in order; VP6 packets lose the FLV's size-adjustment byte,
// which the SWF form does not have. Empty when the data is not FLV.
FlvVideo readFlvVideo(const Bytes& flv);

// A Sorenson H.263 intra picture header of any size (the form with 16-bit width and height),
// cut after its quantiser: a decoder conceals every macroblock.
Bytes h263IntraHeader(uint16_t width, uint16_t height);

// An On2 VP6 frame of rows × columns macroblocks for benchmarks and decoder tests (no VP6
// encoder is free to use): a valid key or delta frame header (sub-version 8, quantiser 20)
// and `bytes` pseudo-random bytes of range-coded data from the generator `seed`, which the
// decoder reads as dense random coefficients and motion vectors.
Bytes vp6NoiseFrame(bool key, uint8_t rows, uint8_t columns, size_t bytes, uint32_t& seed);

// A Screen video (version 1) key frame of one colour: 64×64 blocks, each zlib-compressed.
Bytes screenVideoFrame(uint16_t width, uint16_t height, uint8_t r, uint8_t g, uint8_t b);

}  // namespace swfwriter
