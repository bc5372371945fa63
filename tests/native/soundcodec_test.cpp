// The sound decoders against known sample values: uncompressed PCM, ADPCM of each code size
// (worked by hand from the step and index tables), and MP3 against Debian's mpg123 program
// decoding the same file.
#include "swfplayer/sound/soundcodecs.h"
#include "swfwriter/bitwriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>

namespace {

using swfwriter::BitWriter;
using swfwriter::Bytes;

std::vector<int16_t> adpcm(const Bytes& data, bool stereo, size_t maxValues = 1u << 20) {
    std::vector<int16_t> out;
    swf::decodeAdpcm(swf::BitReader(data.data(), data.size()), stereo, out, maxValues);
    return out;
}

}  // namespace

TEST(PcmCodec, EightBitIsUnsignedAndSixteenBitLittleEndian) {
    struct Case {
        Bytes data;
        bool sixteen;
        std::vector<int16_t> expected;
    } cases[] = {
        {{0x80, 0xFF, 0x00, 0x81}, false, {0, 32512, -32768, 256}},
        {{0x34, 0x12, 0xFF, 0xFF, 0x00, 0x80, 0x07}, true, {0x1234, -1, -32768}},  // odd byte dropped
    };
    for (const Case& c : cases) {
        std::vector<int16_t> out;
        swf::decodePcm(c.data.data(), c.data.size(), c.sixteen, out, 100);
        EXPECT_EQ(out, c.expected);
        out.clear();
        swf::decodePcm(c.data.data(), c.data.size(), c.sixteen, out, 2);
        EXPECT_EQ(out, std::vector<int16_t>(c.expected.begin(), c.expected.begin() + 2)) << "budget";
    }
}

// One mono packet from sample 1000 at index 10 (step 19), then two codes; the expected
// values follow d = (2m + 1) * step / 2^(bits-1) and the index tables.
TEST(AdpcmCodec, EachCodeSizeDecodesToKnownValues) {
    struct Case {
        unsigned bits;
        uint32_t code1, code2;
        int16_t sample1, sample2;
    } cases[] = {
        {2, 0b01, 0b10, 1028, 1017},       // +28 (index 12, step 23), then -11
        {3, 0b011, 0b100, 1033, 1026},     // +33 (index 14, step 28), then -7
        {4, 0b0011, 0b1100, 1016, 997},    // +16 (index 9, step 17), then -19
        {5, 0b01111, 0b11000, 1036, 943},  // +36 (index 26, step 88), then -93
    };
    for (const Case& c : cases) {
        BitWriter w;
        w.ub(c.bits - 2, 2);
        w.sb(1000, 16);
        w.ub(10, 6);
        w.ub(c.code1, c.bits);
        w.ub(c.code2, c.bits);
        std::vector<int16_t> out = adpcm(w.data(), false);
        // Trailing padding bits may hold a few more (zero) codes; the first three are fixed.
        ASSERT_GE(out.size(), 3u) << c.bits;
        EXPECT_EQ(std::vector<int16_t>(out.begin(), out.begin() + 3),
                  (std::vector<int16_t>{1000, c.sample1, c.sample2}))
            << c.bits << " bits";
    }
}

TEST(AdpcmCodec, StereoInterleavesAndPredictorClamps) {
    BitWriter w;
    w.ub(2, 2);  // 4 bits
    w.sb(32760, 16);
    w.ub(88, 6);  // step 32767
    w.sb(-100, 16);
    w.ub(0, 6);       // step 7
    w.ub(0b0111, 4);  // left +61438, clamped
    w.ub(0b1111, 4);  // right -13
    std::vector<int16_t> out = adpcm(w.data(), true);
    ASSERT_GE(out.size(), 4u);
    EXPECT_EQ(std::vector<int16_t>(out.begin(), out.begin() + 4), (std::vector<int16_t>{32760, -100, 32767, -113}));
    EXPECT_EQ(out.size() % 2, 0u) << "whole pairs only";
}

