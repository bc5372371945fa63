/*
 * Builds SWF tags and whole files in memory. Each tag helper fills a BitWriter with the body and
 * hands it to TagStream::tag, which puts the record header in front and appends both to one
 * growing buffer. Action lists hold branch targets by name until code() works out the offsets, so
 * a doAction or clip handler takes finished bytes. A sprite is a separate TagStream whose bytes
 * are copied into the movie, and Movie::finish wraps the main timeline in the file header. No End
 * tag is added on the way, so end() has to be called on each timeline before it is used.
 */
#include "swfwriter/moviewriter.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace swfwriter {

Actions& Actions::gotoFrame(uint16_t zeroBasedFrame) {
    BitWriter p;
    p.ui16(zeroBasedFrame);
    return record(0x81, p.data());
}

Actions& Actions::gotoLabel(const std::string& label) {
    BitWriter p;
    p.string(label);
    return record(0x8C, p.data());
}

Actions& Actions::setTarget(const std::string& path) {
    BitWriter p;
    p.string(path);
    return record(0x8B, p.data());
}

// Codes below 0x80 are written as the single code byte, and a payload passed with one is dropped.
// The length field has 16 bits, so a payload may hold at most 65535 bytes.
Actions& Actions::record(uint8_t code, const Bytes& payload) {
    BitWriter w;
    w.ui8(code);
    if (code >= 0x80) {
        w.ui16(static_cast<uint16_t>(payload.size()));
        w.bytes(payload);
    }
    const Bytes& b = w.data();
    out_.insert(out_.end(), b.begin(), b.end());
    return *this;
}

// Puts all the values in one record, each as a type byte followed by its data. A single integer 1
// becomes 96 05 00 07 01 00 00 00: the code, a length of 5, type 7 and the four-byte value.
Actions& Actions::push(std::initializer_list<PushValue> values) {
    BitWriter p;
    for (const PushValue& v : values) {
        p.ui8(v.type);
        switch (v.type) {
        case 0:
            p.string(v.text);
            break;
        case 2:
        case 3:
            break;
        case 4:
        case 5:
            p.ui8(static_cast<uint8_t>(v.number));
            break;
        case 6: {
            // A double is stored as two little-endian halves, the high half first.
            uint64_t bits;
            std::memcpy(&bits, &v.number, sizeof bits);
            // For 1.0 the bits are 3FF0000000000000, so the bytes written are 00 00 F0 3F 00 00 00
            // 00.
            p.ui32(static_cast<uint32_t>(bits >> 32));
            p.ui32(static_cast<uint32_t>(bits));
            break;
        }
        default:
            // Integers pass through int32_t because converting a negative double straight to an
            // unsigned type is undefined; this way -1 is written as FF FF FF FF.
            p.ui32(static_cast<uint32_t>(static_cast<int32_t>(v.number)));
            break;
        }
    }
    return record(0x96, p.data());
}

// Labels of the other list are not taken over, so both lists may use the same names, but a branch
// in one cannot reach a label in the other. The copied branches stay right at their new position
// because their offsets are relative.
Actions& Actions::append(const Actions& more) {
    Bytes code = more.code();
    out_.insert(out_.end(), code.begin(), code.end());
    return *this;
}

Actions& Actions::storeRegister(uint8_t r) { return record(0x87, Bytes{r}); }

// Records where the next record will start. If a name is placed twice, code() uses the first one.
Actions& Actions::label(const std::string& name) {
    labels_.emplace_back(name, out_.size());
    return *this;
}

// Writes a two-byte zero placeholder and remembers where it begins, since the target may not be
// placed yet. Those two bytes are the last ones just written, hence size minus 2.
Actions& Actions::branch(uint8_t code, const std::string& target) {
    record(code, Bytes{0, 0});
    branches_.emplace_back(target, out_.size() - 2);
    return *this;
}

// The record's own length covers only the name, the parameters and the body size; the body follows
// after the record. Its branches are resolved on their own, so they cannot leave the function,
// while a branch in this list may jump over it because label positions count the body bytes too.
Actions& Actions::defineFunction(const std::string& name, const std::vector<std::string>& params, const Actions& body) {
    Bytes code = body.code();
    BitWriter p;
    p.string(name);
    p.ui16(static_cast<uint16_t>(params.size()));
    for (const std::string& param : params) p.string(param);
    p.ui16(static_cast<uint16_t>(code.size()));
    record(0x9B, p.data());
    out_.insert(out_.end(), code.begin(), code.end());
    return *this;
}

