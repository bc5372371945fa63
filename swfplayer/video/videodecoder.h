// The decoders of embedded video (libavcodec): one stream's packets in, pictures out, as
// the codec's own decoder gives them (planes of Y, U, V and alpha, or BGR rows).
#pragma once

#include "swfplayer/format/bitmap.h"
#include "swfplayer/format/videostream.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace swf {

enum class PictureFormat : uint8_t {
    kYuv420,   // Y, U, V planes, chroma halved both ways (rounded up)
    kYuva420,  // the same with a full-size alpha plane
    kBgr24,    // one plane of blue, green, red bytes per pixel
};

// A decoded picture with its planes tightly packed, rows top-down.
struct VideoPicture {
    PictureFormat format = PictureFormat::kYuv420;
    int width = 0, height = 0;
    std::vector<uint8_t> planes[4];
};

// Whether a packet of that codec starts a picture that needs no earlier one.
bool isKeyFrame(uint8_t codec, const uint8_t* data, size_t size);

class VideoDecoder {
public:
    // A decoder for a stream of DefineVideoStream's codec and deblocking field; ok() is
    // false for a codec that is not decoded.
    VideoDecoder(uint8_t codec, uint8_t deblocking, int width, int height);
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    bool ok() const { return context_ != nullptr; }
    uint8_t codec() const { return codec_; }
    // Decodes one packet; true when it gave a picture (of at most kMaxVideoFramePixels).
    bool decode(const uint8_t* data, size_t size, bool key);
    // Deblocking as DefineVideoStream gives it, for the packets from now on.
    void setDeblocking(uint8_t deblocking);
    // The size of the pictures the stream codes now (what a packet costs to decode), 0 when
    // none was read.
    size_t codedPixels() const;
    // Forgets the pictures decoded so far, before decoding from a key frame again.
    void reset();
    // The last picture, as premultiplied pixels (BT.601 studio range colours) or as the
    // decoder's planes.
    void toBitmap(Bitmap& out) const;
    void picture(VideoPicture& out) const;

private:
    uint8_t codec_;
    AVCodecContext* context_ = nullptr;
    AVFrame* frame_ = nullptr;  // the last usable picture
    AVFrame* received_ = nullptr;
    AVPacket* packet_ = nullptr;
    bool have_ = false;
};

}  // namespace swf
