// A program file's PE layout, read from its bytes for tests on any platform: the import
// tables, resources by number (the manifest), and the data entries of raw-data resources
// (to damage them on purpose).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace pefile {

class PeImage {
public:
    explicit PeImage(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {
        if (bytes_.size() < 64 || bytes_[0] != 'M' || bytes_[1] != 'Z') throw std::runtime_error("not a program");
        const uint32_t header = u32(0x3C);
        if (u32(header) != 0x00004550) throw std::runtime_error("no PE signature");
        const uint16_t sectionCount = u16(header + 6);
        const uint16_t optionalSize = u16(header + 20);
        const size_t optional = header + 24;
        directories_ = optional + (u16(optional) == 0x20B ? 112 : 96);
        for (size_t i = 0, at = optional + optionalSize; i < sectionCount; ++i, at += 40)
            sections_.push_back({u32(at + 12), u32(at + 8), u32(at + 20), u32(at + 16)});
    }
    static PeImage FromFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        if (!in) throw std::runtime_error("cannot open " + path);
        return PeImage(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}));
    }

    const std::vector<uint8_t>& bytes() const { return bytes_; }
    uint32_t u32(size_t at) const {
        check(at, 4);
        uint32_t v;
        std::memcpy(&v, bytes_.data() + at, 4);
        return v;
    }
    uint16_t u16(size_t at) const {
        check(at, 2);
        uint16_t v;
        std::memcpy(&v, bytes_.data() + at, 2);
        return v;
    }
    void put32(size_t at, uint32_t v) {
        check(at, 4);
        std::memcpy(bytes_.data() + at, &v, 4);
    }
    // The RVA of data directory index, 0 when there is none.
    uint32_t directory(int index) const { return u32(directories_ + size_t(index) * 8); }
    size_t offsetOf(uint32_t rva) const {
        for (const Section& s : sections_)
            if (rva >= s.rva && rva < s.rva + std::max(s.virtualSize, s.fileSize))
                return size_t(rva - s.rva) + s.fileOffset;
        throw std::out_of_range("an address outside every section");
    }
    std::string stringAt(uint32_t rva) const {
        size_t at = offsetOf(rva);
        std::string text;
        while (at < bytes_.size() && bytes_[at]) text += char(bytes_[at++]);
        return text;
    }

    // The DLL names of the import and the delay-import tables.
    std::vector<std::string> importedDlls() const {
        std::vector<std::string> names;
        // An import descriptor is 20 bytes with the name at 12; a delay descriptor 32 with it at 4.
        if (const uint32_t rva = directory(1))
            for (size_t at = offsetOf(rva); u32(at + 12); at += 20) names.push_back(stringAt(u32(at + 12)));
        if (const uint32_t rva = directory(13))
            for (size_t at = offsetOf(rva); u32(at + 4); at += 32) names.push_back(stringAt(u32(at + 4)));
        return names;
    }

    // The file offset of the data entry (RVA, size, code page, reserved) of the first language
    // of the raw-data resource with this upper-case ASCII name.
    size_t rcdataEntry(const std::string& name) const {
        const size_t root = offsetOf(directory(2));
        const size_t typeDir = subdirectory(root, root, [](uint32_t id) { return id == 10; });
        const size_t nameDir = subdirectory(root, typeDir, [&](uint32_t id) {
            if (!(id & 0x80000000u)) return false;
            const size_t at = root + (id & 0x7FFFFFFFu);
            const uint16_t length = u16(at);
            if (length != name.size()) return false;
            for (uint16_t i = 0; i < length; ++i)
                if (u16(at + 2 + 2 * i) != uint8_t(name[i])) return false;
            return true;
        });
        return firstLanguage(root, nameDir);
    }

    // The bytes of the first language of the resource with a numbered type and name, such
    // as the manifest (type 24, name 1).
    std::string numberedResource(uint32_t type, uint32_t name) const {
        const size_t root = offsetOf(directory(2));
        const size_t typeDir = subdirectory(root, root, [&](uint32_t id) { return id == type; });
        const size_t nameDir = subdirectory(root, typeDir, [&](uint32_t id) { return id == name; });
        const size_t entry = firstLanguage(root, nameDir);
        const size_t at = offsetOf(u32(entry));
        const uint32_t size = u32(entry + 4);
        check(at, size);
        return std::string(bytes_.begin() + long(at), bytes_.begin() + long(at + size));
    }

private:
    struct Section {
        uint32_t rva, virtualSize, fileOffset, fileSize;
    };
    void check(size_t at, size_t n) const {
        if (at + n > bytes_.size()) throw std::out_of_range("read past the file");
    }
    size_t firstLanguage(size_t root, size_t nameDir) const {
        const uint32_t first = u32(nameDir + 16 + 4);
        if (first & 0x80000000u) throw std::runtime_error("a directory where data was expected");
        return root + first;
    }
    template <class Match>
    size_t subdirectory(size_t root, size_t dir, Match match) const {
        const size_t entries = size_t(u16(dir + 12)) + u16(dir + 14);
        for (size_t i = 0; i < entries; ++i) {
            const size_t entry = dir + 16 + 8 * i;
            const uint32_t target = u32(entry + 4);
            if (match(u32(entry)) && (target & 0x80000000u)) return root + (target & 0x7FFFFFFFu);
        }
        throw std::runtime_error("no such resource");
    }

    std::vector<uint8_t> bytes_;
    std::vector<Section> sections_;
    size_t directories_ = 0;
};

}  // namespace pefile
