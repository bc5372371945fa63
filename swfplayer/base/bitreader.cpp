/*
 * Reads big-endian bit fields and little-endian whole-byte values from one buffer through a shared
 * cursor, pos_ plus bitPos_. Bit reads leave the cursor mid-byte, while the byte-sized reads,
 * string, skip and sub call align() before touching data. A read that runs past the end calls
 * fail() and returns zero or an empty value.
 */
#include "swfplayer/base/bitreader.h"

namespace swf {

uint32_t BitReader::ub(unsigned bits) {
    if (bits > 32) {
        fail();
        return 0;
    }
    uint32_t value = 0;
    while (bits > 0) {
        if (pos_ >= size_) {
            fail();
            return 0;
        }
        unsigned avail = 8 - bitPos_;
        unsigned take = bits < avail ? bits : avail;
        // Bits come from the high end: with bitPos_ 6, a 5-bit read takes 2 bits here, then the
        // next byte's top 3 (shift 5).
        unsigned shift = avail - take;
        uint32_t chunk = (data_[pos_] >> shift) & ((1u << take) - 1);
        value = (value << take) | chunk;
        bits -= take;
        bitPos_ += take;
        if (bitPos_ == 8) {
            bitPos_ = 0;
            ++pos_;
        }
    }
    return value;
}

int32_t BitReader::sb(unsigned bits) {
    uint32_t v = ub(bits);
    if (bits == 0 || bits >= 32) return static_cast<int32_t>(v);
    // Sign-extends by flipping and subtracting the top bit: 5 bits 11110 give 30, then 14 - 16 =
    // -2.
    uint32_t sign = 1u << (bits - 1);
    return static_cast<int32_t>((v ^ sign) - sign);
}

uint8_t BitReader::ui8() {
    align();
    if (pos_ >= size_) {
        fail();
        return 0;
    }
    return data_[pos_++];
}

uint16_t BitReader::ui16() {
    align();
    if (remaining() < 2) return fail(), 0;
    uint16_t v = static_cast<uint16_t>(data_[pos_] | data_[pos_ + 1] << 8);
    pos_ += 2;
    return v;
}

uint32_t BitReader::ui32() {
    align();
    if (remaining() < 4) return fail(), 0;
    uint32_t v =
        data_[pos_] | data_[pos_ + 1] << 8 | data_[pos_ + 2] << 16 | static_cast<uint32_t>(data_[pos_ + 3]) << 24;
    pos_ += 4;
    return v;
}

uint32_t BitReader::encodedU32() {
    uint32_t value = 0;
    // Low groups come first, so AC 02 gives 0x2C + (2 << 7) = 300; a fifth byte ends the value
    // even with its high bit set.
    for (int i = 0; i < 5; ++i) {
        uint8_t b = ui8();
        value |= static_cast<uint32_t>(b & 0x7F) << (7 * i);
        if (!(b & 0x80)) break;
    }
    return value;
}

std::string BitReader::string() {
    align();
    size_t start = pos_;
    while (pos_ < size_ && data_[pos_] != 0) ++pos_;
    if (pos_ >= size_) {
        fail();
        return {};
    }
    std::string s(reinterpret_cast<const char*>(data_ + start), pos_ - start);
    ++pos_;
    return s;
}

bool BitReader::skip(size_t n) {
    align();
    if (n > remaining()) return fail();
    pos_ += n;
    return true;
}

BitReader BitReader::sub(size_t n) {
    align();
    if (n > remaining()) {
        fail();
        return BitReader();
    }
    BitReader r(data_ + pos_, n);
    // The parent moves past all n bytes at once, however much the sub-reader consumes.
    pos_ += n;
    return r;
}

}  // namespace swf
