/*
 * Builds a zip archive in memory in one pass over the entries. Each entry is checksummed and
 * packed, then described twice by the same lambda: as a local header in front of its data in the
 * output, and as a central record in a second buffer. That buffer goes after the last entry's
 * data, followed by the end record that says where it starts. Numbers pass through put16 and
 * put32, which write the lowest byte first whatever the host's byte order.
 */
#include "zipwriter.h"

#include <zlib.h>

#include <stdexcept>

namespace distzip {

namespace {

void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// Raw deflate at the best level; zlib gives the same bytes for the same input and level.
std::vector<uint8_t> deflateRaw(const std::vector<uint8_t>& in) {
    z_stream zs{};
    // Negative window bits ask zlib for raw deflate without its own header and checksum, which is
    // the form a zip entry holds.
    if (deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("zlib cannot deflate");
    // deflateBound gives the worst case for this input, so the single Z_FINISH call below has room
    // to complete and needs no loop.
    std::vector<uint8_t> out(deflateBound(&zs, uLong(in.size())));
    zs.next_in = const_cast<Bytef*>(in.data());
    zs.avail_in = uInt(in.size());
    zs.next_out = out.data();
    zs.avail_out = uInt(out.size());
    const int rc = deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    if (rc != Z_STREAM_END) throw std::runtime_error("zlib cannot deflate");
    return out;
}

// Years since 1980, month and day packed into 7, 4 and 5 bits; the month and day count from 1, so
// the value is 33, not 0.
constexpr uint16_t kDosDate = (0 << 9) | (1 << 5) | 1;  // 1980-01-01
constexpr uint16_t kDosTime = 0;
constexpr uint16_t kVersion = 20;  // 2.0: deflate
constexpr uint16_t kUtf8Names = 1 << 11;

}  // namespace

std::vector<uint8_t> makeZip(const std::vector<Entry>& entries) {
    std::vector<uint8_t> out, directory;
    for (const Entry& e : entries) {
        if (e.name.empty() || e.name.size() > 0xFFFF) throw std::runtime_error("bad entry name " + e.name);
        // The size fields have 32 bits, and 0xFFFFFFFF itself is kept by the format as the mark of
        // a zip64 entry.
        if (e.bytes.size() >= 0xFFFFFFFFu) throw std::runtime_error(e.name + " is too large for a zip archive");
        const uint32_t crc = uint32_t(crc32(0, e.bytes.data(), uInt(e.bytes.size())));
        std::vector<uint8_t> packed = deflateRaw(e.bytes);
        // A tie counts as stored. An empty file deflates to 2 bytes, and 2 >= 0, so it is stored
        // with no data at all.
        const bool stored = packed.size() >= e.bytes.size();
        if (stored) packed = e.bytes;
        // Taken before the local header is appended, because the central record must point at that
        // header and not at the data behind it.
        const uint32_t offset = uint32_t(out.size());
        const auto header = [&](std::vector<uint8_t>& to, bool central) {
            put32(to, central ? 0x02014b50 : 0x04034b50);
            if (central) put16(to, kVersion);  // made by: MS-DOS attributes
            put16(to, kVersion);
            put16(to, kUtf8Names);
            put16(to, stored ? 0 : 8);
            put16(to, kDosTime);
            put16(to, kDosDate);
            put32(to, crc);
            put32(to, uint32_t(packed.size()));
            put32(to, uint32_t(e.bytes.size()));
            put16(to, uint32_t(e.name.size()));
            put16(to, 0);  // no extra field
            if (central) {
                put16(to, 0);       // no comment
                put16(to, 0);       // disk
                put16(to, 0);       // internal attributes
                put32(to, 0x20);    // external: the archive bit
                put32(to, offset);  // of the local header
            }
            to.insert(to.end(), e.name.begin(), e.name.end());
        };
        header(out, false);
        out.insert(out.end(), packed.begin(), packed.end());
        header(directory, true);
    }
    if (entries.size() > 0xFFFF) throw std::runtime_error("too many entries for a zip archive");
    const uint32_t directoryOffset = uint32_t(out.size());
    out.insert(out.end(), directory.begin(), directory.end());
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, uint32_t(entries.size()));
    put16(out, uint32_t(entries.size()));
    put32(out, uint32_t(directory.size()));
    put32(out, directoryOffset);
    put16(out, 0);
    return out;
}

}  // namespace distzip
