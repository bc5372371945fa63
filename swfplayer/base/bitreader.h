// Bounded reading of SWF data: little-endian integers and bit fields, never past the end.
// A read past the end returns 0 and marks the reader failed; callers check ok() once after
// a record instead of after every field, and loops stop as soon as the data runs out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace swf {

class BitReader {
public:
    BitReader() = default;
    BitReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool ok() const { return !failed_; }
    bool atEnd() const { return pos_ >= size_; }
    size_t position() const { return pos_; }
    size_t remaining() const { return failed_ || pos_ >= size_ ? 0 : size_ - pos_; }
    const uint8_t* current() const { return data_ + pos_; }

    // Drops the unread bits of a partly read byte.
    void align() {
        if (bitPos_) {
            bitPos_ = 0;
            ++pos_;
        }
    }

    uint32_t ub(unsigned bits);
    int32_t sb(unsigned bits);
    // FB[n]: SB[n] as 16.16 fixed point.
    double fb(unsigned bits) { return sb(bits) / 65536.0; }

    uint8_t ui8();
    uint16_t ui16();
    uint32_t ui32();
    int16_t si16() { return static_cast<int16_t>(ui16()); }
    double fixed8() { return si16() / 256.0; }
    uint32_t encodedU32();
    // Bytes up to the terminating zero (which is consumed); an unterminated string fails.
    std::string string();
    // Skips n bytes; false (and failed) when fewer remain.
    bool skip(size_t n);
    // A reader over the next n bytes, which this reader skips.
    BitReader sub(size_t n);

private:
    bool fail() {
        failed_ = true;
        pos_ = size_;
        return false;
    }

    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t pos_ = 0;
    unsigned bitPos_ = 0;  // bits consumed of data_[pos_], 0 = aligned
    bool failed_ = false;
};

}  // namespace swf
