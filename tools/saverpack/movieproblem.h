// What makes a file that the player loads unplayable all the same, read from its header and
// its main tag stream: portable, so that the native tests run it under the sanitizers.
#pragma once

#include <cstdint>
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

}  // namespace saverpack
