// Sound in play: the mixer's voices (resampling, sound info, transforms, clipping, its voice
// bound), event sounds starting and stopping at their frames, the main timeline following
// its stream sound, and the Sound object of scripts.
#include "fixtures.h"

#include "swfplayer/audiorun.h"
#include "swfplayer/sound/soundmixer.h"

#include <cmath>

using namespace fixtures;
using namespace swfwriter;

namespace {

swf::SoundSamples constant(int16_t value, size_t frames, uint32_t rate, bool stereo = false) {
    swf::SoundSamples s;
    s.rate = rate;
    s.stereo = stereo;
    s.pcm.assign(frames * (stereo ? 2 : 1), value);
    return s;
}

std::vector<int16_t> mixed(swf::SoundMixer& mixer, size_t frames) {
    std::vector<int16_t> out(frames * 2, 1234);  // overwritten
    mixer.mix(out.data(), frames);
    return out;
}

// Output frames in which the left channel is not silent.
size_t audible(const std::vector<int16_t>& out) {
    size_t n = 0;
    for (size_t i = 0; i < out.size(); i += 2) n += out[i] != 0;
    return n;
}

}  // namespace

TEST(Mixer, SoundInfoShapesWhatPlays) {
    const swf::SoundSamples sound = constant(1000, 100, 44100);
    struct Case {
        const char* name;
        swf::SoundInfo info;
        size_t frames;
    } cases[] = {
        {"whole", {}, 100},
        {"three loops", {false, false, {}, {}, 3, {}}, 300},
        {"loop count 0 plays once", {false, false, {}, {}, 0, {}}, 100},
        {"in point", {false, false, 30u, {}, 1, {}}, 70},
        {"out point is the last sample", {false, false, {}, 49u, 1, {}}, 50},
        {"in and out, twice", {false, false, 10u, 19u, 2, {}}, 20},
        {"out before in plays nothing", {false, false, 50u, 10u, 1, {}}, 0},
    };
    for (const Case& c : cases) {
        swf::SoundMixer mixer;
        mixer.startEvent(&sound, c.info, nullptr);
        EXPECT_EQ(audible(mixed(mixer, 1000)), c.frames) << c.name;
        EXPECT_EQ(audible(mixed(mixer, 100)), 0u) << c.name << ": the voice is gone";
    }
}

TEST(Mixer, ResamplesToTheOutputRate) {
    struct Case {
        uint32_t rate;
        size_t outputFrames;
    } cases[] = {{5512, 800}, {11025, 400}, {22050, 200}, {44100, 100}};
    for (const Case& c : cases) {
        const swf::SoundSamples sound = constant(-700, 100, c.rate, true);
        swf::SoundMixer mixer;
        mixer.startEvent(&sound, {}, nullptr);
        std::vector<int16_t> out = mixed(mixer, 2000);
        EXPECT_NEAR(double(audible(out)), double(c.outputFrames), 1) << c.rate;
        EXPECT_EQ(out[2], -700);
        EXPECT_EQ(out[3], -700);
    }
    // A ramp at 11025 Hz is interpolated between its samples.
    swf::SoundSamples ramp;
    ramp.rate = 11025;
    ramp.pcm = {0, 400, 800};
    swf::SoundMixer mixer;
    mixer.startEvent(&ramp, {}, nullptr);
    std::vector<int16_t> out = mixed(mixer, 6);
    EXPECT_EQ((std::vector<int16_t>{out[0], out[2], out[4], out[6], out[8], out[10]}),
              (std::vector<int16_t>{0, 100, 200, 300, 400, 500}));
}

