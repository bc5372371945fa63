#include "jpegfixture.h"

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
            swfwriter::Rgba c = x < w / 2 ? left : right;
            rgb.push_back(c.r);
            rgb.push_back(c.g);
            rgb.push_back(c.b);
        }
    swfwriter::Bytes out;
    stbi_write_jpg_to_func(
        [](void* ctx, void* data, int size) {
            auto* o = static_cast<swfwriter::Bytes*>(ctx);
            const uint8_t* bytes = static_cast<const uint8_t*>(data);
            for (int i = 0; i < size; ++i) o->push_back(bytes[i]);
        },
        &out, w, h, 3, rgb.data(), 100);
    return out;
}
