// saverpack render: a preview of a movie for its author, drawn by our player as the
// screensaver draws it, into a PNG file. It also serves to compare the player's pictures with
// those of other players.
#pragma once

#include "swfplayer/format/movie.h"
#include "swfplayer/render/renderer.h"

#include <memory>
#include <string>

namespace saverpack {

struct RenderRequest {
    std::wstring movie;  // the SWF file
    int frame = 1;       // frames of the root timeline played, 1 = the first frame
    int width = 0, height = 0;
    swf::Quality quality = swf::Quality::kHigh;  // kHigh: the screensaver's own
    swf::StageFit fit;                           // as saver --scale and --bar-color
    std::wstring out;                            // the PNG file to write
};

// Bounds of a request, which main checks before it renders.
constexpr int kMaxRenderFrame = 1000000;               // over 4 hours at 60 frames per second
constexpr int kMaxRenderSide = 16384;                  // the player's largest surface
constexpr long long kMaxRenderPixels = 8192LL * 8192;  // the picture and its PNG fit in memory

// Plays the movie from its start to the frame and writes the stage, placed into width ×
// height as the request's fit says, as an RGB PNG. Raises PackError when the PNG cannot be
// made or written; the output is then left as it was.
void RenderMovie(const std::shared_ptr<const swf::Movie>& movie, const RenderRequest& request);

}  // namespace saverpack
