// Tag codes and walking a tag stream.
#pragma once

#include "swfplayer/bitreader.h"

namespace swf {

enum TagCode : uint16_t {
    kTagEnd = 0,
    kTagShowFrame = 1,
    kTagDefineShape = 2,
    kTagPlaceObject = 4,
    kTagRemoveObject = 5,
    kTagDefineBits = 6,
    kTagDefineButton = 7,
    kTagJpegTables = 8,
    kTagSetBackgroundColor = 9,
    kTagDefineFont = 10,
    kTagDefineText = 11,
    kTagDoAction = 12,
    kTagDefineFontInfo = 13,
    kTagDefineSound = 14,
    kTagStartSound = 15,
    kTagSoundStreamHead = 18,
    kTagSoundStreamBlock = 19,
    kTagDefineBitsLossless = 20,
    kTagDefineBitsJpeg2 = 21,
    kTagDefineShape2 = 22,
    kTagDefineButtonCxform = 23,
    kTagPlaceObject2 = 26,
    kTagRemoveObject2 = 28,
    kTagDefineShape3 = 32,
    kTagDefineText2 = 33,
    kTagDefineButton2 = 34,
    kTagDefineBitsJpeg3 = 35,
    kTagDefineBitsLossless2 = 36,
    kTagDefineEditText = 37,
    kTagDefineSprite = 39,
    kTagSoundStreamHead2 = 45,
    kTagFrameLabel = 43,
    kTagDefineMorphShape = 46,
    kTagDefineFont2 = 48,
    kTagExportAssets = 56,
    kTagDoInitAction = 59,
    kTagDefineVideoStream = 60,
    kTagVideoFrame = 61,
    kTagDefineFontInfo2 = 62,
    kTagScriptLimits = 65,
    kTagFileAttributes = 69,
    kTagPlaceObject3 = 70,
    kTagDoAbcOld = 72,
    kTagDefineFont3 = 75,
    kTagDoAbc = 82,
    kTagDefineShape4 = 83,
    kTagDefineMorphShape2 = 84,
    kTagDefineSceneAndFrameLabelData = 86,
    kTagStartSound2 = 89,
    kTagDefineBitsJpeg4 = 90,
    kTagPlaceObject4 = 94,
};

struct Tag {
    uint16_t code = 0;
    BitReader body;  // bounded to the tag's length
};

// Reads the next tag header and hands out the body; false at the end of the data, or when
// a declared length runs past it (the stream ends there). End tags are returned like others.
bool nextTag(BitReader& stream, Tag& tag);

}  // namespace swf
