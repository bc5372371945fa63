// What one video object shows: its stream's frame for the frame number the timeline gives
// (the placement's ratio), decoded on demand from the key frame at or before it, kept as
// the bitmap-filled rectangle the renderer draws.
#pragma once

#include "swfplayer/format/character.h"
#include "swfplayer/format/shape.h"
#include "swfplayer/video/videodecoder.h"

#include <memory>

namespace swf {

class VideoPlayback {
public:
    explicit VideoPlayback(const VideoStreamDef& stream);

    const VideoStreamDef& stream() const { return stream_; }
    // The stream's rectangle filled with its picture of frame `number` (empty before its
    // first picture or when nothing decodes). A frame far after its key frame may take a few
    // calls to reach: each decodes at most kMaxVideoDecodesPerFrame packets, showing the
    // latest it reached.
    const Shape& show(uint32_t number);
    // The packet index whose picture is shown, -1 for none.
    int shownPacket() const { return shown_; }
    // Packets decoded since the object was made (for tests of the seeking rule).
    uint64_t decodedPackets() const { return decoded_; }

private:
    void updateShape();

    const VideoStreamDef& stream_;
    std::unique_ptr<VideoDecoder> decoder_;
    int decodedTo_ = -1;  // the packet whose picture the decoder last gave
    int shown_ = -1;
    uint64_t decoded_ = 0;
    Bitmap picture_;
    Shape shape_;
};

}  // namespace swf
