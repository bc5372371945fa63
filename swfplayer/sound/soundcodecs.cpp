/*
 * Turns the bytes of a movie's sounds into 16-bit samples appended to a vector the caller owns.
 * PCM and ADPCM are decoded in one stateless call, while MP3 goes through an object that keeps its
 * libmpg123 handle between calls, so a stream's blocks must be fed in order. The limits count
 * values added by the call, not the vector's total size, and stereo samples are interleaved left
 * first.
 */
#include "swfplayer/sound/soundcodecs.h"

#include <mpg123.h>

#include <algorithm>

namespace swf {

// The byte is packed from the top as four bits of codec, two of rate index, one of sample size and
// one of channels. For example 0x2E gives codec 2, rate index 3, 16-bit, mono.
SoundFormat soundFormat(uint8_t byte) {
    SoundFormat f;
    f.codec = byte >> 4;
    f.rate = kSoundRateHz[(byte >> 2) & 3];
    f.sixteenBit = byte & 2;
    f.stereo = byte & 1;
    return f;
}

void decodePcm(const uint8_t* data, size_t size, bool sixteenBit, std::vector<int16_t>& out, size_t maxValues) {
    // Halving the size drops an odd trailing byte, so the 16-bit branch below does not read past
    // the data.
    size_t count = std::min(sixteenBit ? size / 2 : size, maxValues);
    // A stream's blocks are appended one after another: growth by at least half keeps their
    // decoding linear, where room for exactly this block would copy the whole stream each time.
    const size_t needed = out.size() + count;
    if (needed > out.capacity()) out.reserve(std::max(needed, out.capacity() + out.capacity() / 2));
    for (size_t i = 0; i < count; ++i) {
        // Building the value from two bytes works at any alignment and byte order. In the 8-bit
        // case 0 becomes -32768, 128 becomes 0 and 255 becomes 32512.
        if (sixteenBit) out.push_back(static_cast<int16_t>(data[2 * i] | data[2 * i + 1] << 8));
        else out.push_back(static_cast<int16_t>((data[i] - 128) * 256));
    }
}

namespace {

const int16_t kStepTable[89] = {
    7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,   28,
    31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,  118,
    130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,  494,
    544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878, 2066,
    2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845, 8630,
    9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

// Step index changes by code magnitude, one table per code size: small magnitudes shrink the step,
// large ones grow it. A table has 2^(bits-1) entries because the sign bit is masked off before the
// lookup.
const int8_t kIndex2[2] = {-1, 2};
const int8_t kIndex3[4] = {-1, -1, 2, 4};
const int8_t kIndex4[8] = {-1, -1, -1, -1, 2, 4, 6, 8};
const int8_t kIndex5[16] = {-1, -1, -1, -1, -1, -1, -1, -1, 1, 2, 4, 6, 8, 10, 13, 16};
const int8_t* const kIndexTables[4] = {kIndex2, kIndex3, kIndex4, kIndex5};

struct AdpcmChannel {
    int32_t predictor = 0;
    int index = 0;

    // The exact difference (m + 1/2) * step / 2^(bits-2), not the shift-and-add
    // approximation, which is off by up to bits-1 and audibly rougher.
    int16_t decode(uint32_t code, unsigned bits) {
        uint32_t signBit = 1u << (bits - 1);
        uint32_t magnitude = code & (signBit - 1);
        int32_t step = kStepTable[index];
        // With 4 bits, step 7 and magnitude 3 this is (7 * 7) >> 3 = 6, for an exact 6.125. The
        // largest product, 31 * 32767, fits easily in 32 bits.
        int32_t diff = static_cast<int32_t>(((2 * magnitude + 1) * static_cast<uint32_t>(step)) >> (bits - 1));
        predictor += (code & signBit) ? -diff : diff;
        predictor = std::clamp<int32_t>(predictor, -32768, 32767);
        // Updated after the difference is taken: a code is scaled by the step its predecessors
        // left, and its own magnitude affects the next one.
        index = std::clamp(index + kIndexTables[bits - 2][magnitude], 0, 88);
        return static_cast<int16_t>(predictor);
    }
};

}  // namespace

void decodeAdpcm(BitReader r, bool stereo, std::vector<int16_t>& out, size_t maxValues) {
    const unsigned bits = r.ub(2) + 2;
    const int channels = stereo ? 2 : 1;
    const size_t limit = out.size() + maxValues;
    AdpcmChannel ch[2];
    // Room is tested for a whole frame, so a stereo sound is not cut between left and right.
    while (r.ok() && out.size() + channels <= limit) {
        for (int c = 0; c < channels; ++c) {
            ch[c].predictor = r.sb(16);
            ch[c].index = static_cast<int>(r.ub(6));
        }
        if (!r.ok()) return;  // padding after the last packet
        for (int c = 0; c < channels; ++c) out.push_back(static_cast<int16_t>(ch[c].predictor));
        // The packet header already supplied the first of the 4096 samples.
        for (int i = 0; i < 4095 && out.size() + channels <= limit; ++i) {
            // A braced list is evaluated left to right, which keeps the left code read before the
            // right one.
            uint32_t codes[2] = {r.ub(bits), stereo ? r.ub(bits) : 0};
            if (!r.ok()) return;
            for (int c = 0; c < channels; ++c) out.push_back(ch[c].decode(codes[c], bits));
        }
    }
}

struct Mp3Decoder::Handle {
    mpg123_handle* mh = nullptr;
    ~Handle() {
        if (mh) mpg123_delete(mh);
    }
};

Mp3Decoder::Mp3Decoder(bool stereo) : handle_(std::make_unique<Handle>()) {
    int error = 0;
    mpg123_handle* mh = handle_->mh = mpg123_new(nullptr, &error);
    // No gapless trimming: SWF files say themselves which samples to skip (SeekSamples).
    long flags = (stereo ? MPG123_FORCE_STEREO : MPG123_MONO_MIX) | MPG123_QUIET;
    failed_ = !mh || mpg123_param(mh, MPG123_FLAGS, flags, 0) != MPG123_OK || mpg123_format_none(mh) != MPG123_OK;
    if (failed_) return;
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    // All formats were cleared above; allowing just 16-bit output with the wanted channel count
    // makes libmpg123 convert to it.
    for (size_t i = 0; i < rateCount; ++i)
        mpg123_format(mh, rates[i], stereo ? MPG123_STEREO : MPG123_MONO, MPG123_ENC_SIGNED_16);
    failed_ = mpg123_open_feed(mh) != MPG123_OK;
}

// Defined here because destroying the unique_ptr needs the complete Handle type.
Mp3Decoder::~Mp3Decoder() = default;

bool Mp3Decoder::feed(const uint8_t* data, size_t size, std::vector<int16_t>& out, size_t maxValues) {
    if (failed_) return false;
    const size_t limit = out.size() + maxValues;
    int16_t buffer[4608];
    const unsigned char* in = data;
    size_t inSize = size;
    for (;;) {
        size_t done = 0;
        int rc = mpg123_decode(handle_->mh, in, inSize, buffer, sizeof buffer, &done);
        in = nullptr;
        // The input is handed over once; further turns drain what libmpg123 has buffered from it.
        inSize = 0;
        size_t values = std::min(done / 2, limit - out.size());
        out.insert(out.end(), buffer, buffer + values);
        if (rc == MPG123_NEW_FORMAT) {
            long rate = 0;
            int channels = 0, encoding = 0;
            mpg123_getformat(handle_->mh, &rate, &channels, &encoding);
            // The first frame's rate stays, even if a later frame announces another.
            if (!rate_ && rate > 0) rate_ = static_cast<uint32_t>(rate);
            continue;
        }
        if (rc == MPG123_NEED_MORE) return true;
        // A full output leaves the loop here as well as an error does; the size test after the
        // loop tells them apart, and a full output does not mark the decoder as failed.
        if (rc != MPG123_OK || out.size() >= limit) break;
        if (done == 0) return true;
    }
    if (out.size() < limit) failed_ = true;  // a hard error: the rest of the data is not decoded
    return !failed_;
}

}  // namespace swf
