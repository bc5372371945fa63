/*
 * Keeps a list of playing voices and adds them up into interleaved stereo output. startEvent() and
 * startStream() build a voice and hand it to add(); mix() then runs each voice through render()
 * into a float buffer and clamps the sum, while skip() moves event voices on without producing
 * sound. Both pass finished voices to retire(), whose notes takeEnded() collects. The public
 * methods that touch the lists take the mutex, and the private helpers expect it to be held
 * already, since it is not recursive. Voices point at their samples without owning them, so a
 * sound must outlive its voices.
 */
#include "swfplayer/sound/soundmixer.h"

#include "swfplayer/base/limits.h"

#include <algorithm>
#include <cmath>

namespace swf {

namespace {

// The envelope's level for one channel at an output position, linear between points and
// held before the first and after the last; `cursor` only moves forward, as time does.
float envelopeLevel(const std::vector<EnvelopePoint>& env, size_t& cursor, uint64_t at, int channel) {
    auto level = [channel](const EnvelopePoint& p) { return (channel ? p.right : p.left) / 32768.0f; };
    while (cursor < env.size() && env[cursor].pos44 <= at) ++cursor;
    // The list must not be empty here; render() checks that before calling.
    if (cursor == 0) return level(env.front());
    if (cursor == env.size()) return level(env.back());
    const EnvelopePoint& a = env[cursor - 1];
    const EnvelopePoint& b = env[cursor];
    // The loop above stopped with a.pos44 <= at < b.pos44, so the divisor is not zero. Between
    // level 0 at position 0 and level 1 at 100, position 25 gives 0.25.
    float t = static_cast<float>(at - a.pos44) / static_cast<float>(b.pos44 - a.pos44);
    return level(a) + (level(b) - level(a)) * t;
}

// b applied after a.
SoundTransform combine(const SoundTransform& a, const SoundTransform& b) {
    SoundTransform t;
    // lr is the share of the right input in the left output, and rl the reverse. These four lines
    // are a 2x2 matrix product, so swapping a and b changes the result as soon as there is any
    // crossover.
    t.ll = b.ll * a.ll + b.lr * a.rl;
    t.lr = b.ll * a.lr + b.lr * a.rr;
    t.rr = b.rr * a.rr + b.rl * a.lr;
    t.rl = b.rr * a.rl + b.rl * a.ll;
    t.volume = a.volume * b.volume;
    return t;
}

}  // namespace

void SoundMixer::add(Voice v) {
    if (voices_.size() >= kMaxSoundVoices) {
        // The list is in starting order, so the first event voice found is the oldest. A stream is
        // pushed out just when all voices are streams. Erasing directly, not through retire(),
        // keeps the victim out of the ended list.
        auto oldest = std::find_if(voices_.begin(), voices_.end(), [](const Voice& x) { return !x.stream; });
        voices_.erase(oldest == voices_.end() ? voices_.begin() : oldest);
    }
    voices_.push_back(std::move(v));
}

SoundMixer::VoiceId SoundMixer::startEvent(const SoundSamples* sound, const SoundInfo& info, Owner owner,
                                           uint32_t offsetFrames) {
    // Ids count up from 1, so 0 can stand for no voice started.
    if (!sound) return 0;
    std::lock_guard<std::mutex> lock(mutex_);
    // Matches instances of the sound whoever owns them, so stop and no-multiple reach across
    // owners.
    auto same = [sound](const Voice& v) { return !v.stream && v.sound == sound; };
    if (info.stop) {
        voices_.erase(std::remove_if(voices_.begin(), voices_.end(), same), voices_.end());
        return 0;
    }
    if (info.noMultiple && std::any_of(voices_.begin(), voices_.end(), same)) return 0;
    const uint32_t frames = static_cast<uint32_t>(sound->frames());
    Voice v;
    // The range is half open: in point 10 and out point 99 give begin 10 and end 100. The 64-bit
    // sum below keeps an out point of 2^32-1 from wrapping to 0.
    v.begin = std::min(info.inPoint.value_or(0), frames);
    // The out point names the last sample played.
    v.end = info.outPoint ? static_cast<uint32_t>(std::min<uint64_t>(uint64_t(*info.outPoint) + 1, frames)) : frames;
    // An in point at or past the end leaves an empty range, and a zero rate would give a voice
    // that does not advance.
    if (v.end <= v.begin || !sound->rate) return 0;
    v.id = nextId_++;
    v.owner = owner;
    v.sound = sound;
    // An offset beyond the range parks the voice at its end. The next render() then starts its
    // second loop or, with one loop, retires it, so the caller still gets an id and a later notice
    // of its end.
    v.pos = std::min<double>(v.begin + double(offsetFrames), v.end);
    // A loop count of 0 plays once, like 1.
    v.loopsLeft = std::max<uint16_t>(info.loops, 1);
    v.envelope = info.envelope;
    VoiceId id = v.id;
    add(std::move(v));
    return id;
}

bool SoundMixer::playing(const SoundSamples* sound) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::any_of(voices_.begin(), voices_.end(),
                       [sound](const Voice& v) { return !v.stream && v.sound == sound; });
}