// Works like defineFunction, with the register count and flags ahead of the parameters and a
// register byte before each parameter name.
Actions& Actions::defineFunction2(const std::string& name, uint8_t registerCount, uint16_t flags,
                                  const std::vector<std::pair<uint8_t, std::string>>& params, const Actions& body) {
    Bytes code = body.code();
    BitWriter p;
    p.string(name);
    p.ui16(static_cast<uint16_t>(params.size()));
    p.ui8(registerCount);
    p.ui16(flags);
    for (const auto& [reg, param] : params) {
        p.ui8(reg);
        p.string(param);
    }
    p.ui16(static_cast<uint16_t>(code.size()));
    record(0x8E, p.data());
    out_.insert(out_.end(), code.begin(), code.end());
    return *this;
}

// Patches a copy, so the list can still be extended and resolved again later. A branch to a name
// that was never placed throws, and the check comes only here, not when the branch is added.
Bytes Actions::code() const {
    Bytes out = out_;
    for (const auto& branch : branches_) {
        const std::string& target = branch.first;
        const size_t at = branch.second;
        auto label = std::find_if(labels_.begin(), labels_.end(), [&](const auto& l) { return l.first == target; });
        if (label == labels_.end()) throw std::invalid_argument("no label " + target);
        // Offsets count from the end of the branch record.
        auto offset = static_cast<int16_t>(static_cast<ptrdiff_t>(label->second) - static_cast<ptrdiff_t>(at + 2));
        // A jump at offset 0 has its field at 3 and ends at 5: a label at 10 gives 5, written 05
        // 00, and a label at 0 gives -5, written FB FF. Distances must fit in a signed 16-bit
        // value.
        out[at] = static_cast<uint8_t>(offset);
        out[at + 1] = static_cast<uint8_t>(static_cast<uint16_t>(offset) >> 8);
    }
    return out;
}

// The zero byte ends the action list. Function bodies and append() take code() instead, because
// this byte would end the enclosing list early.
Bytes Actions::bytes() const {
    Bytes out = code();
    out.push_back(0);
    return out;
}

void TagStream::tag(uint16_t code, const Bytes& body, bool longForm) {
    BitWriter w;
    // A length of 0x3F in the low six bits announces the 32-bit length, so 62 bytes is the most
    // the short form can carry. Code 9 with 3 bytes gives 9 * 64 + 3 = 0x0243, written 43 02.
    if (body.size() < 0x3F && !longForm) {
        w.ui16(static_cast<uint16_t>(code << 6 | body.size()));
    } else {
        w.ui16(static_cast<uint16_t>(code << 6 | 0x3F));
        w.ui32(static_cast<uint32_t>(body.size()));
    }
    w.bytes(body);
    const Bytes& b = w.data();
    data_.insert(data_.end(), b.begin(), b.end());
    // Counting here also catches ShowFrame tags written through tag() directly, which keeps the
    // header and sprite frame counts in step.
    if (code == swf::kTagShowFrame) ++frames_;
}

void TagStream::placeObject(uint16_t character, uint16_t depth, const Matrix& m, const std::optional<CxForm>& cx) {
    BitWriter w;
    w.ui16(character);
    w.ui16(depth);
    writeMatrix(w, m);
    // This tag has no flag for the colour transform; a reader sees that it is there because bytes
    // remain in the body.
    if (cx) writeCxForm(w, *cx, false);
    tag(swf::kTagPlaceObject, w.data());
}

namespace {

// Each test here must match the bit placeFlags() sets for the same field, since a reader finds the
// fields by those flags alone.
void writePlaceFields(BitWriter& w, const Place& p) {
    if (p.character) w.ui16(*p.character);
    if (p.matrix) writeMatrix(w, *p.matrix);
    if (p.cxform) writeCxForm(w, *p.cxform, true);
    if (p.ratio) w.ui16(*p.ratio);
    if (p.name) w.string(*p.name);
    if (p.clipDepth) w.ui16(*p.clipDepth);
    if (p.clipActions.empty()) return;
    uint32_t all = 0;
    // The events of all handlers are joined ahead of the list: handlers for 1 and 2 give 3.
    for (const auto& [events, code] : p.clipActions) all |= events;
    w.ui16(0);  // reserved
    w.ui32(all);
    for (const auto& [events, code] : p.clipActions) {
        const Bytes body = code.bytes();
        w.ui32(events);
        // The size includes the end byte that bytes() adds, so even an empty handler counts 1.
        w.ui32(static_cast<uint32_t>(body.size()));
        w.bytes(body);
    }
    w.ui32(0);  // the end of the handlers
}

// A new character with a matrix gives 0x06; a move that changes only the matrix gives 0x05.
// Optionals are tested for presence, so a ratio or clip depth of 0 still sets its bit.
uint8_t placeFlags(const Place& p) {
    return static_cast<uint8_t>((p.clipActions.empty() ? 0 : 0x80) | (p.clipDepth ? 0x40 : 0) | (p.name ? 0x20 : 0) |
                                (p.ratio ? 0x10 : 0) | (p.cxform ? 0x08 : 0) | (p.matrix ? 0x04 : 0) |
                                (p.character ? 0x02 : 0) | (p.move ? 0x01 : 0));
}

}  // namespace

