// saverpack render: a preview of a movie for its author, drawn by our player as the
// screensaver draws it, into a PNG file. It also serves to compare the player's pictures with
// those of other players.
#pragma once

#include "swfplayer/render/renderer.h"

#include <string>

namespace saverpack {

struct RenderRequest {
    std::wstring movie;  // the SWF file
    int frame = 1;       // frames of the root timeline played, 1 = the first frame
    int width = 0, height = 0;
    swf::Quality quality = swf::Quality::kHigh;  // kHigh: the screensaver's own
    std::wstring out;                            // the PNG file to write
};

// Bounds of a request, which main checks before it renders.
constexpr int kMaxRenderFrame = 1000000;               // over 4 hours at 60 frames per second
constexpr int kMaxRenderSide = 16384;                  // the player's largest surface
constexpr long long kMaxRenderPixels = 8192LL * 8192;  // the picture and its PNG fit in memory

// Plays the movie from its start to the frame and writes the stage, scaled into
// width × height with the whole stage shown and the rest of the picture in the background
// colour, as an RGB PNG. Raises PackError when the movie cannot be read or played or the
// PNG cannot be written; the output is then left as it was.
// Also prints on standard error what the movie holds that the player does not play.
void RenderMovie(const RenderRequest& request);

// One line on standard error per kind of content of the movie that the player does not play.
void ReportUnsupported(const swf::Movie& movie);
// One line on standard error when the movie's scripts load files from outside it (a
// screensaver carries the movie alone), with the names its bytecode holds.
void ReportOutsideLoads(const swf::Movie& movie);

}  // namespace saverpack