void SoundMixer::stopEvents(const SoundSamples* sound, Owner owner) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Voices removed here do not go through retire(), so takeEnded() will not report them.
    voices_.erase(std::remove_if(voices_.begin(), voices_.end(),
                                 [&](const Voice& v) {
                                     return !v.stream && (!sound || v.sound == sound) && (!owner || v.owner == owner);
                                 }),
                  voices_.end());
}

void SoundMixer::stopAll() {
    std::lock_guard<std::mutex> lock(mutex_);
    voices_.clear();
}

std::optional<uint32_t> SoundMixer::voicePosition(VoiceId id) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const Voice& v : voices_)
        if (v.id == id) return static_cast<uint32_t>(v.pos - v.begin);
    return std::nullopt;
}

void SoundMixer::startStream(const SoundStream* stream, uint32_t fromFrame, Owner owner) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The old stream goes before the new start is checked, so a start at or past the last frame
    // leaves the owner without a stream.
    voices_.erase(std::remove_if(voices_.begin(), voices_.end(),
                                 [owner](const Voice& v) { return v.stream && v.owner == owner; }),
                  voices_.end());
    const uint32_t frames = static_cast<uint32_t>(stream->samples.frames());
    if (fromFrame >= frames || !stream->samples.rate) return;
    Voice v;
    v.id = nextId_++;
    v.owner = owner;
    v.sound = &stream->samples;
    v.stream = true;
    // pos moves on from here while streamStart stays, and streamPlayed() reports their difference.
    // loopsLeft keeps its default of 1, so the stream does not repeat.
    v.pos = v.begin = v.streamStart = fromFrame;
    v.end = frames;
    add(std::move(v));
}

void SoundMixer::stopStream(Owner owner) {
    std::lock_guard<std::mutex> lock(mutex_);
    voices_.erase(std::remove_if(voices_.begin(), voices_.end(),
                                 [owner](const Voice& v) { return v.stream && v.owner == owner; }),
                  voices_.end());
}

std::optional<double> SoundMixer::streamPlayed(Owner owner) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const Voice& v : voices_)
        if (v.stream && v.owner == owner && v.pos < v.end) return v.pos - v.streamStart;
    return std::nullopt;
}

void SoundMixer::setTransform(Owner owner, const SoundTransform& t) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The null owner is an ordinary key here and holds the movie-wide transform that transformOf()
    // looks up.
    transforms_[owner] = t;
}

SoundTransform SoundMixer::transform(Owner owner) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = transforms_.find(owner);
    return it == transforms_.end() ? SoundTransform() : it->second;
}

void SoundMixer::forget(Owner owner) {
    std::lock_guard<std::mutex> lock(mutex_);
    voices_.erase(std::remove_if(voices_.begin(), voices_.end(),
                                 [owner](const Voice& v) { return v.stream && v.owner == owner; }),
                  voices_.end());
    // Orphaned event voices keep playing under the movie-wide transform alone. Clearing the
    // pointer also matters because owners are told apart by address: a new one at the same address
    // would otherwise take over these voices.
    for (Voice& v : voices_)
        if (v.owner == owner) v.owner = nullptr;
    transforms_.erase(owner);
}

// The owner's own transform comes first and the movie-wide one on top: volumes of 0.5 and 0.5 give
// 0.25.
SoundTransform SoundMixer::transformOf(Owner owner) const {
    auto global = transforms_.find(nullptr);
    SoundTransform t = global == transforms_.end() ? SoundTransform() : global->second;
    if (!owner) return t;
    auto own = transforms_.find(owner);
    return own == transforms_.end() ? t : combine(own->second, t);
}

