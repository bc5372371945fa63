// An embedded font for the sample movie, made from a TrueType file's outlines.
#pragma once

#include "swfwriter/textwriter.h"

#include <string>

// The glyphs of the characters of `text` (ascending codes) in DefineFont3 units, with
// layout metrics; false when the file cannot be read as a TrueType font.
bool fontFromTrueTypeFile(const std::string& path, const std::u32string& text, swfwriter::FontDesc& out);
