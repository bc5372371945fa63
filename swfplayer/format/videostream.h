// Embedded video as read: a DefineVideoStream and the VideoFrame tags of its frames, each
// frame's packet kept as stored (swfplayer/video/ decodes them).
#pragma once

#include "swfplayer/base/bitreader.h"

#include <cstdint>
#include <vector>

namespace swf {

// The codec identifiers of DefineVideoStream.
enum VideoCodec : uint8_t {
    kVideoH263 = 2,      // Sorenson H.263
    kVideoScreen = 3,    // Screen video
    kVideoVp6 = 4,       // On2 VP6
    kVideoVp6Alpha = 5,  // On2 VP6 with an alpha channel
    kVideoScreen2 = 6,   // Screen video version 2
    kVideoAvc = 7,       // H.264
};

struct VideoPacket {
    uint16_t number = 0;  // FrameNum: the frame of the stream it shows
    std::vector<uint8_t> data;
};

struct VideoStreamDef {
    uint16_t frameCount = 0;         // as declared
    uint16_t width = 0, height = 0;  // pixels: the size it is drawn at
    uint8_t deblocking = 0;          // 0: as the packets say, 1: off, 2 and up: on
    bool smoothing = false;
    uint8_t codec = 0;
    std::vector<VideoPacket> packets;  // ascending frame number, no number twice
    // The packet showing frame `number`: the last one at or before it; -1 when none.
    int packetAt(uint32_t number) const;
};

// DefineVideoStream after its id; false when the tag is too short.
bool readVideoStream(BitReader& r, VideoStreamDef& out);
// A VideoFrame body after the stream id, added in order of frame number (a repeated number
// keeps the first). The packets are copies of parts of the movie, so they never hold more
// than the movie's own bytes.
void readVideoFrame(BitReader& r, VideoStreamDef& stream);
// A line for authors about a codec this player does not decode, or null when it does.
const char* unplayedVideoCodecNote(uint8_t codec);

}  // namespace swf
