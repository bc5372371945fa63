// An icon file (.ico) as the resources of a program: one RT_ICON per image and the
// RT_GROUP_ICON that lists them, which Explorer and the screensaver settings show.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace saverpack {

struct IconImage {
    uint16_t id;  // the RT_ICON resource's number
    std::vector<uint8_t> bytes;
};

struct IconResources {
    std::vector<uint8_t> group;  // the RT_GROUP_ICON resource
    std::vector<IconImage> images;
};

// The resources of the icon file's bytes, the images numbered from firstId; PackError naming
// the file when they are not an icon file whose every image lies inside it and is a bitmap
// or a PNG picture.
IconResources ReadIconFile(const std::wstring& path, const std::vector<uint8_t>& bytes, uint16_t firstId = 1);

}  // namespace saverpack
