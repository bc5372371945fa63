// The sounds a movie is playing, mixed into 44.1 kHz stereo. The timeline and scripts start
// and stop voices from the player's thread; an audio thread mixes them. One mutex of its own
// guards the voices, held only for short list updates and while one buffer is mixed, so
// mixing never waits for a frame to be run or rendered.
#pragma once

#include "swfplayer/sound/sound.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace swf {

constexpr int kAudioRate = 44100;  // output: interleaved stereo int16

// Gains from the sound's left and right into the output's (1 = unchanged): the volume and
// pan of the Sound object of scripts.
struct SoundTransform {
    double ll = 1, lr = 0, rr = 1, rl = 0;
    double volume = 1;
};

class SoundMixer {
public:
    // Whose voices a clip's Sound object controls: the clip that started them (null: the
    // movie as a whole).
    using Owner = const void*;
    using VoiceId = uint64_t;

    // Event sounds. Starting returns 0 when the info says stop (every instance of the sound
    // ends) or no-multiple while one plays. offsetFrames skips into the first loop.
    VoiceId startEvent(const SoundSamples* sound, const SoundInfo& info, Owner owner, uint32_t offsetFrames = 0);
    bool playing(const SoundSamples* sound) const;
    // Ends event voices of one sound (null: any) started by one owner (null: any).
    void stopEvents(const SoundSamples* sound, Owner owner);
    // Ends every voice, streams included.
    void stopAll();
    // Sample frames of its sound a voice has played in its current loop; none once it ended.
    std::optional<uint32_t> voicePosition(VoiceId id) const;

    // A timeline's stream: plays from a sample frame until stopped, replacing the owner's
    // stream voice.
    void startStream(const SoundStream* stream, uint32_t fromFrame, Owner owner);
    void stopStream(Owner owner);
    // Sample frames of the owner's stream played since it started; none without a stream voice
    // that still has samples to play.
    std::optional<double> streamPlayed(Owner owner) const;

    // The transform of an owner's voices (null: of all voices, applied on top).
    void setTransform(Owner owner, const SoundTransform& t);
    SoundTransform transform(Owner owner) const;
    // An owner that goes away: its stream stops, its transform is dropped, and its event
    // sounds play on as the movie's.
    void forget(Owner owner);

    // Overwrites `frames` stereo frames with the next stretch of every voice mixed; silence
    // when nothing plays. Ended voices are removed.
    void mix(int16_t* out, size_t frames);
    // Moves every event voice on by `frames` output frames without mixing them, for a host
    // that plays silently (no audio device, a trace run): sounds end on the movie's time all
    // the same. Not counted in framesMixed.
    void skip(size_t frames);
    // The event voices that played to their end (not those stopped or pushed out) since the
    // last call, in the order they ended.
    std::vector<VoiceId> takeEnded();
    // Stereo frames mixed so far: whether someone is listening.
    uint64_t framesMixed() const { return mixed_.load(std::memory_order_relaxed); }

private:
    struct Voice {
        VoiceId id = 0;
        Owner owner = nullptr;
        const SoundSamples* sound = nullptr;
        bool stream = false;
        double pos = 0;  // in sample frames of the sound
        uint32_t begin = 0, end = 0;
        uint32_t loopsLeft = 1;
        uint32_t streamStart = 0;
        uint64_t elapsed44 = 0;  // output frames since it started, for the envelope
        std::vector<EnvelopePoint> envelope;
    };

    void add(Voice v);
    // Mixes one voice into acc; false once it has ended.
    bool render(Voice& v, const SoundTransform& t, float* acc, size_t frames);
    // Removes a voice that ended, noting an event voice's end.
    std::vector<Voice>::iterator retire(std::vector<Voice>::iterator it);
    SoundTransform transformOf(Owner owner) const;

    mutable std::mutex mutex_;
    std::vector<Voice> voices_;  // oldest first
    std::map<Owner, SoundTransform> transforms_;
    VoiceId nextId_ = 1;
    std::vector<float> acc_;
    std::vector<VoiceId> ended_;  // bounded: the oldest go when nobody takes them
    std::atomic<uint64_t> mixed_{0};
};

}  // namespace swf
