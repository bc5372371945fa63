/*
 * Turns a frame number of the timeline into a filled rectangle: show() maps it to a packet and
 * feeds the decoder from the key frame or from where it stopped, and updateShape() wraps the
 * bitmap in a shape. decodedTo_ follows the decoder and shown_ follows the shape; the two part
 * when a packet gives no picture. The shape is kept between calls, so asking for the same packet
 * again costs nothing.
 */
#include "swfplayer/video/videoplayback.h"

#include "swfplayer/base/limits.h"

namespace swf {

VideoPlayback::VideoPlayback(const VideoStreamDef& stream)
    : stream_(stream),
      decoder_(std::make_unique<VideoDecoder>(stream.codec, stream.deblocking, stream.width, stream.height)),
      smoothing_(stream.smoothing),
      deblocking_(stream.deblocking) {
    keys_.reserve(stream.packets.size());
    for (const VideoPacket& p : stream.packets) keys_.push_back(isKeyFrame(stream.codec, p.data.data(), p.data.size()));
}

void VideoPlayback::setSmoothing(bool on) {
    smoothing_ = on;
    ++version_;
    // show() returns the kept shape while the target stays the same, so fills already built have
    // to be changed here.
    for (ShapeLayer& layer : shape_.layers)
        for (FillStyle& fill : layer.fills) fill.smooth = on;
}

void VideoPlayback::setDeblocking(uint8_t mode) {
    deblocking_ = mode;
    decoder_->setDeblocking(mode);
}

void VideoPlayback::clear() {
    cleared_ = true;
    clearedAt_ = frame_;
    ++version_;
}

void VideoPlayback::detach() {
    detached_ = true;
    ++version_;
}

const Shape& VideoPlayback::show(uint32_t number) {
    if (detached_) return none_;
    if (cleared_ && number == clearedAt_) return none_;
    cleared_ = false;
    int target = stream_.packetAt(number);
    catchingUp_ = false;
    if (target < 0 || !decoder_->ok()) {
        if (shown_ != -1) {
            shown_ = -1;
            shape_ = Shape();
        }
        return shape_;
    }
    if (target == shown_) return shape_;
    const auto& packets = stream_.packets;
    // Go on from the decoder's picture when it lies between the key frame and the target;
    // otherwise start again at the key frame (the stream's first packet when none is).
    int start = target;
    while (start > 0 && !keys_[start]) --start;
    // With key frames at 0, 10 and 20 and decodedTo_ at 12, target 15 goes on from 13, while
    // target 11 starts again at 10 and target 25 at 20.
    int from = decodedTo_ >= start && decodedTo_ < target ? decodedTo_ + 1 : start;
    if (from == start) {
        decoder_->reset();
        decodedTo_ = -1;
    }
    bool any = false;
    size_t pixels = 0;
    for (int i = from; i <= target && pixels < kMaxVideoDecodePixelsPerFrame; ++i) {
        const std::vector<uint8_t>& data = packets[i].data;
        any = decoder_->decode(data.data(), data.size(), keys_[i]) || any;
        // A packet counts as one pixel at least, so the budget shrinks even while the decoder
        // knows no size.
        pixels += std::max<size_t>(decoder_->codedPixels(), 1);
        decodedTo_ = i;
        ++decoded_;
    }
    catchingUp_ = decodedTo_ < target;
    if (any) {
        decoder_->toBitmap(picture_);
        shown_ = decodedTo_;
        updateShape();
    } else if (decodedTo_ == target) {
        shown_ = target;  // a packet that gives no picture keeps the last one
    }
    return shape_;
}

void VideoPlayback::updateShape() {
    ++version_;
    shape_ = Shape();
    if (picture_.width == 0) return;
    // The picture fills the stream's rectangle (its own size when the stream gives none),
    // one pixel 20 twips.
    int32_t w = (stream_.width ? stream_.width : picture_.width) * 20;
    int32_t h = (stream_.height ? stream_.height : picture_.height) * 20;
    FillStyle fill;
    fill.kind = FillKind::kBitmap;
    fill.bitmap = &picture_;
    fill.smooth = smoothing_;
    // Maps bitmap pixels to twips: a picture 160 wide in a stream 320 wide gives w = 6400 and a
    // horizontal scale of 40.
    fill.matrix = Matrix::scale(double(w) / picture_.width, double(h) / picture_.height);
    ShapeLayer layer;
    layer.fills.push_back(fill);
    FillPath path;
    path.edges = {Edge{0, 0, 0, 0, w, 0}, Edge{w, 0, 0, 0, w, h}, Edge{w, h, 0, 0, 0, h}, Edge{0, h, 0, 0, 0, 0}};
    layer.fillPaths.push_back(std::move(path));
    shape_.layers.push_back(std::move(layer));
    shape_.bounds.add(Point{0, 0});
    shape_.bounds.add(Point{double(w), double(h)});
}

}  // namespace swf
