// The zip writer of the download: its archives read back entry by entry, and the same files
// give the same bytes.
#include "zipwriter.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

namespace {

// Zip fields are little-endian, so the bytes 50 4B read as 0x4B50. Neither reader checks bounds;
// the caller must keep i + 1 or i + 3 inside the buffer.
uint32_t at16(const std::vector<uint8_t>& b, size_t i) { return b[i] | b[i + 1] << 8; }
uint32_t at32(const std::vector<uint8_t>& b, size_t i) { return at16(b, i) | at16(b, i + 2) << 16; }

// The entries of an archive, read through its central directory as an unzip tool does.
std::vector<distzip::Entry> readZip(const std::vector<uint8_t>& zip) {
    std::vector<distzip::Entry> entries;
    // The end record is 22 bytes when the archive has no trailing comment, so it is found from the
    // back without a search.
    const size_t end = zip.size() - 22;
    EXPECT_EQ(at32(zip, end), 0x06054b50u);
    const uint32_t count = at16(zip, end + 10);
    size_t central = at32(zip, end + 16);
    for (uint32_t n = 0; n < count; ++n) {
        EXPECT_EQ(at32(zip, central), 0x02014b50u);
        const uint32_t method = at16(zip, central + 10), time = at16(zip, central + 12), date = at16(zip, central + 14);
        EXPECT_EQ(time, 0u);
        EXPECT_EQ(date, 0x21u);  // 1980-01-01
        const uint32_t crc = at32(zip, central + 16), packed = at32(zip, central + 20), size = at32(zip, central + 24);
        const uint32_t nameLength = at16(zip, central + 28), local = at32(zip, central + 42);
        EXPECT_EQ(at16(zip, central + 30), 0u) << "no extra field";
        distzip::Entry e{std::string(zip.begin() + central + 46, zip.begin() + central + 46 + nameLength), {}};
        EXPECT_EQ(at32(zip, local), 0x04034b50u);
        // The name and extra lengths come from the local header, since they may differ from the
        // central ones.
        const size_t data = local + 30 + at16(zip, local + 26) + at16(zip, local + 28);
        e.bytes.resize(size);
        if (method == 0) {
            e.bytes.assign(zip.begin() + data, zip.begin() + data + size);
        } else {
            EXPECT_EQ(method, 8u);
            z_stream zs{};
            // Negative window bits select raw deflate, because zip entries carry no zlib header or
            // checksum.
            inflateInit2(&zs, -15);
            zs.next_in = const_cast<Bytef*>(zip.data() + data);
            zs.avail_in = packed;
            zs.next_out = e.bytes.data();
            // The output space is exactly the declared size, so a longer stream cannot reach
            // Z_STREAM_END.
            zs.avail_out = size;
            EXPECT_EQ(inflate(&zs, Z_FINISH), Z_STREAM_END);
            inflateEnd(&zs);
        }
        EXPECT_EQ(uint32_t(crc32(0, e.bytes.data(), uInt(e.bytes.size()))), crc);
        entries.push_back(e);
        // This step is right only without extra field or entry comment; otherwise the next
        // signature check fails.
        central += 46 + nameLength;
    }
    return entries;
}

TEST(DistZip, ReadsBackInOrderAndIsTheSameForTheSameFiles) {
    std::vector<uint8_t> random(5000);
    uint32_t state = 1;
    // The fixed seed and wrapping unsigned arithmetic give the same noise on each run.
    for (uint8_t& b : random) b = uint8_t((state = state * 1103515245 + 12345) >> 24);
    const std::vector<distzip::Entry> entries{{"README.txt", std::vector<uint8_t>(3000, 'a')},
                                              {"lang/german.txt", {'x', '=', 0xC3, 0xBC}},
                                              {"empty.txt", {}},
                                              {"random.bin", random}};  // does not deflate: stored
    const auto zip = distzip::makeZip(entries);
    const auto back = readZip(zip);
    // A fatal check, as the loop indexes back by the size of entries.
    ASSERT_EQ(back.size(), entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(back[i].name, entries[i].name);
        EXPECT_EQ(back[i].bytes, entries[i].bytes) << entries[i].name;
    }
    // Stored whole, the data is 8004 bytes, and headers, names and end record add 4 * 76 + 2 * 44
    // + 22 = 414. That makes 8418, above the limit of 8404.
    EXPECT_LT(zip.size(), 3000u + 4 + 5000 + 400) << "the text is deflated";
    EXPECT_EQ(distzip::makeZip(entries), zip);
    EXPECT_THROW(distzip::makeZip({{"", {}}}), std::runtime_error);
}

}  // namespace
