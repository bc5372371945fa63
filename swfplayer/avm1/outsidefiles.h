// Which files outside the movie its scripts try to load (loadMovie, getURL, XML.load,
// LoadVars, MovieClipLoader, loadSound ...), from the bytecode, for telling an author that a
// screensaver will not get them.
#pragma once

#include "swfplayer/format/movie.h"

#include <string>
#include <vector>

namespace swf::avm1 {

struct OutsideLoads {
    bool any = false;                // some script loads or opens something from outside
    std::vector<std::string> names;  // the file names and addresses among its strings, once each
};

OutsideLoads outsideLoads(const Movie& movie);

}  // namespace swf::avm1
