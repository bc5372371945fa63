// The check of a movie before saverpack builds or previews anything from it: a file the
// player would load but cannot really play (cut short, without content, from a version the
// player does not read) gives a saver that shows only its background, so it is refused with
// one line that names the problem.
#pragma once

#include "swfplayer/format/movie.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace saverpack {

// SWF versions follow the releases of the players that read them, and the last of those is
// in the fifties; a larger version byte is a damaged header or a format this player has
// never seen.
constexpr int kNewestSwfVersion = 64;

// What makes the bytes unplayable, on one line; empty when the player plays them. Checks the
// header and the main tag stream only: a tag the player does not know is no problem.
std::string MovieProblem(const std::vector<uint8_t>& bytes);

// The movie from the file, or PackError naming the file and the problem.
std::shared_ptr<const swf::Movie> LoadPlayableMovie(const std::wstring& path, const std::vector<uint8_t>& bytes);

// The lines saverpack prints on standard error for what the movie holds that the player does
// not play, each saying what the screensaver shows instead.
std::vector<std::string> UnsupportedLines(const swf::Movie& movie);

}  // namespace saverpack
