/*
 * Splits a tag stream into codes and bounded bodies, one header at a time.
 */
#include "swfplayer/format/tags.h"

namespace swf {

bool nextTag(BitReader& stream, Tag& tag) {
    if (stream.remaining() < 2) return false;
    uint16_t word = stream.ui16();
    uint32_t length = word & 0x3F;
    // A length field of 0x3F means a 32-bit length follows.
    if (length == 0x3F) {
        length = stream.ui32();
        if (!stream.ok()) return false;
    }
    if (length > stream.remaining()) return false;
    tag.code = word >> 6;
    tag.body = stream.sub(length);
    return stream.ok();
}

}  // namespace swf
