// saverpack audio: for each coded format a fixture movie (10 fps) starts a sound at frame 3;
// the WAV file holds silence until 0.2 s (within one mixing buffer) and then the sound's
// known samples. A format the player does not decode gets its one-line note and silence.
#include "driver.h"
#include "saverpackrun.h"
#include "swfplayer/audiorun.h"
#include "swfplayer/sound/soundcodecs.h"
#include "swfwriter/moviewriter.h"

#include <gtest/gtest.h>

#include <algorithm>

using driver::TempDir;
using saverpackrun::inQuotes;
using saverpackrun::saverpack;
using namespace swfwriter;

namespace {

struct Wav {
    uint16_t channels = 0, bits = 0;
    uint32_t rate = 0;
    std::vector<int16_t> samples;
};

// Reads fixed offsets, so it relies on a 44-byte header with the samples starting right after it
// and running to the end of the file. A short file or one without RIFF gives an empty Wav, whose
// zero fields and missing samples then fail the caller's checks.
Wav readWav(const std::string& path) {
    const std::vector<uint8_t> b = driver::readFile(path);
    Wav w;
    if (b.size() < 44 || std::string(b.begin(), b.begin() + 4) != "RIFF") return w;
    auto u16 = [&](size_t at) { return uint16_t(b[at] | b[at + 1] << 8); };
    w.channels = u16(22);
    w.rate = u16(24) | uint32_t(u16(26)) << 16;
    w.bits = u16(34);
    for (size_t at = 44; at + 1 < b.size(); at += 2) w.samples.push_back(int16_t(u16(at)));
    return w;
}

// Two frames at 10 fps pass before the sound starts, which is 0.2 s. The stop comes in frame 24,
// about 2.3 s in, so within the one second the tests record the movie cannot loop and start the
// sound again.
Bytes movieStartingAtFrame3(uint8_t format, uint32_t sampleCount, const Bytes& data) {
    Movie w(8, Rect{0, 2000, 0, 2000}, 10.0);
    w.defineSound(1, format, sampleCount, data);
    w.showFrame();
    w.showFrame();
    w.startSound(1);
    w.showFrame();
    for (int i = 0; i < 20; ++i) w.showFrame();
    w.doAction(Actions().stop());
    w.showFrame();
    return w.finish(Compression::kZlib);
}

// The leading 2 selects 4-bit codes; then come the first sample, 1000, and step index 10 (step
// 19). Code 0011 adds 7 * 19 / 8 = 16, giving 1016, and lowers the index to 9 (step 17). Code 1100
// is negative with magnitude 4 and takes away 9 * 17 / 8 = 19, giving 997.
Bytes adpcm4() {
    BitWriter w;
    w.ub(2, 2);
    w.sb(1000, 16);
    w.ub(10, 6);
    w.ub(0b0011, 4);
    w.ub(0b1100, 4);
    return w.data();
}

Bytes mp3Event(const Mp3Frames& mp3) {
    Bytes data{0, 0};  // SeekSamples
    for (const Bytes& f : mp3.frames) data.insert(data.end(), f.begin(), f.end());
    return data;
}

}  // namespace

