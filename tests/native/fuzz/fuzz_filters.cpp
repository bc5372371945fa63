// libFuzzer target: filters. The bytes are a FILTERLIST (as in PlaceObject3), applied to a
// small image at a scale that keeps the filters' margin within 24 pixels.
#include "swfplayer/format/filterlist.h"
#include "swfplayer/render/filters.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    swf::BitReader r(data, size);
    swf::FilterList filters;
    swf::readFilterList(r, filters);
    if (filters.empty()) return 0;
    double scale = 1;
    int margin = swf::filterMargin(filters, scale);
    for (int i = 0; i < 16 && margin > 24; ++i) margin = swf::filterMargin(filters, scale /= 2);
    if (margin > 24) return 0;
    swf::FilterImage image;
    image.width = image.height = 12 + 2 * margin;
    image.pixels.resize(size_t(image.width) * size_t(image.height));
    // An opaque square in the middle, transparent around it, so that edges are filtered.
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const bool inside = x >= margin && y >= margin && x < margin + 12 && y < margin + 12;
            image.pixels[size_t(y) * size_t(image.width) + size_t(x)] = inside ? 0xFF2060A0u : 0;
        }
    swf::applyFilters(filters, scale, image);
    return 0;
}