TEST(Mixer, EnvelopeTransformsAndClipping) {
    const swf::SoundSamples sound = constant(10000, 1000, 44100);
    swf::SoundMixer mixer;
    swf::SoundInfo fade;
    fade.envelope = {{100, 0, 32768}, {300, 32768, 0}};  // left fades in, right out
    mixer.startEvent(&sound, fade, nullptr);
    std::vector<int16_t> out = mixed(mixer, 400);
    EXPECT_EQ(out[2 * 50], 0) << "before the first point: its level";
    EXPECT_EQ(out[2 * 50 + 1], 10000);
    EXPECT_EQ(out[2 * 200], 5000);
    EXPECT_EQ(out[2 * 200 + 1], 5000);
    EXPECT_EQ(out[2 * 350], 10000) << "after the last point: its level";
    EXPECT_EQ(out[2 * 350 + 1], 0);

    // The movie's transform applies on top of a clip's.
    swf::SoundMixer panned;
    int clip = 0;
    swf::SoundTransform right;
    right.ll = 0;
    right.rl = 0.5;  // left input into the right output at half
    panned.setTransform(&clip, right);
    swf::SoundTransform half;
    half.volume = 0.5;
    panned.setTransform(nullptr, half);
    panned.startEvent(&sound, {}, &clip);
    out = mixed(panned, 10);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 7500);  // (right + left / 2) / 2

    swf::SoundMixer loud;
    const swf::SoundSamples high = constant(30000, 10, 44100), low = constant(-30000, 10, 44100, true);
    loud.startEvent(&high, {}, nullptr);
    loud.startEvent(&high, {}, nullptr);
    loud.startEvent(&low, {}, nullptr);
    loud.startEvent(&low, {}, nullptr);
    loud.startEvent(&low, {}, nullptr);
    out = mixed(loud, 1);
    EXPECT_EQ(out[0], -30000);
    swf::SoundMixer clipping;
    clipping.startEvent(&high, {}, nullptr);
    clipping.startEvent(&high, {}, nullptr);
    EXPECT_EQ(mixed(clipping, 1)[0], 32767);
}

TEST(Mixer, StopNoMultipleAndTheVoiceBound) {
    const swf::SoundSamples a = constant(100, 44100, 44100), b = constant(10, 44100, 44100);
    swf::SoundMixer mixer;
    swf::SoundInfo once;
    once.noMultiple = true;
    EXPECT_NE(mixer.startEvent(&a, once, nullptr), 0u);
    EXPECT_EQ(mixer.startEvent(&a, once, nullptr), 0u) << "already playing";
    EXPECT_NE(mixer.startEvent(&a, {}, nullptr), 0u) << "event mode overlaps";
    mixer.startEvent(&b, {}, nullptr);
    EXPECT_EQ(mixed(mixer, 1)[0], 210);
    swf::SoundInfo stop;
    stop.stop = true;
    EXPECT_EQ(mixer.startEvent(&a, stop, nullptr), 0u);
    EXPECT_FALSE(mixer.playing(&a));
    EXPECT_EQ(mixed(mixer, 1)[0], 10);

    // Nobody mixes (a muted saver): voices do not pile up.
    swf::SoundMixer unheard;
    for (int i = 0; i < 1000; ++i) unheard.startEvent(&b, {}, nullptr);
    EXPECT_EQ(mixed(unheard, 1)[0], static_cast<int16_t>(10 * swf::kMaxSoundVoices));
}

namespace {

constexpr int16_t kLevel = 8000;

// 16-bit mono PCM of one value, little-endian.
Bytes pcm16(int16_t value, size_t samples) {
    Bytes b;
    for (size_t i = 0; i < samples; ++i) {
        b.push_back(static_cast<uint8_t>(value));
        b.push_back(static_cast<uint8_t>(static_cast<uint16_t>(value) >> 8));
    }
    return b;
}

// First and last output frame (44.1 kHz) whose left sample is not silent; -1 when none.
std::pair<long, long> audibleSpan(const std::vector<int16_t>& out) {
    long first = -1, last = -1;
    for (size_t i = 0; i < out.size() / 2; ++i)
        if (out[2 * i] != 0) {
            if (first < 0) first = long(i);
            last = long(i);
        }
    return {first, last};
}

}  // namespace

