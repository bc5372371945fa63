// saverpack's check of what the player loads but cannot play: the cases it names, the limits
// at their edges, and every cut of real movies (plain, zlib and LZMA), none of which may read
// outside its bytes (the asan. copy) or pass as whole.
#include "saverpack/movieproblem.h"
#include "swfplayer/base/limits.h"
#include "zwsfixture.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace {

using Bytes = std::vector<uint8_t>;

// A stage, one tag of a kind no player knows with a body of payload bytes, ShowFrame, End.
Bytes plainMovie(size_t payload, uint8_t version = 6) {
    Bytes m{'F', 'W', 'S', version, 0, 0, 0, 0, 0x00, 0, 12, 1, 0};
    const auto put = [&](uint32_t v, int n) {
        for (int i = 0; i < n; ++i) m.push_back(uint8_t(v >> (8 * i)));
    };
    put((1000 << 6) | 0x3F, 2);
    put(uint32_t(payload), 4);
    for (size_t i = 0; i < payload; ++i) m.push_back(uint8_t(i * 13));
    put(0x40, 2);
    put(0, 2);
    for (int i = 0; i < 4; ++i) m[4 + i] = uint8_t(m.size() >> (8 * i));
    return m;
}

Bytes withLength(Bytes m, uint32_t declared) {
    for (size_t i = 0; i < 4; ++i) m.at(4 + i) = uint8_t(declared >> (8 * i));
    return m;
}

Bytes toCws(const Bytes& fws) {
    uLongf size = compressBound(uLong(fws.size()));
    Bytes out(8 + size);
    std::copy(fws.begin(), fws.begin() + 8, out.begin());
    out[0] = 'C';
    compress(out.data() + 8, &size, fws.data() + 8, uLong(fws.size() - 8));
    out.resize(8 + size);
    return out;
}

TEST(MovieProblem, NamesWhatTheLoaderTakesButThePlayerCannotPlay) {
    const Bytes whole = plainMovie(300);
    const struct {
        const char* what;
        Bytes movie;
        const char* problem;  // "" when playable
    } cases[] = {
        {"whole", whole, ""},
        {"zlib", toCws(whole), ""},
        {"lzma", toZws(whole), ""},
        {"newest version", plainMovie(10, saverpack::kNewestSwfVersion), ""},
        {"a version past it", plainMovie(10, saverpack::kNewestSwfVersion + 1),
         "SWF version 65 is newer than any this player reads (1 to 64)"},
        {"trailing bytes",
         [&] {
             Bytes m = whole;
             m.resize(m.size() + 10, 0xAB);
             return m;
         }(),
         ""},
        {"no tags", {'F', 'W', 'S', 6, 15, 0, 0, 0, 0, 0, 12, 1, 0, 0, 0}, "holds no tags"},
        {"no End tag", withLength(Bytes(whole.begin(), whole.end() - 2), uint32_t(whole.size() - 2)), ""},
        {"declared past the limit", withLength(whole, uint32_t(swf::kMaxMovieBytes + 9)),
         "more than the 67108872 bytes the player reads"},
        {"declared at the limit, file shorter", withLength(whole, uint32_t(swf::kMaxMovieBytes + 8)),
         "the file is cut short"},
        {"zlib body shorter than declared", toCws(withLength(whole, uint32_t(whole.size() + 1))),
         "its compressed body decompresses to 315 bytes, not to the 316 bytes its header declares"},
        {"lzma body shorter than declared", toZws(withLength(whole, uint32_t(whole.size() + 1))),
         "its LZMA body decompresses to"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.movie.empty());
        const std::string problem = saverpack::MovieProblem(c.movie);
        if (!*c.problem) {
            EXPECT_EQ(problem, "");
        } else {
            EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
        }
    }
}

// Every cut of a movie, in each of its three forms, is refused with a problem named; only the
// last bytes of a compressed one, its checksum or end mark after the whole body, may go.
TEST(MovieProblem, EveryCutOfAMovieIsRefused) {
    const Bytes whole = plainMovie(200);
    const Bytes forms[] = {whole, toCws(whole), toZws(whole)};
    for (const Bytes& form : forms) {
        ASSERT_EQ(saverpack::MovieProblem(form), "");
        // Below 17 bytes the loader itself refuses a compressed header.
        const size_t trailer = form[0] == 'F' ? 0 : 8;
        for (size_t n = 17; n + trailer < form.size(); ++n) {
            SCOPED_TRACE(std::string(1, char(form[0])) + "WS cut to " + std::to_string(n));
            EXPECT_NE(saverpack::MovieProblem(Bytes(form.begin(), form.begin() + n)), "");
        }
    }
}

}  // namespace
