/*
 * Decodes sound tags into 16-bit samples, either as one whole sound or as a stream built up block
 * by block along a timeline. For a stream, head sets the format and clears earlier state, block
 * appends samples to one shared buffer and notes where its frame starts in it, and finish fits the
 * frame tables to the timeline. Both paths take what they decode from the caller's budget, which
 * counts single channel values, not stereo pairs.
 */
#include "swfplayer/format/soundtags.h"

#include <algorithm>

namespace swf {

const char* unplayedCodecNote(uint8_t codec) {
    switch (codec) {
    case kCodecPcmNative:
    case kCodecAdpcm:
    case kCodecMp3:
    case kCodecPcmLittle:
        return nullptr;
    case kCodecNelly16k:
    case kCodecNelly8k:
    case kCodecNelly:
        return "Nellymoser sound: plays as silence";
    case kCodecSpeex:
        return "Speex sound: plays as silence";
    default:
        return "sound in an unknown format: plays as silence";
    }
}

namespace {

// A stereo decode cut short keeps whole pairs.
void keepWholeFrames(SoundSamples& s) {
    if (s.stereo && s.pcm.size() % 2) s.pcm.pop_back();
}

// The rest of the reader as uncompressed or ADPCM data of that format.
void decodeWaveform(BitReader& r, const SoundFormat& f, std::vector<int16_t>& out, size_t maxValues) {
    if (f.codec == kCodecAdpcm) decodeAdpcm(r.sub(r.remaining()), f.stereo, out, maxValues);
    else decodePcm(r.current(), r.remaining(), f.sixteenBit, out, maxValues);
}

}  // namespace

std::unique_ptr<SoundCharacter> readDefineSound(BitReader& r, size_t& budget, uint8_t& codec) {
    SoundFormat f = soundFormat(r.ui8());
    uint32_t sampleCount = r.ui32();
    // Set before the early return, so the caller can still report a format that is not played.
    codec = f.codec;
    if (!r.ok() || unplayedCodecNote(f.codec)) return nullptr;
    auto c = std::make_unique<SoundCharacter>();
    SoundSamples& s = c->sound;
    s.rate = f.rate;
    s.stereo = f.stereo;
    const size_t channels = f.stereo ? 2 : 1;
    // Counted in values: 1000 stereo samples make 2000, or fewer if the budget is smaller.
    const size_t wanted = std::min(budget, static_cast<size_t>(sampleCount) * channels);
    if (f.codec != kCodecMp3) {
        decodeWaveform(r, f, s.pcm, wanted);
    } else {
        // The first SeekSamples decoded samples are the coder's delay.
        size_t skip = static_cast<size_t>(std::max<int16_t>(r.si16(), 0)) * channels;
        if (!r.ok()) return nullptr;
        Mp3Decoder decoder(f.stereo);
        // The limit includes the delay that is cut off below. With 2000 values wanted and 1000 to
        // skip, up to 3000 are decoded, budget permitting; a limit of 2000 would leave just 1000.
        decoder.feed(r.current(), r.remaining(), s.pcm, std::min(budget, wanted + skip));
        if (decoder.rate()) s.rate = decoder.rate();
        // Data cut short may decode to fewer values than the delay, so the erase is capped at what
        // is there.
        s.pcm.erase(s.pcm.begin(), s.pcm.begin() + std::min(skip, s.pcm.size()));
        if (s.pcm.size() > wanted) s.pcm.resize(wanted);
    }
    keepWholeFrames(s);
    budget -= std::min(budget, s.pcm.size());
    return c;
}

StreamBuilder::StreamBuilder() = default;
StreamBuilder::~StreamBuilder() = default;

uint8_t StreamBuilder::head(BitReader& r) {
    r.ui8();  // the advised playback format
    format_ = soundFormat(r.ui8());
    r.ui16();  // average samples per block
    active_ = r.ok() && !unplayedCodecNote(format_.codec);
    // The delay field is optional here: it is read for MP3 if at least two bytes remain, and
    // otherwise counts as zero.
    latency_ = format_.codec == kCodecMp3 && r.remaining() >= 2 ? r.si16() : 0;
    firstBlock_ = true;
    stream_ = std::make_shared<SoundStream>();
    stream_->samples.rate = format_.rate;
    stream_->samples.stereo = format_.stereo;
    mp3_.reset();
    if (active_ && format_.codec == kCodecMp3) mp3_ = std::make_unique<Mp3Decoder>(format_.stereo);
    return format_.codec;
}

// Fills the frames before this one that had no block. They start at the current end of the decoded
// samples and are marked as having no block.
void StreamBuilder::reachFrame(uint32_t frame) {
    while (stream_->frameStart.size() < frame) {
        stream_->frameStart.push_back(static_cast<uint32_t>(stream_->samples.frames()));
        stream_->hasBlock.push_back(false);
    }
}

void StreamBuilder::block(BitReader& r, uint32_t frame, size_t& budget) {
    // The table size is the next frame still to be filled, so a smaller frame number means a
    // repeated or earlier frame. An inactive stream also stops here, before stream_ is used, as it
    // may be null when no head was read.
    if (!active_ || frame < stream_->frameStart.size()) return;
    reachFrame(frame);
    SoundSamples& s = stream_->samples;
    const size_t valuesBefore = s.pcm.size();
    int64_t start = static_cast<int64_t>(s.frames());
    if (format_.codec != kCodecMp3) {
        decodeWaveform(r, format_, s.pcm, budget);
    } else {
        r.ui16();  // samples in this block
        // Example for a later block: with 1152 frames decoded so far, a latency of 500 and a seek
        // of 100, the frame starts at 1152 + 100 + 500 = 1752.
        int16_t seek = r.si16();
        if (r.ok()) {
            mp3_->feed(r.current(), r.remaining(), s.pcm, budget);
            if (mp3_->rate()) s.rate = mp3_->rate();
            // Where this frame's sound begins within the decoded run; the first block's
            // SeekSamples is the coder's delay, which every later frame's value omits.
            start += firstBlock_ ? seek : seek + latency_;
        }
    }
    keepWholeFrames(s);
    // The buffer holds all earlier blocks too, so only the growth is charged.
    budget -= std::min(budget, s.pcm.size() - valuesBefore);
    // The seek value is signed and can pull the start below zero.
    stream_->frameStart.push_back(static_cast<uint32_t>(std::max<int64_t>(start, 0)));
    stream_->hasBlock.push_back(true);
    firstBlock_ = false;
}

std::shared_ptr<const SoundStream> StreamBuilder::finish(uint32_t frameCount) {
    if (!stream_ || stream_->samples.pcm.empty()) return nullptr;
    reachFrame(frameCount);
    // reachFrame can only lengthen the tables; this drops entries past the timeline's end.
    stream_->frameStart.resize(frameCount);
    stream_->hasBlock.resize(frameCount);
    const uint32_t frames = static_cast<uint32_t>(stream_->samples.frames());
    // A seek value can place a start beyond the samples that were decoded, so starts are capped at
    // the end of the buffer.
    for (uint32_t& f : stream_->frameStart) f = std::min(f, frames);
    return stream_;
}

}  // namespace swf
