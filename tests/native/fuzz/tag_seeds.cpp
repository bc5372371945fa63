// Seeds for the fuzz targets that take one tag's body: every DoAction and DoInitAction body
// (avm1/), DefineEditText body (text/), DefineSound body (sound/), PlaceObject3 filter list
// (filters/) and DefineShape body with its version byte in front (shapes/) of the given
// movies, under CORPUS_ROOT. Movies that cannot be read are passed over.
//   tag_seeds CORPUS_ROOT MOVIE...
#include "swfplayer/format/lzmabody.h"
#include "swfplayer/format/records.h"
#include "swfplayer/format/tags.h"

#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

constexpr size_t kBodyLimit = 64u << 20;

// The movie's tags, after the header, decompressed; empty when it is no movie.
Bytes tagStream(const Bytes& file) {
    if (file.size() < 8) return {};
    const uint32_t length = file[4] | file[5] << 8 | file[6] << 16 | uint32_t(file[7]) << 24;
    Bytes body;
    if (file[0] == 'F') {
        body.assign(file.begin() + 8, file.end());
    } else if (file[0] == 'C') {
        body.resize(std::min<size_t>(length, kBodyLimit));
        uLongf out = body.size();
        if (uncompress(body.data(), &out, file.data() + 8, uLong(file.size() - 8)) != Z_OK && out == 0) return {};
        body.resize(out);
    } else if (file[0] == 'Z' && file.size() > 17) {
        body = swf::decodeLzmaBody(file.data() + 12, file.data() + 17, file.size() - 17, kBodyLimit);
    } else {
        return {};
    }
    swf::BitReader r(body.data(), body.size());
    swf::readRect(r);
    r.align();
    const size_t start = r.position() + 4;  // frame rate and count
    if (start > body.size()) return {};
    return Bytes(body.begin() + long(start), body.end());
}

// The filter list of a PlaceObject3 body, when it has one.
Bytes filterList(swf::BitReader r) {
    const uint8_t flags = r.ui8(), more = r.ui8();
    r.ui16();                                                            // depth
    if ((more & 0x08) || ((more & 0x10) && (flags & 0x02))) r.string();  // class name
    if (flags & 0x02) r.ui16();
    if (flags & 0x04) swf::readMatrix(r);
    r.align();
    if (flags & 0x08) swf::readCxForm(r, true);
    r.align();
    if (flags & 0x10) r.ui16();
    if (flags & 0x20) r.string();
    if (flags & 0x40) r.ui16();
    if (!(more & 0x01) || !r.ok()) return {};
    return Bytes(r.current(), r.current() + r.remaining());
}

void save(const fs::path& folder, const std::string& name, const Bytes& bytes) {
    if (bytes.empty()) return;
    fs::create_directories(folder);
    std::ofstream(folder / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: tag_seeds CORPUS_ROOT MOVIE...\n");
        return 2;
    }
    const fs::path root = argv[1];
    for (int i = 2; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const Bytes tags = tagStream(file);
        // Named after the movie's folder (the samples are all test.swf) and the tag's place.
        const fs::path path = fs::absolute(argv[i]);
        const std::string stem = path.parent_path().filename().string() + "-" + path.stem().string();
        swf::BitReader stream(tags.data(), tags.size());
        swf::Tag tag;
        for (int n = 0; swf::nextTag(stream, tag); ++n) {
            const std::string name = stem + "-" + std::to_string(n);
            const Bytes body(tag.body.current(), tag.body.current() + tag.body.remaining());
            switch (tag.code) {
            case swf::kTagDoAction:
                save(root / "avm1", name, body);
                break;
            case swf::kTagDoInitAction:
                if (body.size() > 2) save(root / "avm1", name, Bytes(body.begin() + 2, body.end()));
                break;
            case swf::kTagDefineEditText:
                save(root / "text", name, body);
                break;
            case swf::kTagDefineSound:
                save(root / "sound", name, body);
                break;
            case swf::kTagPlaceObject3:
                save(root / "filters", name, filterList(tag.body));
                break;
            case swf::kTagDefineShape:
            case swf::kTagDefineShape2:
            case swf::kTagDefineShape3:
            case swf::kTagDefineShape4: {
                const uint8_t version = tag.code == swf::kTagDefineShape    ? 0
                                        : tag.code == swf::kTagDefineShape2 ? 1
                                        : tag.code == swf::kTagDefineShape3 ? 2
                                                                            : 3;
                Bytes seed{version};
                seed.insert(seed.end(), body.begin(), body.end());
                save(root / "shapes", name, seed);
                break;
            }
            default:
                break;
            }
        }
    }
    return 0;
}
