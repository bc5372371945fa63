#include "swfplayer/format/bitmap.h"

#include "swfplayer/base/limits.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_ONLY_JPEG
#define STBI_ONLY_PNG
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wshift-negative-value"
#pragma GCC diagnostic ignored "-Wtype-limits"
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace swf {

namespace {

// Inflates exactly `size` bytes; false if the stream holds fewer.
bool inflateExactly(const uint8_t* data, size_t dataSize, size_t size, std::vector<uint8_t>& out) {
    out.assign(size, 0);
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return false;
    zs.next_in = const_cast<Bytef*>(data);
    zs.avail_in = static_cast<uInt>(std::min<size_t>(dataSize, UINT32_MAX));
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(size);
    int rc = inflate(&zs, Z_FINISH);
    size_t produced = size - zs.avail_out;
    inflateEnd(&zs);
    return produced == size && (rc == Z_STREAM_END || rc == Z_OK || rc == Z_BUF_ERROR);
}

bool takePixels(int width, int height, size_t& budget) {
    size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (width <= 0 || height <= 0 || n > kMaxBitmapPixels || n > budget) return false;
    budget -= n;
    return true;
}

uint32_t pack(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return a << 24 | r << 16 | g << 8 | b; }

// Premultiplied input whose colours exceed alpha is clamped, so blending stays in range.
uint32_t packClamped(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return pack(a, std::min(r, a), std::min(g, a), std::min(b, a));
}

uint32_t premultiply(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    auto pm = [&](uint32_t v) { return (v * a + 127) / 255; };
    return pack(a, pm(r), pm(g), pm(b));
}

// Whether a marker starts a frame (baseline, extended, progressive or lossless; C4, C8 and
// CC are tables and a reserved code) or a scan: the stray pair of old files never lies
// beyond it, and what follows a scan header is entropy-coded data, not segments.
bool frameOrScan(uint8_t marker) {
    return (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) || marker == 0xDA;
}

// Old files put an end-of-image and start-of-image pair before the real frame; standard
// decoders stop at it. Remove the first such pair met before the first frame header.
std::vector<uint8_t> repairJpeg(const uint8_t* data, size_t size) {
    std::vector<uint8_t> out(data, data + size);
    static const uint8_t pair[] = {0xFF, 0xD9, 0xFF, 0xD8};
    if (out.size() >= 4 && std::equal(pair, pair + 4, out.begin())) {
        out.erase(out.begin(), out.begin() + 4);
    } else {
        size_t pos = 2;  // after the start-of-image marker
        while (pos + 4 <= out.size() && out[pos] == 0xFF) {
            uint8_t marker = out[pos + 1];
            if (frameOrScan(marker)) break;
            if (marker == 0xD9 && out[pos + 2] == 0xFF && out[pos + 3] == 0xD8) {
                out.erase(out.begin() + static_cast<long>(pos), out.begin() + static_cast<long>(pos) + 4);
                break;
            }
            if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
                pos += 2;
                continue;
            }
            pos += 2 + (static_cast<size_t>(out[pos + 2]) << 8 | out[pos + 3]);
        }
    }
    // Truncated images without an end marker still display.
    if (out.size() < 2 || out[out.size() - 2] != 0xFF || out.back() != 0xD9) {
        out.push_back(0xFF);
        out.push_back(0xD9);
    }
    return out;
}

// The JPEG decoder trusts the symbol counts of Huffman tables (a table may hold at most
// 256 symbols); check every table segment before handing the data over. Inside entropy-
// coded data a 0xFF byte is always followed by 0x00 or a restart code, so FF C4 is always
// a real table segment.
bool huffmanTablesSane(const uint8_t* data, size_t size) {
    for (size_t pos = 0; pos + 4 <= size; ++pos) {
        if (data[pos] != 0xFF || data[pos + 1] != 0xC4) continue;
        size_t end = pos + 2 + (static_cast<size_t>(data[pos + 2]) << 8 | data[pos + 3]);
        if (end > size) return false;
        for (size_t t = pos + 4; t < end;) {
            if (t + 17 > end) return false;
            size_t symbols = 0;
            for (int i = 1; i <= 16; ++i) symbols += data[t + i];
            if (symbols > 256 || t + 17 + symbols > end) return false;
            t += 17 + symbols;
        }
        pos = end - 1;
    }
    return true;
}

}  // namespace