void TagStream::placeObject2(const Place& p) {
    BitWriter w;
    w.ui8(placeFlags(p));
    w.ui16(p.depth);
    writePlaceFields(w, p);
    tag(swf::kTagPlaceObject2, w.data());
}

void TagStream::placeObject3(const Place& p) {
    BitWriter w;
    w.ui8(placeFlags(p));
    w.ui8(static_cast<uint8_t>((p.visibleFlag ? 0x20 : 0) | (p.bitmapCache ? 0x04 : 0) | (p.blendMode ? 0x02 : 0) |
                               (p.filters.empty() ? 0 : 0x01)));
    w.ui16(p.depth);
    writePlaceFields(w, p);
    w.bytes(p.filters);
    if (p.blendMode) w.ui8(*p.blendMode);
    if (p.bitmapCache) w.ui8(*p.bitmapCache);
    // Setting visible to false has no effect unless visibleFlag is set too.
    if (p.visibleFlag) w.ui8(p.visible ? 1 : 0);
    tag(swf::kTagPlaceObject3, w.data());
}

void TagStream::removeObject(uint16_t character, uint16_t depth) {
    BitWriter w;
    w.ui16(character);
    w.ui16(depth);
    tag(swf::kTagRemoveObject, w.data());
}

void TagStream::removeObject2(uint16_t depth) {
    BitWriter w;
    w.ui16(depth);
    tag(swf::kTagRemoveObject2, w.data());
}

void TagStream::showFrame() { tag(swf::kTagShowFrame, {}); }

void TagStream::frameLabel(const std::string& name) {
    BitWriter w;
    w.string(name);
    tag(swf::kTagFrameLabel, w.data());
}

void TagStream::doAction(const Actions& actions) { tag(swf::kTagDoAction, actions.bytes()); }

void TagStream::setBackgroundColor(Rgba c) { tag(swf::kTagSetBackgroundColor, {c.r, c.g, c.b}); }

void TagStream::end() { tag(swf::kTagEnd, {}); }

void TagStream::startSound(uint16_t sound, const SoundStyle& style) {
    BitWriter w;
    w.ui16(sound);
    w.bytes(soundInfo(style));
    tag(swf::kTagStartSound, w.data());
}

void TagStream::soundStreamHead2(uint8_t format, uint16_t samplesPerBlock, int16_t latencySeek) {
    BitWriter w;
    // The first byte describes playback and leaves the codec bits zero; the second describes the
    // stream with its codec. A format of 0x2F is written as 0F 2F.
    w.ui8(format & 0x0F);
    w.ui8(format);
    w.ui16(samplesPerBlock);
    if ((format >> 4) == swf::kCodecMp3) w.si16(latencySeek);
    tag(swf::kTagSoundStreamHead2, w.data());
}

void TagStream::soundStreamBlock(const Bytes& data) { tag(swf::kTagSoundStreamBlock, data, true); }

Movie::Movie(uint8_t version, Rect frameSize, double frameRate)
    : version_(version), frameSize_(frameSize), frameRate_(frameRate) {}

void Movie::defineShape(uint16_t id, const Shape& shape, int shapeVersion) {
    static const uint16_t codes[] = {swf::kTagDefineShape, swf::kTagDefineShape2, swf::kTagDefineShape3,
                                     swf::kTagDefineShape4};
    BitWriter w;
    w.ui16(id);
    Rect b = shape.bounds();
    writeRect(w, b);
    if (shapeVersion == 4) {
        writeRect(w, b);  // edge bounds; strokes are not subtracted here
        w.ui8(0);
    }
    w.bytes(shape.encodeWithStyle(shapeVersion));
    // The clamp keeps the index inside the table of four codes: version 4 picks entry 3.
    tag(codes[std::min(std::max(shapeVersion, 1), 4) - 1], w.data());
}

