// Bitmaps of the bitmap tags, decoded once when the movie loads: lossless (zlib) formats,
// JPEG (with shared tables and the repairs old files need), PNG, and JPEG alpha. GIF
// images (allowed in DefineBitsJPEG2 from SWF 8, rarely used) are not decoded: the GIF
// reader of the available decoder library is not safe with hostile data.
#pragma once

#include "swfplayer/base/bitreader.h"

#include <cstdint>
#include <vector>

namespace swf {

// Premultiplied 0xAARRGGBB pixels, rows top-down.
struct Bitmap {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
};

// DefineBitsLossless (withAlpha false) or DefineBitsLossless2 body after the id. Pixels
// used are taken from pixelBudget; false for bad formats, short data or too many pixels.
bool decodeLossless(BitReader& r, bool withAlpha, Bitmap& out, size_t& pixelBudget);

// A JPEG or PNG image. alphaZlib, when not empty, is the zlib-compressed alpha plane
// of a DefineBitsJPEG3/4 JPEG (ignored unless it holds exactly one byte per pixel).
bool decodeImage(const uint8_t* data, size_t size, const uint8_t* alphaZlib, size_t alphaSize, Bitmap& out,
                 size_t& pixelBudget);

// The single JPEG stream of a DefineBits tag: the shared tables without their end marker,
// then the image without its start marker (or the image alone when there are no tables).
std::vector<uint8_t> joinJpegTables(const uint8_t* tables, size_t tablesSize, const uint8_t* image, size_t imageSize);

}  // namespace swf
