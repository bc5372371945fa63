/*
 * Looks for damage in a movie by reading its header, unpacking the body as the signature says and
 * walking the main tags without interpreting their contents. The body's length is compared with
 * the one the header declares, then each tag's length with the bytes that remain. The first
 * problem found is returned as text. An empty result can also mean that the header was too short
 * or foreign to judge, so callers run the loader first, as LoadPlayableMovie does.
 */
#include "saverpack/movieproblem.h"

#include "swfplayer/base/limits.h"
#include "swfplayer/format/lzmabody.h"
#include "swfplayer/format/zlibbody.h"

#include <algorithm>

namespace saverpack {

namespace {

std::string Bytes(size_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

}  // namespace

std::string MovieProblem(const std::vector<uint8_t>& bytes) {
    if (bytes.size() < 8) return "";  // the loader names this
    const bool zlib = bytes[0] == 'C', lzma = bytes[0] == 'Z';
    if (bytes[1] != 'W' || bytes[2] != 'S' || (bytes[0] != 'F' && !zlib && !lzma)) return "";
    const int version = bytes[3];
    if (version > kNewestSwfVersion)
        return "SWF version " + std::to_string(version) + " is newer than any this player reads (1 to " +
               std::to_string(kNewestSwfVersion) + "); the header is damaged or from an unknown format";
    // The top byte is widened to unsigned before the shift; as an int, a value of 0x80 or more
    // would run into the sign bit.
    const uint32_t declared = bytes[4] | bytes[5] << 8 | bytes[6] << 16 | uint32_t(bytes[7]) << 24;
    if (declared < 8) return "";
    const size_t bodyLength = declared - 8;
    // Checked before anything is unpacked, so a damaged length field cannot ask for a huge body.
    if (bodyLength > swf::kMaxMovieBytes)
        return "its header declares " + Bytes(declared) + ", more than the " + Bytes(swf::kMaxMovieBytes + 8) +
               " the player reads";

    std::vector<uint8_t> body;
    if (zlib) {
        body = swf::inflateZlibBody(bytes.data() + 8, bytes.size() - 8, bodyLength);
        if (body.size() < bodyLength)
            return "its compressed body decompresses to " + Bytes(body.size()) + ", not to the " + Bytes(bodyLength) +
                   " its header declares: the file is cut short or damaged";
    } else if (lzma) {
        // An LZMA movie has 8 bytes of common header, 4 of compressed length and 5 of LZMA
        // properties, so the packed data starts at 17.
        if (bytes.size() < 17) return "";
        body = swf::decodeLzmaBody(bytes.data() + 12, bytes.data() + 17, bytes.size() - 17, bodyLength);
        if (body.size() < bodyLength)
            return "its LZMA body decompresses to " + Bytes(body.size()) + ", not to the " + Bytes(bodyLength) +
                   " its header declares: the file is cut short or damaged";
    } else {
        if (bytes.size() < declared)
            return "the file is cut short: it has " + Bytes(bytes.size()) + " of the " + Bytes(declared) +
                   " its header declares";
        body.assign(bytes.begin() + 8, bytes.begin() + declared);
    }
    body.resize(std::min(body.size(), bodyLength));

    // The stage rectangle (5 bits of field width, then four fields), the rate and the count.
    if (body.empty()) return "";
    const int bits = body[0] >> 3;
    // Bits are rounded up to whole bytes, then 2 bytes of rate and 2 of frame count are added.
    // With 15-bit fields: 5 + 60 = 65 bits, 9 bytes, and the tags start at 13.
    size_t at = (5 + 4 * size_t(bits) + 7) / 8 + 4;
    if (at > body.size()) return "";  // the loader names this
    size_t tags = 0;
    while (at < body.size()) {
        if (body.size() - at < 2)
            return "the movie is cut short: its last tag header has only " + Bytes(body.size() - at);
        // The upper 10 bits are the code and the lower 6 the length: 0x0243 is code 9 with 3
        // bytes. A length of 63 means that the real one follows in 4 bytes.
        const unsigned codeAndLength = body[at] | body[at + 1] << 8;
        size_t length = codeAndLength & 0x3F;
        at += 2;
        if (length == 0x3F) {
            if (body.size() - at < 4) return "the movie is cut short inside the header of a long tag";
            length = body[at] | body[at + 1] << 8 | body[at + 2] << 16 | size_t(body[at + 3]) << 24;
            at += 4;
        }
        const unsigned code = codeAndLength >> 6;
        // The walk stops here before End is counted, so a movie with nothing but End has no tags.
        // A stream that runs out exactly after a tag, without End, is accepted.
        if (code == 0) break;  // End
        if (length > body.size() - at)
            return "the movie is cut short: tag " + std::to_string(tags + 1) + " (code " + std::to_string(code) +
                   ") declares " + Bytes(length) + " but only " + Bytes(body.size() - at) + " follow";
        at += length;
        ++tags;
    }
    if (tags == 0) return "the movie holds no tags: there is nothing to show";
    return "";
}

}  // namespace saverpack