// Copies the timeline as it stands, so tags added to it afterwards do not reach the sprite.
void Movie::defineSprite(uint16_t id, const TagStream& timeline) {
    BitWriter w;
    w.ui16(id);
    w.ui16(timeline.frameCount());
    w.bytes(timeline.bytes());
    tag(swf::kTagDefineSprite, w.data());
}

void Movie::defineButton2(uint16_t id, const std::vector<ButtonRecord>& records, bool trackAsMenu) {
    BitWriter w;
    w.ui16(id);
    w.ui8(trackAsMenu ? 1 : 0);
    w.ui16(0);  // no actions
    for (const ButtonRecord& r : records) {
        // The upper bits would announce filters or a blend mode, which are not written here. At
        // least one state bit must be set, as a zero byte in this place ends the record list.
        w.ui8(r.states & 0x0F);
        w.ui16(r.character);
        w.ui16(r.depth);
        writeMatrix(w, r.matrix);
        writeCxForm(w, CxForm{}, true);
    }
    w.ui8(0);
    tag(swf::kTagDefineButton2, w.data());
}

// The tag stores an offset to the end edges ahead of the styles and start edges, so those two are
// encoded separately first and their sizes added up.
void Movie::defineMorphShape(uint16_t id, const std::vector<MorphFillStyle>& fills,
                             const std::vector<MorphLineStyle>& lines, const Shape& start, const Shape& end) {
    BitWriter w;
    w.ui16(id);
    writeRect(w, start.bounds());
    writeRect(w, end.bounds());
    BitWriter styles;
    // Counts up to 254 take one byte; from 255 on, 0xFF is followed by the 16-bit count, so 255 is
    // written FF FF 00.
    styles.ui8(fills.size() >= 0xFF ? 0xFF : static_cast<uint8_t>(fills.size()));
    if (fills.size() >= 0xFF) styles.ui16(static_cast<uint16_t>(fills.size()));
    for (const MorphFillStyle& f : fills) {
        styles.ui8(f.type);
        if (f.type == swf::kFillSolid) {
            writeColor(styles, f.startColor, true);
            writeColor(styles, f.endColor, true);
        } else if (f.type >= swf::kFillRepeatingBitmap) {
            styles.ui16(f.bitmapId);
            writeMatrix(styles, f.startMatrix);
            writeMatrix(styles, f.endMatrix);
        } else {
            writeMatrix(styles, f.startMatrix);
            writeMatrix(styles, f.endMatrix);
            const Gradient& s = f.startGradient;
            // Spread 1, interpolation 0 and three stops pack to 0x43. Only four bits hold the
            // count, while the loop below writes every stop, so a gradient may have at most 15.
            styles.ui8(static_cast<uint8_t>((s.spread & 3) << 6 | (s.interpolation & 3) << 4 | (s.stops.size() & 15)));
            for (size_t i = 0; i < s.stops.size(); ++i) {
                styles.ui8(s.stops[i].ratio);
                writeColor(styles, s.stops[i].color, true);
                // Start and end stops are written in pairs. An end gradient with fewer stops makes
                // at() throw; extra end stops are ignored.
                const GradientStop& e = f.endGradient.stops.at(i);
                styles.ui8(e.ratio);
                writeColor(styles, e.color, true);
            }
            if (f.type == swf::kFillFocalGradient) {
                styles.fixed8(f.startGradient.focalPoint);
                styles.fixed8(f.endGradient.focalPoint);
            }
        }
    }
    styles.ui8(lines.size() >= 0xFF ? 0xFF : static_cast<uint8_t>(lines.size()));
    if (lines.size() >= 0xFF) styles.ui16(static_cast<uint16_t>(lines.size()));
    for (const MorphLineStyle& l : lines) {
        styles.ui16(l.startWidth);
        styles.ui16(l.endWidth);
        writeColor(styles, l.startColor, true);
        writeColor(styles, l.endColor, true);
    }
    Bytes startEdges = start.encodeRecords();
    const Bytes& styleBytes = styles.data();
    // Offset counts the bytes from after the Offset field to the end edges.
    w.ui32(static_cast<uint32_t>(styleBytes.size() + startEdges.size()));
    w.bytes(styleBytes);
    w.bytes(startEdges);
    w.bytes(end.encodeRecords(false));
    tag(swf::kTagDefineMorphShape, w.data());
}

