// Whole SWF files: the header (FWS or zlib-compressed CWS) and the tag streams of the main
// timeline and of sprites, with helpers for the tags fixtures and the sample movie use.
#pragma once

#include "swfwriter/shapewriter.h"
#include "swfwriter/soundwriter.h"

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace swfwriter {

// One value of a Push record.
struct PushValue {
    PushValue(const char* s) : type(0), text(s) {}
    PushValue(std::string s) : type(0), text(std::move(s)) {}
    PushValue(double d) : type(6), number(d) {}
    PushValue(int i) : type(7), number(i) {}
    static PushValue reg(uint8_t r) {
        PushValue v(0);
        v.type = 4;
        v.number = r;
        return v;
    }
    // Types 2 and 3: no payload.
    static PushValue null() {
        PushValue v(0);
        v.type = 2;
        return v;
    }
    static PushValue undefined() {
        PushValue v(0);
        v.type = 3;
        return v;
    }
    static PushValue boolean(bool b) {
        PushValue v(0);
        v.type = 5;
        v.number = b;
        return v;
    }
    uint8_t type;  // the Push record's type byte
    std::string text;
    double number = 0;
};

// ACTIONRECORDs. Besides the timeline-control helpers, a small assembler for script
// fixtures: pushes, named branch targets, register stores and function definitions whose
// bodies are Actions of their own. bytes() ends the list.
class Actions {
public:
    Actions& nextFrame() { return record(0x04); }
    Actions& previousFrame() { return record(0x05); }
    Actions& play() { return record(0x06); }
    Actions& stop() { return record(0x07); }
    Actions& gotoFrame(uint16_t zeroBasedFrame);
    Actions& gotoLabel(const std::string& label);
    Actions& setTarget(const std::string& path);
    // Any other record: code ≥ 0x80 gets a length and the payload.
    Actions& record(uint8_t code, const Bytes& payload = {});

    Actions& push(std::initializer_list<PushValue> values);
    // Another list's records (branches resolved within it) after these.
    Actions& append(const Actions& more);
    Actions& storeRegister(uint8_t r);
    // A branch target here; jump() and ifTrue() may name it before or after it is placed.
    Actions& label(const std::string& name);
    Actions& jump(const std::string& target) { return branch(0x99, target); }
    Actions& ifTrue(const std::string& target) { return branch(0x9D, target); }
    // DefineFunction: parameters by name.
    Actions& defineFunction(const std::string& name, const std::vector<std::string>& params, const Actions& body);
    // DefineFunction2: each parameter in a register (0: by name), preload/suppress flags.
    Actions& defineFunction2(const std::string& name, uint8_t registerCount, uint16_t flags,
                             const std::vector<std::pair<uint8_t, std::string>>& params, const Actions& body);

    // The records with branches resolved, without the end marker.
    Bytes code() const;
    Bytes bytes() const;

private:
    Actions& branch(uint8_t code, const std::string& target);

    Bytes out_;
    std::vector<std::pair<std::string, size_t>> labels_;
    std::vector<std::pair<std::string, size_t>> branches_;  // target, offset of the SI16
};

// PlaceObject2/3 fields; absent optionals are not written.
struct Place {
    uint16_t depth = 1;
    bool move = false;
    std::optional<uint16_t> character;
    std::optional<Matrix> matrix;
    std::optional<CxForm> cxform;
    std::optional<uint16_t> ratio;
    std::optional<std::string> name;
    std::optional<uint16_t> clipDepth;
    std::optional<uint8_t> blendMode;    // PlaceObject3 only
    Bytes filters;                       // PlaceObject3 only: a FILTERLIST, or none if empty
    std::optional<uint8_t> bitmapCache;  // PlaceObject3 only
    bool visibleFlag = false;            // PlaceObject3: write Visible = visible
    bool visible = true;
    // onClipEvent handlers: the events each runs on (the 32-bit flags of SWF 6 and later) and
    // its code.
    std::vector<std::pair<uint32_t, Actions>> clipActions;
};

// One character of a DefineButton2 button and the states it shows in (bits: 1 up, 2 over,
// 4 down, 8 hit test).
struct ButtonRecord {
    uint16_t character = 0;
    uint16_t depth = 1;
    Matrix matrix;
    uint8_t states = 0x0F;
};

// Start and end values of a morph style.
struct MorphFillStyle {
    uint8_t type = swf::kFillSolid;
    Rgba startColor, endColor;
    Matrix startMatrix, endMatrix;
    Gradient startGradient, endGradient;  // same number of stops; focal points for focal fills
    uint16_t bitmapId = 0;
};

struct MorphLineStyle {
    uint16_t startWidth = 20, endWidth = 20;
    Rgba startColor, endColor;
};

// A tag stream: the main timeline's or a sprite's.
class TagStream {
public:
    // Appends a tag; the long header form is used when the body needs it or when forced.
    void tag(uint16_t code, const Bytes& body, bool longForm = false);

    void placeObject(uint16_t character, uint16_t depth, const Matrix& m,
                     const std::optional<CxForm>& cx = std::nullopt);
    void placeObject2(const Place& p);
    void placeObject3(const Place& p);
    void removeObject(uint16_t character, uint16_t depth);
    void removeObject2(uint16_t depth);
    void showFrame();
    void frameLabel(const std::string& name);
    void doAction(const Actions& actions);
    void setBackgroundColor(Rgba c);
    void startSound(uint16_t sound, const SoundStyle& style = {});
    // SoundStreamHead2 with the same playback and stream format (soundFormat's byte); MP3
    // heads also get their LatencySeek.
    void soundStreamHead2(uint8_t format, uint16_t samplesPerBlock, int16_t latencySeek = 0);
    void soundStreamBlock(const Bytes& data);
    // VideoFrame: one packet of a video stream, as its codec stores it.
    void videoFrame(uint16_t stream, uint16_t frame, const Bytes& packet);
    void end();

    // Frames counted from ShowFrame tags, for the header and sprite frame counts.
    uint16_t frameCount() const { return frames_; }
    const Bytes& bytes() const { return data_; }

private:
    Bytes data_;
    uint16_t frames_ = 0;
};

enum class Compression { kNone, kZlib };

class Movie : public TagStream {
public:
    Movie(uint8_t version, Rect frameSize, double frameRate);

    void fileAttributes(uint8_t flags) { tag(swf::kTagFileAttributes, {flags, 0, 0, 0}); }
    // shapeVersion 1–4 gives DefineShape … DefineShape4.
    void defineShape(uint16_t id, const Shape& shape, int shapeVersion = 3);
    void defineSprite(uint16_t id, const TagStream& timeline);
    // DefineButton2 without actions.
    void defineButton2(uint16_t id, const std::vector<ButtonRecord>& records, bool trackAsMenu = false);
    void defineMorphShape(uint16_t id, const std::vector<MorphFillStyle>& fills,
                          const std::vector<MorphLineStyle>& lines, const Shape& start, const Shape& end);
    // format 3 (colour-mapped, colorTable given), 4 (15-bit, Lossless only) or 5; pixels are
    // the uncompressed rows as the format lays them out, compressed here.
    void defineBitsLossless(uint16_t id, bool withAlpha, uint8_t format, uint16_t width, uint16_t height,
                            const Bytes& colorTable, const Bytes& pixels);
    void defineBitsJpeg2(uint16_t id, const Bytes& image);
    void defineBitsJpeg3(uint16_t id, const Bytes& image, const Bytes& alpha);
    void jpegTables(const Bytes& tables);
    void defineBits(uint16_t id, const Bytes& imageWithoutTables);
    // data as the format stores it (MP3: SeekSamples, then the frames).
    void defineSound(uint16_t id, uint8_t format, uint32_t sampleCount, const Bytes& data);
    // DefineVideoStream; flags are VideoFlagsDeblocking (bits 1-3) and VideoFlagsSmoothing
    // (bit 0).
    void defineVideoStream(uint16_t id, uint16_t frameCount, uint16_t width, uint16_t height, uint8_t flags,
                           uint8_t codec);
    void exportAssets(const std::vector<std::pair<uint16_t, std::string>>& names);

    // The complete file; FrameCount is the number of ShowFrame tags written.
    Bytes finish(Compression c = Compression::kNone) const;

private:
    uint8_t version_;
    Rect frameSize_;
    double frameRate_;
};

// zlib compression for CWS files and bitmap data.
Bytes zlibCompress(const Bytes& data);

}  // namespace swfwriter
