// The numbers of the file format that the player reads and our writer writes: tag codes,
// fill style types and the fields of a sound's format byte.
#pragma once

#include <cstdint>
#include <string>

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
    kTagFrameLabel = 43,
    kTagSoundStreamHead2 = 45,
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
    kTagSymbolClass = 76,
    kTagDoAbc = 82,
    kTagDefineShape4 = 83,
    kTagDefineMorphShape2 = 84,
    kTagDefineSceneAndFrameLabelData = 86,
    kTagStartSound2 = 89,
    kTagDefineBitsJpeg4 = 90,
    kTagPlaceObject4 = 94,
};

// FILLSTYLE and MORPHFILLSTYLE types. A bitmap fill's bit 0 clips instead of repeating; bit 1
// turns smoothing off.
enum FillType : uint8_t {
    kFillSolid = 0x00,
    kFillLinearGradient = 0x10,
    kFillRadialGradient = 0x12,
    kFillFocalGradient = 0x13,
    kFillRepeatingBitmap = 0x40,
    kFillClippedBitmap = 0x41,
    kFillRepeatingBitmapHard = 0x42,
    kFillClippedBitmapHard = 0x43,
};

// The codec in bits 4-7 of a sound's format byte (DefineSound, stream heads).
enum SoundCodec : uint8_t {
    kCodecPcmNative = 0,
    kCodecAdpcm = 1,
    kCodecMp3 = 2,
    kCodecPcmLittle = 3,
    kCodecNelly16k = 4,
    kCodecNelly8k = 5,
    kCodecNelly = 6,
    kCodecSpeex = 11,
};

// The rate in bits 2-3 of that byte, and the rates in Hz they stand for.
enum SoundRate : uint8_t { kRate5k = 0, kRate11k = 1, kRate22k = 2, kRate44k = 3 };
inline constexpr uint32_t kSoundRateHz[4] = {5512, 11025, 22050, 44100};

// The names scripts give the blend modes, by their numbers in the file (0 and 1 are both
// normal); blendModeOf gives the number of a name, -1 for none.
inline const char* blendModeName(uint8_t mode) {
    static const char* const kNames[15] = {"normal",  "normal", "layer",      "multiply", "screen",
                                           "lighten", "darken", "difference", "add",      "subtract",
                                           "invert",  "alpha",  "erase",      "overlay",  "hardlight"};
    return kNames[mode < 15 ? mode : 0];
}
inline int blendModeOf(const std::string& name) {
    for (uint8_t i = 1; i < 15; ++i)
        if (name == blendModeName(i)) return i;
    return -1;
}

}  // namespace swf