TEST(AdpcmCodec, EveryPacketRestartsFromItsHeaderAndTheBudgetHolds) {
    BitWriter w;
    w.ub(0, 2);  // 2 bits
    w.sb(0, 16);
    w.ub(0, 6);
    for (int i = 0; i < 4095; ++i) w.ub(0b01, 2);  // climbs
    w.sb(-5000, 16);
    w.ub(0, 6);
    w.ub(0b00, 2);  // +3 (step 7)
    Bytes data = w.data();
    std::vector<int16_t> out = adpcm(data, false);
    ASSERT_GE(out.size(), 4098u);
    EXPECT_GT(out[4095], 10000) << "the first packet climbed";
    EXPECT_EQ(out[4096], -5000);
    EXPECT_EQ(out[4097], -4997);
    EXPECT_EQ(adpcm(data, false, 10).size(), 10u);
    EXPECT_TRUE(adpcm(Bytes{0x80, 0x01}, false).empty()) << "a header cut short gives nothing";
}

namespace {

Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Debian's mpg123 program's decode of a file: 16-bit samples, nothing trimmed.
std::vector<int16_t> referenceDecode(const std::string& path) {
    std::vector<int16_t> out;
    std::string command = "mpg123 -q -s --no-gapless '" + path + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return out;
    int16_t buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 2, 4096, pipe.get())) > 0) out.insert(out.end(), buffer, buffer + n);
    return out;
}

}  // namespace

TEST(Mp3Codec, MatchesTheReferenceDecoderOnMpeg1StereoAndMpeg2Mono) {
    struct Case {
        const char* file;
        bool stereo;
        uint32_t rate;
    } cases[] = {{"tone-stereo-44k.mp3", true, 44100}, {"tone-mono-22k.mp3", false, 22050}};
    for (const Case& c : cases) {
        const std::string path = std::string(TEST_DATA_DIR) + "/" + c.file;
        Bytes mp3 = readFile(path);
        ASSERT_FALSE(mp3.empty()) << path;
        std::vector<int16_t> reference = referenceDecode(path);
        ASSERT_FALSE(reference.empty()) << "mpg123 (Debian package mpg123) must be installed";
        // Fed in uneven pieces, as stream blocks arrive.
        swf::Mp3Decoder decoder(c.stereo);
        std::vector<int16_t> ours;
        for (size_t at = 0; at < mp3.size(); at += 777)
            EXPECT_TRUE(decoder.feed(mp3.data() + at, std::min<size_t>(777, mp3.size() - at), ours, 1u << 20));
        EXPECT_EQ(decoder.rate(), c.rate);
        ASSERT_EQ(ours.size(), reference.size()) << c.file;
        int worst = 0;
        for (size_t i = 0; i < ours.size(); ++i) worst = std::max(worst, std::abs(ours[i] - reference[i]));
        // The reference program uses its SIMD synthesis; ours is the generic one.
        EXPECT_LE(worst, 1) << c.file;
        std::printf("%s: %zu samples, largest difference from mpg123: %d\n", c.file, ours.size(), worst);
    }
}

TEST(Mp3Codec, JunkIsSkippedAndTheBudgetHolds) {
    Bytes mp3 = readFile(std::string(TEST_DATA_DIR) + "/tone-mono-22k.mp3");
    Bytes junk(300, 0x55);
    junk.insert(junk.end(), mp3.begin(), mp3.end());
    swf::Mp3Decoder decoder(false);
    std::vector<int16_t> out;
    decoder.feed(junk.data(), junk.size(), out, 1000);
    EXPECT_EQ(out.size(), 1000u);
    swf::Mp3Decoder noise(true);
    Bytes random(5000);
    for (size_t i = 0; i < random.size(); ++i) random[i] = static_cast<uint8_t>(i * 7919 >> 3);
    out.clear();
    noise.feed(random.data(), random.size(), out, 1u << 20);
    EXPECT_TRUE(out.empty());
}
