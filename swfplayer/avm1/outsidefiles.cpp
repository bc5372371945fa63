/*
 * Collects signs that a movie reaches outside itself: a GetUrl or GetUrl2 operation, or a string
 * equal to a known loading method. The main timeline is scanned first, then the sprites found by
 * character id, taking in frame actions, init actions and clip actions. The scans add to one
 * shared OutsideLoads, and its names are dropped at the end unless something loads.
 */
#include "swfplayer/avm1/outsidefiles.h"

#include "swfplayer/avm1/program.h"
#include "swfplayer/format/character.h"

#include <algorithm>

namespace swf::avm1 {

namespace {

// Methods whose first argument names what they load.
const char* const kLoadMethods[] = {"load",          "loadClip",         "loadMovie",   "loadMovieNum",
                                    "loadVariables", "loadVariablesNum", "sendAndLoad", "loadSound"};

bool isFileName(const std::string& s) {
    std::string lower = foldCase(s);
    for (const char* scheme : {"http:", "https:", "ftp:", "file:"})
        if (lower.rfind(scheme, 0) == 0) return true;
    // The scheme test runs first, so a long address or one with blanks still counts; these limits
    // apply to bare names.
    if (s.size() > 200 || s.find_first_of(" \t\r\n<>\"") != std::string::npos) return false;
    for (const char* ext : {".swf", ".xml", ".txt", ".jpg", ".jpeg", ".png", ".gif", ".mp3", ".flv", ".php", ".asp",
                            ".aspx", ".cgi", ".pl", ".htm", ".html", ".cfm", ".jsp"}) {
        std::string e = ext;
        // Something must stand before the ending: "a.swf" counts, ".swf" alone does not.
        if (lower.size() > e.size() && lower.compare(lower.size() - e.size(), e.size(), e) == 0) return true;
    }
    return false;
}

class Scanner {
public:
    void program(const Program& p) {
        bool loads = false;
        for (const Op& op : p.ops) {
            if (op.code == kGetUrl2) loads = true;
            // An address starting with "fscommand:" is a message to the player's host, not a load.
            if (op.code == kGetUrl && foldCase(p.strings[op.a]).rfind("fscommand:", 0) != 0) loads = true;
        }
        for (const std::string& s : p.strings) {
            for (const char* m : kLoadMethods)
                if (s == m) loads = true;
        }
        if (loads) out.any = true;
        // Names are gathered even from a program that loads nothing itself, since the loading may
        // happen in another one.
        for (const std::string& s : p.strings)
            if (isFileName(s) && std::find(out.names.begin(), out.names.end(), s) == out.names.end())
                out.names.push_back(s);
    }

    void timeline(const TimelineDef& t) {
        for (const FrameActions& f : t.actions) {
            for (const auto& p : f.actions)
                if (p) program(*p);
            for (const auto& p : f.initActions)
                if (p) program(*p);
        }
        for (const Command& c : t.commands)
            if (const auto* place = std::get_if<PlaceCommand>(&c); place && place->clipActions)
                for (const ClipAction& a : *place->clipActions)
                    if (a.program) program(*a.program);
    }

    OutsideLoads out;
};

}  // namespace

OutsideLoads outsideLoads(const Movie& movie) {
    Scanner s;
    s.timeline(movie.timeline());
    // The counter is wider than the 16-bit id: a uint16_t would wrap from 0xFFFF to 0 and never
    // end the loop.
    for (uint32_t id = 0; id <= 0xFFFF; ++id)
        if (const Character* c = movie.character(static_cast<uint16_t>(id)); c && c->kind == CharacterKind::kSprite)
            s.timeline(static_cast<const SpriteCharacter*>(c)->timeline);
    // Names only count where something loads.
    if (!s.out.any) s.out.names.clear();
    return s.out;
}

}  // namespace swf::avm1