void Movie::defineBitsLossless(uint16_t id, bool withAlpha, uint8_t format, uint16_t width, uint16_t height,
                               const Bytes& colorTable, const Bytes& pixels) {
    BitWriter w;
    w.ui16(id);
    w.ui8(format);
    w.ui16(width);
    w.ui16(height);
    size_t entrySize = withAlpha ? 4 : 3;
    // The table size is stored less one so that 256 entries fit in a byte: 1024 bytes of RGBA give
    // 255. The table needs at least one entry.
    if (format == 3) w.ui8(static_cast<uint8_t>(colorTable.size() / entrySize - 1));
    // Colour table and pixels form a single zlib stream, table first. For the other formats the
    // table should be empty, or its bytes would be read as pixels.
    Bytes raw = colorTable;
    raw.insert(raw.end(), pixels.begin(), pixels.end());
    w.bytes(zlibCompress(raw));
    tag(withAlpha ? swf::kTagDefineBitsLossless2 : swf::kTagDefineBitsLossless, w.data(), true);
}

void Movie::defineBitsJpeg2(uint16_t id, const Bytes& image) {
    BitWriter w;
    w.ui16(id);
    w.bytes(image);
    tag(swf::kTagDefineBitsJpeg2, w.data(), true);
}

void Movie::defineBitsJpeg3(uint16_t id, const Bytes& image, const Bytes& alpha) {
    BitWriter w;
    w.ui16(id);
    // The image length tells a reader where the compressed alpha data begins.
    w.ui32(static_cast<uint32_t>(image.size()));
    w.bytes(image);
    w.bytes(zlibCompress(alpha));
    tag(swf::kTagDefineBitsJpeg3, w.data(), true);
}

void Movie::jpegTables(const Bytes& tables) { tag(swf::kTagJpegTables, tables, true); }

// The image lacks its encoding tables, so the movie also needs a jpegTables() tag for it to
// decode.
void Movie::defineBits(uint16_t id, const Bytes& imageWithoutTables) {
    BitWriter w;
    w.ui16(id);
    w.bytes(imageWithoutTables);
    tag(swf::kTagDefineBits, w.data(), true);
}

void Movie::defineSound(uint16_t id, uint8_t format, uint32_t sampleCount, const Bytes& data) {
    BitWriter w;
    w.ui16(id);
    w.ui8(format);
    w.ui32(sampleCount);
    w.bytes(data);
    tag(swf::kTagDefineSound, w.data(), true);
}

void Movie::defineVideoStream(uint16_t id, uint16_t frameCount, uint16_t width, uint16_t height, uint8_t flags,
                              uint8_t codec) {
    BitWriter w;
    w.ui16(id);
    w.ui16(frameCount);
    w.ui16(width);
    w.ui16(height);
    w.ui8(flags);
    w.ui8(codec);
    tag(swf::kTagDefineVideoStream, w.data());
}

void TagStream::videoFrame(uint16_t stream, uint16_t frame, const Bytes& packet) {
    BitWriter w;
    w.ui16(stream);
    w.ui16(frame);
    w.bytes(packet);
    tag(swf::kTagVideoFrame, w.data(), true);
}

void Movie::exportAssets(const std::vector<std::pair<uint16_t, std::string>>& names) {
    BitWriter w;
    w.ui16(static_cast<uint16_t>(names.size()));
    for (const auto& [id, name] : names) {
        w.ui16(id);
        w.string(name);
    }
    tag(swf::kTagExportAssets, w.data());
}

// Leaves the movie unchanged, so the same content can be written both plain and compressed. The
// part after the first eight bytes is built on its own because only that part is compressed.
Bytes Movie::finish(Compression c) const {
    BitWriter body;
    writeRect(body, frameSize_);
    // The rate is stored in 8.8 fixed point: 12.5 becomes 3200, or 0x0C80, written 80 0C. It has
    // to stay below 256.
    body.ui16(static_cast<uint16_t>(std::lround(frameRate_ * 256.0)));
    body.ui16(frameCount());
    body.bytes(bytes());
    Bytes rest = body.data();

    BitWriter w;
    w.ui8(c == Compression::kZlib ? 'C' : 'F');
    w.ui8('W');
    w.ui8('S');
    w.ui8(version_);
    // The length is that of the uncompressed file, including these eight bytes, even when the rest
    // is compressed.
    w.ui32(static_cast<uint32_t>(rest.size() + 8));
    w.bytes(c == Compression::kZlib ? zlibCompress(rest) : rest);
    return w.data();
}

Bytes zlibCompress(const Bytes& data) {
    // compressBound gives the largest size the result can have, so the buffer cannot be too small.
    // compress2 then replaces size with the length really used, and the buffer is cut to it.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    Bytes out(size);
    if (compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), 9) != Z_OK)
        throw std::runtime_error("zlib compression failed");
    out.resize(size);
    return out;
}

}  // namespace swfwriter
