// Walking a tag stream.
#pragma once

#include "swfplayer/base/bitreader.h"
#include "swfplayer/base/swfcodes.h"

namespace swf {

struct Tag {
    uint16_t code = 0;
    BitReader body;  // bounded to the tag's length
};

// Reads the next tag header and hands out the body; false at the end of the data, or when
// a declared length runs past it (the stream ends there). End tags are returned like others.
bool nextTag(BitReader& stream, Tag& tag);

}  // namespace swf
