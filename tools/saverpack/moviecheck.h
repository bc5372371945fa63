// The check of a movie before saverpack builds or previews anything from it: a file the
// player would load but cannot really play (cut short, without content, from a version the
// player does not read) gives a saver that shows only its background, so it is refused with
// one line that names the problem.
#pragma once

#include "saverpack/movieproblem.h"
#include "swfplayer/format/movie.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace saverpack {

// The movie from the file, or PackError naming the file and the problem.
std::shared_ptr<const swf::Movie> LoadPlayableMovie(const std::wstring& path, const std::vector<uint8_t>& bytes);

// The lines saverpack prints on standard error for what the movie holds that the player does
// not play, each saying what the screensaver shows instead.
std::vector<std::string> UnsupportedLines(const swf::Movie& movie);

}  // namespace saverpack