// 10 fps: a 2-second sound starts at frame 3 (0.2 s) and a StartSound with SyncStop ends it
// at frame 6 (0.5 s); frame 2 is passed over by a goto and its sound never starts.
TEST(EventSounds, StartAndStopAtTheirFramesWithinOneBuffer) {
    auto movie = movieOf([](Movie& w) {
        w.defineSound(1, soundFormat(swf::kCodecPcmLittle, swf::kRate44k, true, false), 88200, pcm16(kLevel, 88200));
        w.defineSound(2, soundFormat(swf::kCodecPcmLittle, swf::kRate44k, true, false), 100, pcm16(-kLevel, 100));
        w.doAction(Actions().gotoFrame(2).play());
        w.showFrame();
        w.startSound(2);  // frame 2: skipped
        w.showFrame();
        w.showFrame();
        w.startSound(1);  // frame 4
        w.showFrame();
        w.showFrame();
        w.showFrame();
        SoundStyle stop;
        stop.stop = true;
        w.startSound(1, stop);  // frame 7
        w.showFrame();
        for (int i = 0; i < 5; ++i) w.showFrame();
        w.doAction(Actions().stop());
        w.showFrame();
    });
    ASSERT_TRUE(movie);
    std::vector<int16_t> out = swf::recordAudio(movie, 1.0);
    auto [first, last] = audibleSpan(out);
    // Frame 3 (the goto's destination) is shown at once, so frame 4 comes at 0.1 s.
    EXPECT_GE(first, 4410);
    EXPECT_LE(first, 4410 + long(swf::kAudioRunBufferFrames));
    EXPECT_GE(last, 4410 * 4 - 1);
    EXPECT_LE(last, 4410 * 4 + long(swf::kAudioRunBufferFrames));
    for (size_t i = 0; i < out.size(); i += 2) ASSERT_GE(out[i], 0) << "frame 2's sound played";
}

namespace {

constexpr int kStreamFps = 12;
constexpr int kStreamRate = 11025;
constexpr int kStreamFrames = 800;

// Value of the stream's samples during frame f (1-based): distinct for 100 frames.
int16_t frameLevel(uint32_t f) { return static_cast<int16_t>(200 * (f % 100) + 100); }

// A main timeline with a stream sound whose frames sound their own number, 11025 samples
// per second spread over 12 fps (918 or 919 per block, as encoders spread them).
std::shared_ptr<const swf::Movie> numberedStream() {
    Movie w(10, Rect{0, 2000, 0, 2000}, kStreamFps);
    w.soundStreamHead2(soundFormat(swf::kCodecPcmLittle, swf::kRate11k, true, false), kStreamRate / kStreamFps);
    size_t written = 0;
    for (uint32_t f = 1; f <= kStreamFrames; ++f) {
        size_t upTo = size_t(f) * kStreamRate / kStreamFps;
        w.soundStreamBlock(pcm16(frameLevel(f), upTo - written));
        written = upTo;
        w.showFrame();
    }
    w.end();
    return load(w.finish());
}

}  // namespace

