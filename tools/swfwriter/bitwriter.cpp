/*
 * Packs bit fields and little-endian integers into one growing byte array. Bit fields fill each
 * byte from its top bit, with bitPos_ carrying the position from call to call, while byte-sized
 * writes first drop to a fresh byte. The two width functions tell how many bits such a field
 * needs.
 */
#include "swfwriter/bitwriter.h"

#include <cmath>

namespace swfwriter {

unsigned signedBits(std::initializer_list<int32_t> values) {
    unsigned bits = 0;
    for (int32_t v : values) {
        if (v == 0) continue;
        // Magnitude bits of v (or of ~v for negatives) plus the sign bit.
        uint32_t m = v < 0 ? ~static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
        // 5 needs 3 + 1 = 4 bits; -4 becomes ~(-4) = 3 and needs 2 + 1 = 3.
        unsigned n = unsignedBits(m) + 1;
        if (n > bits) bits = n;
    }
    return bits;
}

unsigned unsignedBits(uint32_t value) {
    unsigned n = 0;
    while (value) {
        ++n;
        value >>= 1;
    }
    return n;
}

void BitWriter::ub(uint32_t value, unsigned bits) {
    for (unsigned i = bits; i-- > 0;) {
        if (bitPos_ == 0) out_.push_back(0);
        // Writing 5 in 3 bits into a fresh byte gives 0xA0.
        if ((value >> i) & 1u) out_.back() |= static_cast<uint8_t>(0x80u >> bitPos_);
        bitPos_ = (bitPos_ + 1) & 7;
    }
}

void BitWriter::sb(int32_t value, unsigned bits) { ub(static_cast<uint32_t>(value), bits); }

// The skipped bits are zero already, since ub appends zero bytes.
void BitWriter::align() { bitPos_ = 0; }

void BitWriter::ui8(uint8_t v) {
    align();
    out_.push_back(v);
}

void BitWriter::ui16(uint16_t v) {
    ui8(static_cast<uint8_t>(v));
    ui8(static_cast<uint8_t>(v >> 8));
}

void BitWriter::ui32(uint32_t v) {
    ui16(static_cast<uint16_t>(v));
    ui16(static_cast<uint16_t>(v >> 16));
}

void BitWriter::fixed8(double v) { si16(static_cast<int16_t>(std::lround(v * 256.0))); }

void BitWriter::string(const std::string& s) {
    align();
    out_.insert(out_.end(), s.begin(), s.end());
    out_.push_back(0);
}

void BitWriter::bytes(const Bytes& b) {
    align();
    out_.insert(out_.end(), b.begin(), b.end());
}

const Bytes& BitWriter::data() {
    align();
    return out_;
}

}  // namespace swfwriter
