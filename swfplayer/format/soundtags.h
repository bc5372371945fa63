// Reading the sound tags of a tag stream into the structures of sound.h, decoding their
// samples once. Every decoded sample counts against one budget for the whole movie.
#pragma once

#include "swfplayer/format/character.h"
#include "swfplayer/sound/soundcodecs.h"

#include <memory>

namespace swf {

struct SoundCharacter : Character {
    SoundCharacter() : Character(CharacterKind::kSound) {}
    SoundSamples sound;
};

// What a sound tag held that is not played, for the movie's notes; null when all is played.
const char* unplayedCodecNote(uint8_t codec);

// DefineSound after its id: null when the format is not decoded or the tag is cut short.
// `codec` receives the tag's format.
std::unique_ptr<SoundCharacter> readDefineSound(BitReader& r, size_t& budget, uint8_t& codec);

// The stream of one timeline: its head, then its blocks frame by frame.
class StreamBuilder {
public:
    StreamBuilder();
    ~StreamBuilder();
    // SoundStreamHead(2): the format of the blocks that follow; returns the codec. A second
    // head starts over.
    uint8_t head(BitReader& r);
    // The block of a zero-based frame (a later block in the same frame is ignored).
    void block(BitReader& r, uint32_t frame, size_t& budget);
    // The decoded stream for a timeline of frameCount frames, or null when it has no samples.
    std::shared_ptr<const SoundStream> finish(uint32_t frameCount);

private:
    void reachFrame(uint32_t frame);

    bool active_ = false;
    SoundFormat format_;
    int32_t latency_ = 0;  // MP3: the first block's SeekSamples
    bool firstBlock_ = true;
    std::unique_ptr<Mp3Decoder> mp3_;
    std::shared_ptr<SoundStream> stream_;
};

}  // namespace swf