// The audio device's clock runs 3% slower than the timer, and frames are shown only every
// 250 ms: the timeline follows the sound, not the timer. Over a minute the frame shown stays
// within one frame of the sound heard.
TEST(StreamSound, TheTimelineFollowsTheSoundOverAMinute) {
    auto movie = numberedStream();
    ASSERT_TRUE(movie);
    swf::Player player(movie);
    std::vector<int16_t> buffer(1024 * 2);
    double timerMs = 0, nextShowMs = 0;
    int worst = 0;
    player.advanceTo(0);
    size_t heard = 0;
    while (heard < size_t(60 * swf::kAudioRate)) {
        player.mixAudio(buffer.data(), 1024);
        heard += 1024;
        timerMs += 1024 * 1000.0 / swf::kAudioRate * 1.03;
        if (timerMs < nextShowMs) continue;
        nextShowMs += 250;
        player.advanceTo(timerMs);
        // The frame the last mixed sample belongs to, from its value.
        int16_t level = buffer[buffer.size() - 2];
        uint32_t frame = player.currentFrame();
        int diff = int(frame % 100) - int((level - 100) / 200);
        diff = (diff + 150) % 100 - 50;
        worst = std::max(worst, std::abs(diff));
        ASSERT_LE(std::abs(diff), 1) << "at " << heard / double(swf::kAudioRate) << " s, frame " << frame;
    }
    EXPECT_NEAR(double(player.currentFrame()), 60.0 * kStreamFps + 1, 1);
    std::printf(
        "stream sound: after 60 s of sound the timeline is at frame %u (%g expected), the timer "
        "at %.1f s; largest distance between frame and sound: %d frame(s)\n",
        player.currentFrame(), 60.0 * kStreamFps + 1, timerMs / 1000, worst);
}

TEST(StreamSound, WithoutListenerTheTimerPacesAndAStopSilencesTheStream) {
    auto movie = numberedStream();
    ASSERT_TRUE(movie);
    swf::Player player(movie);
    for (double ms = 0; ms <= 10050; ms += 50) player.advanceTo(ms);
    EXPECT_EQ(player.currentFrame(), 10u * kStreamFps + 1) << "a muted saver plays by its timer";
    // Someone starts mixing: the stream plays from frame 121.
    std::vector<int16_t> buffer(64 * 2);
    player.mixAudio(buffer.data(), 64);
    EXPECT_EQ(buffer[0], frameLevel(10 * kStreamFps + 1));

    auto stopping = movieOf([](Movie& w) {
        w.soundStreamHead2(soundFormat(swf::kCodecPcmLittle, swf::kRate44k, true, false), 4410);
        w.soundStreamBlock(pcm16(kLevel, 4410));
        w.showFrame();
        w.soundStreamBlock(pcm16(kLevel, 4410));
        w.doAction(Actions().stop());
        w.showFrame();
        w.soundStreamBlock(pcm16(kLevel, 4410));
        w.showFrame();
    });
    ASSERT_TRUE(stopping);
    auto [first, last] = audibleSpan(swf::recordAudio(stopping, 0.5));
    EXPECT_EQ(first, 0);
    EXPECT_LE(last, 4410 + long(swf::kAudioRunBufferFrames)) << "stop() on frame 2 silences the stream";
}

namespace {

constexpr uint8_t kNewObject = 0x40, kSetVariable = 0x1D, kGetVariable = 0x1C, kCallMethod = 0x52, kGetMember = 0x4E,
                  kPop = 0x17, kTrace = 0x26, kStopSounds = 0x09;

Actions& callOnS(Actions& a, const char* method, std::initializer_list<PushValue> args) {
    for (auto it = std::rbegin(args); it != std::rend(args); ++it) a.push({*it});
    return a.push({int(args.size()), "s"}).record(kGetVariable).push({method}).record(kCallMethod);
}

}  // namespace

