/*
 * Decides whether a movie file can be used and words what the player will leave out of it. Loading
 * takes two gates: the player's own loader, then MovieProblem on the same raw bytes for faults
 * that the loader lets pass. Either one ends in a PackError that names the file. The notes of a
 * loaded movie are then turned into printable lines, in the order the movie gives them.
 */
#include "saverpack/moviecheck.h"

#include "saverpack/resourcepack.h"

#include "saverpack/movieproblem.h"
#include "swfplayer/player.h"
#include "winapp/textconv.h"

#include <algorithm>

namespace saverpack {

std::shared_ptr<const swf::Movie> LoadPlayableMovie(const std::wstring& path, const std::vector<uint8_t>& bytes) {
    std::string why;
    auto movie = swf::loadMovie(bytes.data(), bytes.size(), &why);
    if (!movie) throw PackError(winapp::WideToUtf8(path) + " is not a playable SWF movie: " + why);
    const std::string problem = MovieProblem(bytes);
    if (!problem.empty()) throw PackError(winapp::WideToUtf8(path) + " is not a playable SWF movie: " + problem);
    return movie;
}

std::vector<std::string> UnsupportedLines(const swf::Movie& movie) {
    // What the screensaver shows in place of each kind, by the start of the player's note
    // (the notes on sounds say it already).
    struct Consequence {
        const char* kind;
        const char* shown;
    };
    static const Consequence kShown[] = {
        {"ActionScript 3", "the screensaver leaves out what those classes would draw or play"},
        {"video", "the screensaver leaves the video's place empty"},
        {"H.264", "the screensaver leaves the video's place empty"},
        {"GIF", "the screensaver leaves those pictures out"},
    };
    std::vector<std::string> lines;
    for (const std::string& note : movie.unsupported()) {
        std::string line = "not played: " + note;
        // The kind must stand at the very start of the note. No kind is a prefix of another, so at
        // most one consequence is added, and a note that matches none is printed without one.
        for (const Consequence& c : kShown)
            if (note.rfind(c.kind, 0) == 0) line += "; " + std::string(c.shown);
        lines.push_back(line);
    }
    return lines;
}

}  // namespace saverpack