TEST(AudioTest, EachFormatStartsAtItsFrameWithItsSamples) {
    const Mp3Frames mp3 = splitMp3(driver::readFile(TEST_DATA_DIR "\\tone-stereo-44k.mp3"));
    // 40 frames of 1152 samples make the 46080 given as the MP3 case's sample count.
    ASSERT_EQ(mp3.frames.size(), 40u);
    // The decoder's own output of the same frames is what the WAV must hold.
    std::vector<int16_t> mp3Samples;
    {
        const Bytes data = mp3Event(mp3);
        swf::Mp3Decoder decoder(true);
        // The decoder takes bare MP3 frames, so the two bytes that mp3Event puts in front are
        // skipped.
        decoder.feed(data.data() + 2, data.size() - 2, mp3Samples, 1u << 20);
    }
    // The samples are interleaved, so the 1000 stereo pairs copied below need 2000 values.
    ASSERT_GT(mp3Samples.size(), 2000u);

    // Expected values are 16-bit whatever the source: the 8-bit byte 0x90 becomes (144 - 128) *
    // 256 = 4096. Mono sounds must come out the same on both sides.
    struct Case {
        const char* name;
        uint8_t format;
        uint32_t count;
        Bytes data;
        std::vector<int16_t> left, right;  // the first output frames
    } cases[] = {
        {"16-bit PCM",
         soundFormat(swf::kCodecPcmLittle, swf::kRate44k, true, true),
         3,
         {0xE8, 0x03, 0x18, 0xFC, 0xD0, 0x07, 0x30, 0xF8, 0xB8, 0x0B, 0x48, 0xF4},
         {1000, 2000, 3000},
         {-1000, -2000, -3000}},
        {"8-bit PCM",
         soundFormat(swf::kCodecPcmNative, swf::kRate44k, false, false),
         3,
         {0x90, 0x70, 0xFF},
         {4096, -4096, 32512},
         {4096, -4096, 32512}},
        {"ADPCM",
         soundFormat(swf::kCodecAdpcm, swf::kRate44k, true, false),
         3,
         adpcm4(),
         {1000, 1016, 997},
         {1000, 1016, 997}},
        {"MP3", soundFormat(swf::kCodecMp3, swf::kRate44k, true, true), 46080, mp3Event(mp3), {}, {}},
    };
    // Index 3 is the MP3 row, so a row added before it must move this index too.
    for (size_t i = 0; i < 1000; ++i) {
        cases[3].left.push_back(mp3Samples[2 * i]);
        cases[3].right.push_back(mp3Samples[2 * i + 1]);
    }
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        driver::writeFile(dir.file("movie.swf"), movieStartingAtFrame3(c.format, c.count, c.data));
        const std::string out = dir.file("sound.wav");
        // Every case writes to the same path, so from the second on the previous WAV is already
        // there.
        const auto r = saverpack(L"audio " + inQuotes(driver::widen(dir.file("movie.swf"))) + L" --seconds 1 --out " +
                                 inQuotes(driver::widen(out)) + L" --force");
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_TRUE(saverpackrun::onlyWrote(r, out)) << r.output;
        Wav wav = readWav(out);
        EXPECT_EQ(wav.channels, 2);
        EXPECT_EQ(wav.bits, 16);
        EXPECT_EQ(wav.rate, 44100u);
        // One second of stereo; the loops below index the samples without further size checks.
        ASSERT_EQ(wav.samples.size(), 2u * 44100);
        size_t start = 0;
        while (start < 44100 && wav.samples[2 * start] == 0 && wav.samples[2 * start + 1] == 0) ++start;
        // The MP3 decoder's first samples are silent.
        size_t lead = 0;
        while (lead < c.left.size() && c.left[lead] == 0 && c.right[lead] == 0) ++lead;
        // Silent samples at the head of the sound cannot be told from the silence before it, so
        // the first non-zero output frame matches expected sample number lead. Stepping back by
        // lead finds the true start; without this check the unsigned subtraction could wrap.
        ASSERT_GE(start, lead);
        start -= lead;
        // 0.2 s * 44100 = 8820 frames; the start may come up to one mixing buffer later, but not
        // earlier.
        EXPECT_GE(start, 8820u) << "frame 3 begins at 0.2 s";
        EXPECT_LE(start, 8820u + swf::kAudioRunBufferFrames);
        ASSERT_LT(start + c.left.size(), 44100u);
        for (size_t k = 0; k < c.left.size(); ++k) {
            ASSERT_EQ(wav.samples[2 * (start + k)], c.left[k]) << "left, sample " << k;
            ASSERT_EQ(wav.samples[2 * (start + k) + 1], c.right[k]) << "right, sample " << k;
        }
    }
}

// The unplayed sound still gives exit code 0 and a WAV of full length. The output is compared only
// as a prefix, because the path written follows it.
TEST(AudioTest, UnplayedFormatIsNotedAndBadOptionsRefused) {
    TempDir dir;
    driver::writeFile(
        dir.file("movie.swf"),
        movieStartingAtFrame3(soundFormat(swf::kCodecNelly, swf::kRate22k, true, false), 256, Bytes(64, 0x5A)));
    const std::string out = dir.file("sound.wav");
    const std::wstring movie = inQuotes(driver::widen(dir.file("movie.swf")));
    auto r = saverpack(L"audio " + movie + L" --seconds 1 --out " + inQuotes(driver::widen(out)));
    EXPECT_EQ(r.exitCode, 0) << r.output;
    // Standard error is a text stream on Windows; the line of what was written comes last.
    EXPECT_EQ(r.output.rfind("saverpack: not played: Nellymoser sound: plays as silence\r\nsaverpack: wrote ", 0), 0u)
        << r.output;
    Wav wav = readWav(out);
    ASSERT_EQ(wav.samples.size(), 2u * 44100);
    // As many zeros as samples means that nothing at all sounds.
    EXPECT_EQ(std::count(wav.samples.begin(), wav.samples.end(), 0), 2 * 44100);

    struct Case {
        const wchar_t* args;
        const char* error;
    } cases[] = {
        {L" --seconds 0 --out x.wav", "saverpack: --seconds must be a whole number from 1 to 600, not \"0\"\r\n"},
        {L" --out x.wav", "saverpack: --seconds is required (see saverpack audio --help)\r\n"},
    };
    for (const Case& c : cases) {
        r = saverpack(L"audio " + movie + c.args);
        EXPECT_EQ(r.exitCode, 1);
        // Equality, not a search, so the one error line must be the entire output.
        EXPECT_EQ(r.output, c.error);
    }
}
