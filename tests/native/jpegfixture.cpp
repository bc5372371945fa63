/*
 * Builds two-colour JPEG data in memory, reads a ready-made progressive one from disk, and cuts a
 * JPEG into a table part and an image part. The encoder is compiled into this source with static
 * linkage, so its functions stay out of other objects. The results are plain byte vectors that the
 * caller owns, and the cutting works on the bytes without decoding the image.
 */
#include "jpegfixture.h"

#include <fstream>
#include <iterator>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

swfwriter::Bytes jpegOf(int w, int h, swfwriter::Rgba left, swfwriter::Rgba right) {
    std::vector<uint8_t> rgb;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Integer division gives an odd middle column to the right half: with w = 5, columns 0
            // and 1 are left and 2 to 4 right.
            swfwriter::Rgba c = x < w / 2 ? left : right;
            rgb.push_back(c.r);
            rgb.push_back(c.g);
            rgb.push_back(c.b);
        }
    swfwriter::Bytes out;
    // The encoder delivers its output in pieces, so the callback appends to the vector passed as
    // context.
    stbi_write_jpg_to_func(
        [](void* ctx, void* data, int size) {
            auto* o = static_cast<swfwriter::Bytes*>(ctx);
            const uint8_t* bytes = static_cast<const uint8_t*>(data);
            for (int i = 0; i < size; ++i) o->push_back(bytes[i]);
        },
        &out, w, h, 3, rgb.data(), 100);
    return out;
}

swfwriter::Bytes progressiveJpeg() {
    std::ifstream in(TEST_DATA_DIR "/halves-progressive.jpg", std::ios::binary);
    return swfwriter::Bytes(std::istreambuf_iterator<char>(in), {});
}

void splitJpeg(const swfwriter::Bytes& jpeg, swfwriter::Bytes& tables, swfwriter::Bytes& image) {
    tables = {0xFF, 0xD8};
    image = {0xFF, 0xD8};
    size_t pos = 2;
    while (pos + 4 <= jpeg.size() && jpeg[pos] == 0xFF && jpeg[pos + 1] != 0xDA) {
        // The stored length counts its own two bytes but not the marker: 0x00 0x43 is 67, so the
        // segment spans 69 bytes.
        size_t length = 2 + (jpeg[pos + 2] << 8 | jpeg[pos + 3]);
        swfwriter::Bytes& to = jpeg[pos + 1] == 0xDB || jpeg[pos + 1] == 0xC4 ? tables : image;
        to.insert(to.end(), jpeg.begin() + pos, jpeg.begin() + pos + length);
        pos += length;
    }
    // From the first scan on, everything is copied unparsed, including the source's own EOI; only
    // the tables need one added.
    image.insert(image.end(), jpeg.begin() + pos, jpeg.end());
    tables.push_back(0xFF);
    tables.push_back(0xD9);
}
