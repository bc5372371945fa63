/*
 * Reads a video stream's header and stores its packets sorted by number, so that the packet due at
 * a frame is found by binary search.
 */
#include "swfplayer/format/videostream.h"

#include <algorithm>

namespace swf {

int VideoStreamDef::packetAt(uint32_t number) const {
    auto it = std::upper_bound(packets.begin(), packets.end(), number,
                               [](uint32_t n, const VideoPacket& p) { return n < p.number; });
    // With packets 0, 2 and 5, frame 3 gives index 1; a frame before the first packet gives 0 - 1
    // = -1.
    return static_cast<int>(it - packets.begin()) - 1;
}

bool readVideoStream(BitReader& r, VideoStreamDef& out) {
    out.frameCount = r.ui16();
    out.width = r.ui16();
    out.height = r.ui16();
    uint8_t flags = r.ui8();
    // Flags 0x05 mean deblocking 2 and smoothing on.
    out.deblocking = (flags >> 1) & 7;
    out.smoothing = flags & 1;
    out.codec = r.ui8();
    return r.ok();
}

void readVideoFrame(BitReader& r, VideoStreamDef& stream) {
    uint16_t number = r.ui16();
    if (!r.ok()) return;
    // The packet has no length of its own: whatever is left in the reader belongs to it.
    size_t size = r.remaining();
    auto& packets = stream.packets;
    auto it = std::lower_bound(packets.begin(), packets.end(), number,
                               [](const VideoPacket& p, uint16_t n) { return p.number < n; });
    if (it != packets.end() && it->number == number) return;
    VideoPacket p;
    p.number = number;
    p.data.assign(r.current(), r.current() + size);
    packets.insert(it, std::move(p));
}

const char* unplayedVideoCodecNote(uint8_t codec) {
    switch (codec) {
    case kVideoH263:
    case kVideoScreen:
    case kVideoVp6:
    case kVideoVp6Alpha:
    case kVideoScreen2:
        return nullptr;
    case kVideoAvc:
        return "H.264 video: not drawn";
    default:
        return "video of an unknown codec: not drawn";
    }
}

}  // namespace swf
