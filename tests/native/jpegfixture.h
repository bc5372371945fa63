// JPEG fixtures for tests. The encoder is third-party code, so it lives in its own
// library that the sanitizer builds leave uninstrumented.
#pragma once

#include "swfwriter/records.h"

// A baseline JPEG of a w×h image whose left half is `left` and right half `right`.
swfwriter::Bytes jpegOf(int w, int h, swfwriter::Rgba left, swfwriter::Rgba right);

// A progressive JPEG of the same kind, kept as a file (data/README.md says how it was made):
// 320×240, left half red, right half blue. Empty if the file cannot be read.
constexpr int kProgressiveWidth = 320, kProgressiveHeight = 240;
swfwriter::Bytes progressiveJpeg();

// Splits a JPEG into its tables (SOI, the DQT/DHT segments before the first scan, EOI) and
// the rest (SOI, other segments and the scans), as DefineBits with JPEGTables stores it.
void splitJpeg(const swfwriter::Bytes& jpeg, swfwriter::Bytes& tables, swfwriter::Bytes& image);