bool decodeLossless(BitReader& r, bool withAlpha, Bitmap& out, size_t& pixelBudget) {
    uint8_t format = r.ui8();
    int width = r.ui16(), height = r.ui16();
    size_t tableSize = format == 3 ? r.ui8() + 1u : 0;
    if (!r.ok() || (format != 3 && format != 5 && !(format == 4 && !withAlpha))) return false;
    if (!takePixels(width, height, pixelBudget)) return false;
    size_t entry = withAlpha ? 4 : 3;
    size_t rowBytes = format == 3   ? (static_cast<size_t>(width) + 3) & ~size_t(3)
                      : format == 4 ? (static_cast<size_t>(width) * 2 + 3) & ~size_t(3)
                                    : static_cast<size_t>(width) * 4;
    size_t tableBytes = tableSize * entry;
    std::vector<uint8_t> raw;
    if (!inflateExactly(r.current(), r.remaining(), tableBytes + rowBytes * height, raw)) return false;
    out.width = width;
    out.height = height;
    out.pixels.resize(static_cast<size_t>(width) * height);
    const uint8_t* rows = raw.data() + tableBytes;
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = rows + rowBytes * y;
        uint32_t* dst = out.pixels.data() + static_cast<size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            if (format == 3) {
                size_t i = row[x];
                const uint8_t* c = raw.data() + i * entry;
                // An index beyond the table: black, or transparent with alpha.
                if (i >= tableSize) dst[x] = withAlpha ? 0 : pack(255, 0, 0, 0);
                else if (withAlpha) dst[x] = packClamped(c[3], c[0], c[1], c[2]);  // entries are premultiplied
                else dst[x] = pack(255, c[0], c[1], c[2]);
            } else if (format == 4) {
                uint32_t v = static_cast<uint32_t>(row[2 * x]) << 8 | row[2 * x + 1];
                auto five = [](uint32_t c) { return (c * 255 + 15) / 31; };
                dst[x] = pack(255, five(v >> 10 & 31), five(v >> 5 & 31), five(v & 31));
            } else {
                const uint8_t* p = row + 4 * x;
                dst[x] = withAlpha ? packClamped(p[0], p[1], p[2], p[3]) : pack(255, p[1], p[2], p[3]);
            }
        }
    }
    return true;
}

std::vector<uint8_t> joinJpegTables(const uint8_t* tables, size_t tablesSize, const uint8_t* image, size_t imageSize) {
    // Without tables (none given, or an empty tag) the image stands alone.
    if (tablesSize < 2) return std::vector<uint8_t>(image, image + imageSize);
    std::vector<uint8_t> out(tables, tables + tablesSize - 2);
    if (imageSize >= 2) out.insert(out.end(), image + 2, image + imageSize);
    return out;
}

bool decodeImage(const uint8_t* data, size_t size, const uint8_t* alphaZlib, size_t alphaSize, Bitmap& out,
                 size_t& pixelBudget) {
    if (size < 4 || size > INT32_MAX) return false;
    static const uint8_t png[] = {0x89, 'P', 'N', 'G'};
    bool isJpeg = !std::equal(png, png + 4, data);
    std::vector<uint8_t> jpeg;
    if (isJpeg) {
        jpeg = repairJpeg(data, size);
        data = jpeg.data();
        size = jpeg.size();
        if (!huffmanTablesSane(data, size)) return false;
    }
    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_memory(data, static_cast<int>(size), &width, &height, &channels)) return false;
    if (!takePixels(width, height, pixelBudget)) return false;
    stbi_uc* rgba = stbi_load_from_memory(data, static_cast<int>(size), &width, &height, &channels, 4);
    if (!rgba) return false;
    out.width = width;
    out.height = height;
    size_t n = static_cast<size_t>(width) * height;
    out.pixels.resize(n);
    std::vector<uint8_t> alpha;
    bool hasAlpha = isJpeg && alphaSize > 0 && inflateExactly(alphaZlib, alphaSize, n, alpha);
    for (size_t i = 0; i < n; ++i) {
        const stbi_uc* p = rgba + 4 * i;
        if (hasAlpha)  // JPEG colours with an alpha plane count as premultiplied
            out.pixels[i] = packClamped(alpha[i], p[0], p[1], p[2]);
        else out.pixels[i] = premultiply(p[3], p[0], p[1], p[2]);
    }
    stbi_image_free(rgba);
    return true;
}

}  // namespace swf
