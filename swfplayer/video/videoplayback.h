// What one video object shows: its stream's frame for the frame number the timeline gives
// (the placement's ratio), decoded on demand from the key frame at or before it, kept as
// the bitmap-filled rectangle the renderer draws.
#pragma once

#include "swfplayer/format/character.h"
#include "swfplayer/format/shape.h"
#include "swfplayer/video/videodecoder.h"

#include <memory>

namespace swf {

namespace avm1 {
class Object;
}

class VideoPlayback {
public:
    explicit VideoPlayback(const VideoStreamDef& stream);

    const VideoStreamDef& stream() const { return stream_; }
    // The stream's rectangle filled with its picture of frame `number` (empty before its
    // first picture or when nothing decodes). A frame far after its key frame may take a few
    // calls to reach: each decodes packets of kMaxVideoDecodePixelsPerFrame at most (and one
    // packet at least), showing the
    // latest it reached.
    const Shape& show(uint32_t number);
    // Whether the last show() stopped short of its frame at the decoding limit.
    bool catchingUp() const { return catchingUp_; }
    // The packet index whose picture is shown, -1 for none.
    int shownPacket() const { return shown_; }
    // Packets decoded since the object was made (for tests of the seeking rule).
    uint64_t decodedPackets() const { return decoded_; }

    // The frame the timeline gives (the stage keeps it up to date), and show() of it.
    void setFrame(uint32_t number) { frame_ = number; }
    const Shape& current() { return show(frame_); }

    // For scripts (the Video class). The size of the picture shown, 0 × 0 before one.
    int pictureWidth() const { return shown_ >= 0 ? picture_.width : 0; }
    int pictureHeight() const { return shown_ >= 0 ? picture_.height : 0; }
    // Smoothing and deblocking start as the stream asks; deblocking takes the stream's values.
    bool smoothing() const { return smoothing_; }
    void setSmoothing(bool on);
    uint8_t deblocking() const { return deblocking_; }
    void setDeblocking(uint8_t mode);
    // Shows nothing until the timeline moves to another frame.
    void clear();
    // Another source attached by a script (a camera, or a stream of an outside file): neither
    // gives pictures offline, so from then on the object shows nothing.
    void detach();
    // Grows whenever what show() gives may have changed other than by the frame number: a
    // picture reached over several draws, clear(), detach(), smoothing.
    uint64_t version() const { return version_; }
    // Its script object once a script has seen it; owned by the interpreter's heap.
    avm1::Object* script = nullptr;

private:
    void updateShape();

    const VideoStreamDef& stream_;
    std::unique_ptr<VideoDecoder> decoder_;
    std::vector<bool> keys_;  // per packet: a key frame
    int decodedTo_ = -1;      // the packet whose picture the decoder last gave
    int shown_ = -1;
    uint32_t frame_ = 0;
    uint64_t version_ = 0;
    bool smoothing_, detached_ = false;
    bool catchingUp_ = false;
    bool cleared_ = false;  // nothing is shown while the timeline stays on clearedAt_
    uint32_t clearedAt_ = 0;
    const Shape none_;
    uint8_t deblocking_;
    uint64_t decoded_ = 0;
    Bitmap picture_;
    Shape shape_;
};

}  // namespace swf
