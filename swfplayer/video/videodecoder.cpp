#include "swfplayer/video/videodecoder.h"

#include "swfplayer/base/bitreader.h"
#include "swfplayer/base/limits.h"
#include "swfplayer/base/pixel.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
}

#include <algorithm>
#include <cstring>

namespace swf {

namespace {

AVCodecID codecId(uint8_t codec) {
    switch (codec) {
    case kVideoH263:
        return AV_CODEC_ID_FLV1;
    case kVideoScreen:
        return AV_CODEC_ID_FLASHSV;
    case kVideoVp6:
        return AV_CODEC_ID_VP6F;
    case kVideoVp6Alpha:
        return AV_CODEC_ID_VP6A;
    case kVideoScreen2:
        return AV_CODEC_ID_FLASHSV2;
    default:
        return AV_CODEC_ID_NONE;
    }
}

// Screen video: a key frame sends every block (version 2: none of them relative to the
// previous picture).
bool screenKeyFrame(const uint8_t* data, size_t size, bool v2) {
    BitReader r(data, size);
    int blockWidth = 16 * (static_cast<int>(r.ub(4)) + 1), width = static_cast<int>(r.ub(12));
    int blockHeight = 16 * (static_cast<int>(r.ub(4)) + 1), height = static_cast<int>(r.ub(12));
    if (v2) r.ub(8);  // reserved, and the I-frame and palette flags (neither decoded)
    if (!r.ok() || width == 0 || height == 0) return false;
    int blocks = ((width + blockWidth - 1) / blockWidth) * ((height + blockHeight - 1) / blockHeight);
    for (int i = 0; i < blocks; ++i) {
        uint32_t blockSize = r.ub(16);
        if (!r.ok() || blockSize == 0) return false;
        if (v2) {
            uint8_t flags = r.ui8();
            if (flags & 0x05) return false;  // a difference block, or primed by the previous picture
            --blockSize;
        }
        if (!r.skip(blockSize)) return false;
    }
    return true;
}

// BT.601 studio range to RGB, 16-bit fixed point.
inline uint32_t yuvPixel(int y, int u, int v) {
    int c = (y - 16) * 76309 + 32768;
    int r = (c + 104597 * (v - 128)) >> 16;
    int g = (c - 25675 * (u - 128) - 53279 * (v - 128)) >> 16;
    int b = (c + 132201 * (u - 128)) >> 16;
    auto clamp = [](int x) { return static_cast<uint32_t>(std::clamp(x, 0, 255)); };
    return 0xFF000000u | clamp(r) << 16 | clamp(g) << 8 | clamp(b);
}

}  // namespace

bool isKeyFrame(uint8_t codec, const uint8_t* data, size_t size) {
    switch (codec) {
    case kVideoH263: {
        // Start code, version, temporal reference, size (with its own width and height),
        // then the picture type: 0 is intra.
        BitReader r(data, size);
        if (r.ub(17) != 1) return false;
        r.ub(5);
        r.ub(8);
        uint32_t format = r.ub(3);
        if (format == 0) r.ub(16);
        else if (format == 1) r.ub(32);
        return r.ok() && r.ub(2) == 0 && r.ok();
    }
    case kVideoVp6:
        return size > 0 && !(data[0] & 0x80);
    case kVideoVp6Alpha:  // after the offset of the alpha data
        return size > 3 && !(data[3] & 0x80);
    case kVideoScreen:
        return screenKeyFrame(data, size, false);
    case kVideoScreen2:
        return screenKeyFrame(data, size, true);
    default:
        return false;
    }
}

VideoDecoder::VideoDecoder(uint8_t codec, uint8_t deblocking, int width, int height) : codec_(codec) {
    const AVCodec* decoder = avcodec_find_decoder(codecId(codec));
    if (!decoder) return;
    // A damaged packet is not worth a line on stderr; set once, whichever thread comes first.
    static const bool quiet = (av_log_set_level(AV_LOG_QUIET), true);
    (void)quiet;
    AVCodecContext* c = avcodec_alloc_context3(decoder);
    frame_ = av_frame_alloc();
    received_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (!c || !frame_ || !received_ || !packet_) {
        avcodec_free_context(&c);
        return;
    }
    // VP6 codes whole macroblocks; the stream's size crops them as the container would.
    if (codec == kVideoVp6 || codec == kVideoVp6Alpha) {
        c->width = width;
        c->height = height;
    }
    c->max_pixels = kMaxVideoFramePixels;
    if (avcodec_open2(c, decoder, nullptr) < 0) {
        avcodec_free_context(&c);
        return;
    }
    context_ = c;
    setDeblocking(deblocking);
}

void VideoDecoder::setDeblocking(uint8_t deblocking) {
    // 1 turns the decoder's loop filter off; 0 leaves it to the packets and higher values
    // (stronger filters of later players) ask no more than the packets do.
    if (context_) context_->skip_loop_filter = deblocking == 1 ? AVDISCARD_ALL : AVDISCARD_DEFAULT;
}

VideoDecoder::~VideoDecoder() {
    avcodec_free_context(&context_);
    av_frame_free(&frame_);
    av_frame_free(&received_);
    av_packet_free(&packet_);
}

size_t VideoDecoder::codedPixels() const {
    return context_
               ? static_cast<size_t>(std::max(context_->width, 0)) * static_cast<size_t>(std::max(context_->height, 0))
               : 0;
}

void VideoDecoder::reset() {
    if (context_) avcodec_flush_buffers(context_);
    av_frame_unref(frame_);
    have_ = false;
}

bool VideoDecoder::decode(const uint8_t* data, size_t size, bool key) {
    if (!context_ || size == 0 || size > INT32_MAX - AV_INPUT_BUFFER_PADDING_SIZE) return false;
    // The decoders read a little past the end: the packet's own buffer has the padding.
    if (av_new_packet(packet_, static_cast<int>(size)) < 0) return false;
    std::memcpy(packet_->data, data, size);
    if (key) packet_->flags |= AV_PKT_FLAG_KEY;
    int rc = avcodec_send_packet(context_, packet_);
    av_packet_unref(packet_);
    if (rc < 0) return false;
    // A failed receive empties the frame it is given: pictures arrive in received_ and
    // replace the kept one only when usable.
    bool got = false;
    while (avcodec_receive_frame(context_, received_) == 0) {
        bool usable =
            received_->width > 0 && received_->height > 0 &&
            static_cast<int64_t>(received_->width) * received_->height <= static_cast<int64_t>(kMaxVideoFramePixels) &&
            (received_->format == AV_PIX_FMT_YUV420P || received_->format == AV_PIX_FMT_YUVA420P ||
             received_->format == AV_PIX_FMT_BGR24);
        if (usable) {
            av_frame_unref(frame_);
            av_frame_move_ref(frame_, received_);
            have_ = got = true;
        } else {
            av_frame_unref(received_);
        }
    }
    return got;
}

void VideoDecoder::picture(VideoPicture& out) const {
    out = VideoPicture();
    if (!have_) return;
    int w = frame_->width, h = frame_->height;
    out.width = w;
    out.height = h;
    auto copy = [&](int plane, int pw, int ph) {
        std::vector<uint8_t>& p = out.planes[plane];
        p.resize(static_cast<size_t>(pw) * ph);
        for (int y = 0; y < ph; ++y)
            std::memcpy(p.data() + static_cast<size_t>(y) * pw,
                        frame_->data[plane] + static_cast<ptrdiff_t>(y) * frame_->linesize[plane], pw);
    };
    if (frame_->format == AV_PIX_FMT_BGR24) {
        out.format = PictureFormat::kBgr24;
        copy(0, 3 * w, h);
        return;
    }
    out.format = frame_->format == AV_PIX_FMT_YUVA420P ? PictureFormat::kYuva420 : PictureFormat::kYuv420;
    copy(0, w, h);
    copy(1, (w + 1) / 2, (h + 1) / 2);
    copy(2, (w + 1) / 2, (h + 1) / 2);
    if (out.format == PictureFormat::kYuva420) copy(3, w, h);
}

void VideoDecoder::toBitmap(Bitmap& out) const {
    if (!have_) {
        out = Bitmap();
        return;
    }
    int w = frame_->width, h = frame_->height;
    out.width = w;
    out.height = h;
    out.pixels.resize(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        uint32_t* row = out.pixels.data() + static_cast<size_t>(y) * w;
        if (frame_->format == AV_PIX_FMT_BGR24) {
            const uint8_t* s = frame_->data[0] + static_cast<ptrdiff_t>(y) * frame_->linesize[0];
            for (int x = 0; x < w; ++x, s += 3)
                row[x] = 0xFF000000u | uint32_t(s[2]) << 16 | uint32_t(s[1]) << 8 | s[0];
            continue;
        }
        const uint8_t* ys = frame_->data[0] + static_cast<ptrdiff_t>(y) * frame_->linesize[0];
        const uint8_t* us = frame_->data[1] + static_cast<ptrdiff_t>(y / 2) * frame_->linesize[1];
        const uint8_t* vs = frame_->data[2] + static_cast<ptrdiff_t>(y / 2) * frame_->linesize[2];
        for (int x = 0; x < w; ++x) row[x] = yuvPixel(ys[x], us[x / 2], vs[x / 2]);
        if (frame_->format == AV_PIX_FMT_YUVA420P) {
            const uint8_t* as = frame_->data[3] + static_cast<ptrdiff_t>(y) * frame_->linesize[3];
            for (int x = 0; x < w; ++x) row[x] = scalePixel(row[x] | 0xFF000000u, as[x]);
        }
    }
}

}  // namespace swf
