// Bit- and byte-level output in SWF order: little-endian integers, bit fields from the most
// significant bit, byte-aligned types always starting on a fresh byte.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace swfwriter {

using Bytes = std::vector<uint8_t>;

// Smallest SB[n] width that holds every value (0 when all are 0).
unsigned signedBits(std::initializer_list<int32_t> values);
// Smallest UB[n] width that holds the value (0 for 0).
unsigned unsignedBits(uint32_t value);

class BitWriter {
public:
    void ub(uint32_t value, unsigned bits);
    void sb(int32_t value, unsigned bits);
    // Pads the partly written byte with zero bits.
    void align();

    void ui8(uint8_t v);
    void ui16(uint16_t v);
    void ui32(uint32_t v);
    void si16(int16_t v) { ui16(static_cast<uint16_t>(v)); }
    void fixed8(double v);
    void string(const std::string& s);
    void bytes(const Bytes& b);

    // The written bytes, padded to a whole byte.
    const Bytes& data();

private:
    Bytes out_;
    unsigned bitPos_ = 0;  // bits used in the last byte of out_, 0 = aligned
};

}  // namespace swfwriter
