// JPEG fixtures for tests. The encoder is third-party code, so it lives in its own
// library that the sanitizer builds leave uninstrumented.
#pragma once

#include "swfwriter/records.h"

// A baseline JPEG of a w×h image whose left half is `left` and right half `right`.
swfwriter::Bytes jpegOf(int w, int h, swfwriter::Rgba left, swfwriter::Rgba right);
