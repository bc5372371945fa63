/*
 * Draws one frame of a movie to a PNG file. A player with GDI device fonts is advanced to the
 * requested frame and renders into a surface in memory; the surface is then reduced to RGB,
 * encoded into a byte vector and written out in one go. The file is touched only after encoding
 * has succeeded, so a failure before that leaves it alone.
 */
#include "saverpack/render.h"

#include "saverpack/resourcepack.h"
#include "swfplayer/player.h"
#include "winapp/gdifonts.h"
#include "winapp/textconv.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <cstdio>
#include <new>

namespace saverpack {

namespace {

// The encoder may hand over its output in several pieces, so each call appends to the vector
// passed as context.
void AppendBytes(void* context, void* data, int size) {
    auto& png = *static_cast<std::vector<uint8_t>*>(context);
    const auto* bytes = static_cast<const uint8_t*>(data);
    png.insert(png.end(), bytes, bytes + size);
}

// The rendered frame is opaque: its premultiplied pixels are the colours as they stand.
std::vector<uint8_t> EncodePng(const swf::Surface& picture) {
    std::vector<uint8_t> rgb;
    rgb.reserve(size_t(picture.width()) * size_t(picture.height()) * 3);
    for (int y = 0; y < picture.height(); ++y)
        for (const uint32_t *p = picture.row(y), *end = p + picture.width(); p != end; ++p) {
            // Red, green and blue sit below the alpha byte, which is dropped: 0xFF102040 gives 10,
            // 20, 40.
            rgb.push_back(uint8_t(*p >> 16));
            rgb.push_back(uint8_t(*p >> 8));
            rgb.push_back(uint8_t(*p));
        }
    std::vector<uint8_t> png;
    if (!stbi_write_png_to_func(AppendBytes, &png, picture.width(), picture.height(), 3, rgb.data(),
                                picture.width() * 3))
        throw std::bad_alloc();  // the encoder's only failure
    return png;
}

}  // namespace

void RenderMovie(const std::shared_ptr<const swf::Movie>& movie, const RenderRequest& request) {
    swf::StageHost host;
    host.deviceFonts = std::make_shared<winapp::GdiFonts>();
    swf::Player player(movie, {}, std::move(host));
    player.setFit(request.fit);
    // Frames count from 1 and a new player already stands on the first, so frame 3 takes two
    // advances.
    for (int frame = 1; frame < request.frame; ++frame) player.advance();
    std::vector<uint8_t> png;
    // The surface, the rendering and the encoder's bad_alloc all fall under this try, so running
    // out of memory is reported with the picture's size.
    try {
        swf::Surface picture(request.width, request.height);
        player.render(picture, request.quality);
        png = EncodePng(picture);
    } catch (const std::bad_alloc&) {
        throw PackError("not enough memory for a picture of " + std::to_string(request.width) + " x " +
                        std::to_string(request.height) + " pixels");
    }
    WriteWholeFile(request.out, png);
}

}  // namespace saverpack