bool SoundMixer::render(Voice& v, const SoundTransform& t, float* acc, size_t frames) {
    const SoundSamples& s = *v.sound;
    const int16_t* pcm = s.pcm.data();
    // Source frames per output frame: a 22050 Hz sound advances by 0.5, so every second output
    // frame is interpolated.
    const double step = static_cast<double>(s.rate) / kAudioRate;
    const float ll = float(t.ll * t.volume), lr = float(t.lr * t.volume);
    const float rr = float(t.rr * t.volume), rl = float(t.rl * t.volume);
    // The cursors live for one buffer, so the first lookup walks the envelope again from its first
    // point.
    size_t cursors[2] = {0, 0};
    for (size_t i = 0; i < frames; ++i) {
        if (v.pos >= v.end) {
            if (v.loopsLeft <= 1) return false;
            --v.loopsLeft;
            // Carries the overshoot into the next loop, so timing does not drift: with range 0 to
            // 100, position 100.5 becomes 0.5. The remainder covers a step longer than the whole
            // range.
            v.pos = v.begin + std::fmod(v.pos - v.end, double(v.end - v.begin));
        }
        const size_t k = static_cast<size_t>(v.pos);
        // The last frame is blended with itself, which keeps the read inside the range.
        const size_t next = k + 1 < v.end ? k + 1 : k;
        const float f = static_cast<float>(v.pos - k);
        float left, right;
        if (s.stereo) {
            left = pcm[2 * k] + (pcm[2 * next] - pcm[2 * k]) * f;
            right = pcm[2 * k + 1] + (pcm[2 * next + 1] - pcm[2 * k + 1]) * f;
        } else {
            left = right = pcm[k] + (pcm[next] - pcm[k]) * f;
        }
        // elapsed44 is not reset when a loop wraps, so the envelope spans the whole playing time
        // and not one loop.
        if (!v.envelope.empty()) {
            left *= envelopeLevel(v.envelope, cursors[0], v.elapsed44, 0);
            right *= envelopeLevel(v.envelope, cursors[1], v.elapsed44, 1);
        }
        acc[2 * i] += left * ll + right * lr;
        acc[2 * i + 1] += right * rr + left * rl;
        v.pos += step;
        ++v.elapsed44;
    }
    // A voice at its end with loops left stays in the list and wraps at the start of the next
    // render().
    return v.pos < v.end || v.loopsLeft > 1;
}

std::vector<SoundMixer::Voice>::iterator SoundMixer::retire(std::vector<Voice>::iterator it) {
    if (!it->stream) {
        // Dropping the oldest note first bounds the list for a host that does not call
        // takeEnded().
        if (ended_.size() >= 4 * kMaxSoundVoices) ended_.erase(ended_.begin());
        ended_.push_back(it->id);
    }
    return voices_.erase(it);
}

void SoundMixer::mix(int16_t* out, size_t frames) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Counted before the silent shortcut, so an idle movie still shows that a device is asking.
    mixed_.fetch_add(frames, std::memory_order_relaxed);
    // Most movies are silent most of the time, and the device asks all the same.
    if (voices_.empty()) {
        std::fill(out, out + frames * 2, int16_t(0));
        return;
    }
    acc_.assign(frames * 2, 0.0f);
    for (auto it = voices_.begin(); it != voices_.end();) {
        if (render(*it, transformOf(it->owner), acc_.data(), frames)) ++it;
        else it = retire(it);
    }
    // Clamping waits until all voices are added, so loud voices of opposite sign can still cancel
    // out.
    for (size_t i = 0; i < frames * 2; ++i)
        out[i] = static_cast<int16_t>(std::lrint(std::clamp(acc_[i], -32768.0f, 32767.0f)));
}

void SoundMixer::skip(size_t frames) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = voices_.begin(); it != voices_.end();) {
        // As render() moves it: the loops it finishes, then its end. Streams stay: their
        // timelines start them again where they are when someone listens.
        Voice& v = *it;
        if (v.stream) {
            ++it;
            continue;
        }
        const double length = double(v.end) - v.begin;
        v.pos += static_cast<double>(v.sound->rate) / kAudioRate * double(frames);
        v.elapsed44 += frames;
        if (v.pos >= v.end && length > 0) {
            // With range 0 to 100, position 250 and three loops left, floor(150 / 100) + 1 = 2
            // loops are finished; one is left, at position 50.
            const double loops = std::floor((v.pos - v.end) / length) + 1;  // loops finished now
            if (loops < v.loopsLeft) {
                v.loopsLeft -= static_cast<uint32_t>(loops);
                v.pos = v.begin + std::fmod(v.pos - v.end, length);
            } else {
                // The position stays at or past the end, so the test below retires the voice.
                v.loopsLeft = 1;
            }
        }
        if (v.pos < v.end || v.loopsLeft > 1) ++it;
        else it = retire(it);
    }
}

std::vector<SoundMixer::VoiceId> SoundMixer::takeEnded() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<VoiceId> out;
    // The swap empties the list under the lock, so an id is handed out once.
    out.swap(ended_);
    return out;
}

}  // namespace swf