// s = new Sound(); s.attachSound("Beep"); s.setVolume(50); s.start(0, 2): the exported sound
// plays twice at half volume; stopAllSounds on frame 3 ends it.
TEST(SoundObject, AttachedSoundPlaysWithItsVolumeUntilStopAllSounds) {
    auto movie = movieOf([](Movie& w) {
        w.defineSound(7, soundFormat(swf::kCodecPcmLittle, swf::kRate22k, true, false), 2205, pcm16(kLevel, 2205));
        w.exportAssets({{7, "beep"}});
        Actions a;
        a.push({"s", 0, "Sound"}).record(kNewObject).record(kSetVariable);
        callOnS(a, "attachSound", {"Beep"}).record(kPop);
        callOnS(a, "setVolume", {50}).record(kPop);
        callOnS(a, "start", {0, 2}).record(kPop);
        callOnS(a, "getVolume", {}).record(kTrace);
        a.push({"s"}).record(kGetVariable).push({"duration"}).record(kGetMember).record(kTrace);
        w.doAction(a);
        w.showFrame();
        w.showFrame();
        w.doAction(Actions().record(kStopSounds));
        w.showFrame();
        w.doAction(Actions().stop());
        w.showFrame();
    });
    ASSERT_TRUE(movie);
    std::vector<std::string> lines;
    swf::Player player(movie, [&](const std::string& l) { lines.push_back(l); });
    EXPECT_EQ(lines, (std::vector<std::string>{"50", "100"}));
    std::vector<int16_t> out(44100 * 2);
    player.advanceTo(0);
    for (size_t done = 0; done < 44100; done += 441) {
        player.mixAudio(out.data() + 2 * done, 441);
        player.advanceTo((done + 441) / 44.1);
    }
    EXPECT_EQ(out[0], kLevel / 2);
    EXPECT_EQ(out[2 * 8000 + 1], kLevel / 2) << "the second loop";
    auto [first, last] = audibleSpan(out);
    EXPECT_EQ(first, 0);
    EXPECT_GE(last, 8819 - 441);
    EXPECT_LE(last, 8819 + 441) << "stopAllSounds at 0.2 s";
}

TEST(SoundTags, UnplayedFormatsAreNotedAndHostileCountsAreBounded) {
    struct Case {
        swf::SoundCodec codec;
        const char* note;
    } cases[] = {{swf::kCodecNelly, "Nellymoser sound: plays as silence"},
                 {swf::kCodecSpeex, "Speex sound: plays as silence"}};
    for (const Case& c : cases) {
        auto movie = movieOf([&](Movie& w) {
            w.defineSound(1, soundFormat(c.codec, swf::kRate22k, true, false), 256, Bytes(64, 0x11));
            w.startSound(1);
            w.showFrame();
        });
        ASSERT_TRUE(movie);
        EXPECT_EQ(movie->unsupported(), std::vector<std::string>{c.note});
        EXPECT_EQ(audibleSpan(swf::recordAudio(movie, 0.1)).first, -1);
    }
    // Four billion samples declared, four bytes of data: two samples play.
    auto movie = movieOf([](Movie& w) {
        w.defineSound(1, soundFormat(swf::kCodecPcmLittle, swf::kRate44k, true, false), 0xFFFFFFFF, pcm16(kLevel, 2));
        w.startSound(1);
        w.showFrame();
    });
    ASSERT_TRUE(movie);
    EXPECT_EQ(audibleSpan(swf::recordAudio(movie, 0.1)), std::make_pair(0L, 1L));
}

TEST(AudioRun, WavHeaderDescribes44kStereo16Bit) {
    std::vector<uint8_t> wav = swf::encodeWav({1, -2, 3, -4});
    ASSERT_EQ(wav.size(), 44u + 8);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
    auto u32 = [&](size_t at) { return wav[at] | wav[at + 1] << 8 | wav[at + 2] << 16 | uint32_t(wav[at + 3]) << 24; };
    EXPECT_EQ(u32(4), 44u);
    EXPECT_EQ(u32(24), 44100u);
    EXPECT_EQ(wav[22], 2);   // channels
    EXPECT_EQ(wav[34], 16);  // bits
    EXPECT_EQ(u32(40), 8u);
    EXPECT_EQ(wav[46], 0xFE);
    EXPECT_EQ(wav[47], 0xFF);
}

