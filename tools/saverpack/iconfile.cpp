/*
 * Turns the bytes of an icon file into a group resource and separate image resources. The file's
 * header and list of images are checked first, then each image is bounds-checked, copied out and
 * given a number, while its list entry is carried over to the group with that number in place of
 * the file offset. Bad input ends in a PackError built by the refuse lambda, so no partial result
 * is returned.
 */
#include "saverpack/iconfile.h"

#include "saverpack/resourcepack.h"
#include "winapp/textconv.h"

namespace saverpack {

namespace {

uint32_t At16(const std::vector<uint8_t>& b, size_t i) { return b[i] | b[i + 1] << 8; }
// At16 returns an unsigned value, so a high half of 0x8000 or more shifts up without touching a
// sign bit.
uint32_t At32(const std::vector<uint8_t>& b, size_t i) { return At16(b, i) | At16(b, i + 2) << 16; }
void Put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

}  // namespace

IconResources ReadIconFile(const std::wstring& path, const std::vector<uint8_t>& bytes, uint16_t firstId) {
    const auto refuse = [&](const std::string& why) {
        return PackError(winapp::WideToUtf8(path) + " is not an icon file: " + why);
    };
    // ICONDIR: reserved 0, type 1, count; then 16 bytes per image.
    if (bytes.size() < 6 || At16(bytes, 0) != 0 || At16(bytes, 2) != 1) throw refuse("no icon header");
    const size_t count = At16(bytes, 4);
    if (count == 0) throw refuse("it holds no image");
    if (bytes.size() < 6 + 16 * count) throw refuse("its list of images is cut short");
    IconResources icon;
    Put16(icon.group, 0);
    Put16(icon.group, 1);
    Put16(icon.group, uint32_t(count));
    for (size_t i = 0; i < count; ++i) {
        const size_t entry = 6 + 16 * i;
        const uint32_t size = At32(bytes, entry + 8), offset = At32(bytes, entry + 12);
        // Comparing size with what remains after offset avoids a 32-bit sum that could wrap: in a
        // file of 120 bytes, offset 100 leaves room for 20. The minimum of 8 keeps the signature
        // reads below inside the image.
        if (size < 8 || offset > bytes.size() || size > bytes.size() - offset)
            throw refuse("image " + std::to_string(i + 1) + " lies outside the file");
        const std::vector<uint8_t> image(bytes.begin() + offset, bytes.begin() + offset + size);
        const bool png = image[0] == 0x89 && image[1] == 'P' && image[2] == 'N' && image[3] == 'G';
        const bool bitmap = At32(image, 0) == 40;  // BITMAPINFOHEADER
        if (!png && !bitmap) throw refuse("image " + std::to_string(i + 1) + " is neither a bitmap nor a PNG picture");
        // GRPICONDIRENTRY: the first 12 bytes of the file's entry, then the image's number.
        icon.group.insert(icon.group.end(), bytes.begin() + entry, bytes.begin() + entry + 12);
        const uint16_t id = uint16_t(firstId + i);
        Put16(icon.group, id);
        icon.images.push_back({id, image});
    }
    return icon;
}

}  // namespace saverpack
