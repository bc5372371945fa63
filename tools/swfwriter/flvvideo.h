// The video packets of an FLV file (as ffmpeg's command-line tool writes them), for
// fixtures that embed a clip in a SWF: each packet as a VideoFrame tag stores it.
#pragma once

#include "swfwriter/bitwriter.h"

#include <string>
#include <vector>

namespace swfwriter {

struct FlvVideo {
    uint8_t codec = 0;  // the FLV codec id, which DefineVideoStream shares
    std::vector<Bytes> packets;
    std::vector<bool> keyFrames;  // as the FLV's frame types say
};

// The video tags of an FLV file in order; VP6 packets lose the FLV's size-adjustment byte,
// which the SWF form does not have. Empty when the data is not FLV.
FlvVideo readFlvVideo(const Bytes& flv);

}  // namespace swfwriter