// A voice that plays to its end is reported once, whether it was mixed or moved on
// silently; stopped ones are not.
TEST(Mixer, ReportsTheVoicesThatPlayToTheirEnd) {
    const swf::SoundSamples sound = constant(1000, 100, 44100);
    int owner = 0;
    for (bool silent : {false, true}) {
        SCOPED_TRACE(silent ? "skipped" : "mixed");
        swf::SoundMixer mixer;
        auto pass = [&](size_t frames) {
            if (silent) mixer.skip(frames);
            else mixed(mixer, frames);
        };
        swf::SoundInfo thrice;
        thrice.loops = 3;
        const swf::SoundMixer::VoiceId once = mixer.startEvent(&sound, {}, nullptr);
        const swf::SoundMixer::VoiceId looped = mixer.startEvent(&sound, thrice, nullptr);
        mixer.startEvent(&sound, {}, &owner);
        mixer.stopEvents(nullptr, &owner);
        pass(150);
        EXPECT_EQ(mixer.takeEnded(), std::vector<swf::SoundMixer::VoiceId>{once});
        EXPECT_EQ(mixer.voicePosition(looped), std::optional<uint32_t>(50)) << "in its second loop";
        pass(149);
        EXPECT_TRUE(mixer.takeEnded().empty());
        pass(1);
        EXPECT_EQ(mixer.takeEnded(), std::vector<swf::SoundMixer::VoiceId>{looped});
        pass(1000);
        EXPECT_TRUE(mixer.takeEnded().empty()) << "each end is reported once";
        EXPECT_EQ(mixer.framesMixed(), silent ? 0u : 1300u);
    }
}

namespace {

// A 0.1 s sound exported as "beep" in a 10 fps movie whose frames count themselves in f
// (from 1); `script` runs in frame 1, and the movie plays 8 frames.
std::shared_ptr<const swf::Movie> beepMovie(const std::string& script) {
    return movieOf([&](Movie& w) {
        w.defineSound(7, soundFormat(swf::kCodecPcmLittle, swf::kRate22k, true, false), 2205, pcm16(kLevel, 2205));
        w.exportAssets({{7, "beep"}});
        w.doAction(
            swfwriter::compileScript("var f = 1; _root.onEnterFrame = function() { f = f + 1; };"
                                     "var s = new Sound(); s.attachSound('beep');" +
                                     script));
        for (int i = 0; i < 8; ++i) w.showFrame();
        w.end();
    });
}

}  // namespace

TEST(SoundObject, OnSoundCompleteWhenTheSoundHasPlayed) {
    const char* const handler = "s.onSoundComplete = function() { trace(f + ' ' + this.position); };";
    const struct {
        const char* script;
        std::vector<std::string> lines;
    } cases[] = {
        {"s.start();", {"2 100"}},                 // with the timers of the first frame after its end
        {"s.start(0, 3);", {"4 100"}},             // after its last loop
        {"s.start(0.05);", {"2 100"}},             // from an offset
        {"s.start(); s.stop();", {}},              // a stopped sound does not complete
        {"s.start(); new Sound().stop();", {}},    // every sound stopped
        {"new Sound().start();", {}},              // nothing attached, nothing played
        {"s.start(0, 3); s.start();", {"2 100"}},  // the last start counts
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        auto movie = beepMovie(std::string(handler) + c.script);
        ASSERT_TRUE(movie);
        EXPECT_EQ(swf::traceMovie(movie, 8).lines, c.lines);
    }
}

TEST(SoundObject, OnSoundCompleteFollowsTheMixerWhileSomeoneListens) {
    auto movie = beepMovie("s.onSoundComplete = function() { trace('done at ' + f); }; s.start(0, 4);");
    ASSERT_TRUE(movie);
    std::vector<std::string> lines;
    swf::Player player(movie, [&](const std::string& l) { lines.push_back(l); });
    std::vector<int16_t> out(441 * 2);
    // The mixer runs ahead of the frames: the 0.4 s of sound are heard by frame 2.
    for (int i = 0; i < 41; ++i) player.mixAudio(out.data(), 441);
    player.advance();
    EXPECT_EQ(lines, std::vector<std::string>{"done at 2"});
}
