/*
 * Turns the bytes of an SWF file into a Movie. Movie::load checks the header, unpacks the body
 * when it is compressed, and hands the tags to one MovieParser, which fills the Movie's private
 * members as a friend. Tags are read once, in file order, so a tag usually sees only the
 * definitions before it; parseStream calls itself for each sprite's own tag stream. Limits on
 * edges, commands, frames, pixels and sound samples are members of the parser, so all nested
 * timelines draw on the same totals. After the walk, load must still resolve forward placements
 * and index export names, because both need the complete dictionary.
 */
#include "swfplayer/format/movie.h"

#include "swfplayer/base/limits.h"
#include "swfplayer/format/lzmabody.h"
#include "swfplayer/format/soundtags.h"
#include "swfplayer/format/tags.h"
#include "swfplayer/format/zlibbody.h"

#include <new>
#include <vector>

namespace swf {

namespace {

// GIF data inside a bitmap tag: the decoder draws it as nothing (see bitmap.h).
bool isGif(const uint8_t* data, size_t size) { return size >= 3 && data[0] == 'G' && data[1] == 'I' && data[2] == 'F'; }
// Both bitmap branches pass this one text, and unsupported() compares texts, so a file with many
// GIF bitmaps still gets a single note.
const char* const kGifNote = "GIF bitmaps: drawn as nothing";

}  // namespace

// Working state of one load, discarded when load returns. It keeps references to the Movie and the
// script decoder, so both must outlive it; whatever the player needs later has to be stored in the
// Movie itself.
class MovieParser {
public:
    MovieParser(Movie& m, const ScriptDecoder& scripts) : movie_(m), scripts_(scripts) {}

    // The reader is taken by value, so a sprite's stream moves its own cursor and not its
    // parent's. nesting is 0 for the main timeline and grows by one for each enclosing sprite.
    void parseStream(BitReader stream, TimelineDef& timeline, int nesting);
    // A sprite plays only once its definition and those before the tag that places it have
    // loaded, so the reference finds there characters that the file defines after the sprite;
    // the root timeline's placements see only what came before them.
    void resolveForwardPlaces();

private:
    void define(uint16_t id, std::unique_ptr<Character> c);
    void readText(Tag& tag);
    // Gives null for an undefined id and also for an id that belongs to another kind of character;
    // the kind test is what makes the static_cast valid. The address stays good while the movie
    // lives, because characters are held by unique_ptr and do not move when the dictionary grows.
    const Font* font(uint16_t id) const {
        const Character* c = character(id);
        return c && c->kind == CharacterKind::kFont ? &static_cast<const FontCharacter*>(c)->font : nullptr;
    }
    const Character* character(uint16_t id) const { return movie_.character(id); }
    void readPlace(Tag& tag, TimelineDef& timeline);
    std::shared_ptr<const ClipActions> readClipActions(BitReader& r);
    // Every ActionScript 1/2 block of the file is decoded here, so that the movie knows
    // whether it has any.
    std::shared_ptr<const avm1::Program> decodeActions(BitReader body) {
        auto program = scripts_.decodeActions(body, commandBudget_);
        // A block that yields no program leaves the flag alone, so an undecodable script does not
        // count as a script.
        if (program) movie_.avm1Scripts_ = true;
        return program;
    }
    // The reference points into timeline.actions and is invalid once another entry is pushed
    // there, so use it at once.
    ActionList& frameActions(TimelineDef& timeline, bool init);
    void readButton(Tag& tag);
    // Notes a kind of content that is not played, once.
    void unsupported(const char* what);
    // Returns false, and appends nothing, when the command budget is used up.
    bool addCommand(TimelineDef& timeline, Command c);

    Movie& movie_;
    const ScriptDecoder& scripts_;
    // One total for the whole file: shapes, morph shapes and font glyphs are all read against it.
    size_t edgeBudget_ = kMaxEdges;
    size_t commandBudget_ = kMaxCommands;
    // Spent by each ShowFrame that closes a frame and by the extra last frame of a sprite that has
    // trailing content.
    size_t frameBudget_ = kMaxFrames;
    size_t pixelBudget_ = kMaxTotalBitmapPixels;
    size_t soundBudget_ = kMaxSoundSamples;
    std::vector<uint8_t> jpegTables_;  // the first non-empty JPEGTables
    // A member and not a local of parseStream, so that the first tag inside a sprite is not
    // mistaken for the first tag of the file.
    bool firstTag_ = true;
    bool sceneLabels_ = false;  // the main timeline's labels came from scene data
    // Remembers the command by index because timeline.commands may reallocate as it grows. The
    // timeline pointer itself is stable: it lies inside a heap-allocated SpriteCharacter whose
    // ownership moves to the dictionary without the object moving.
    struct ForwardPlace {
        TimelineDef* timeline;
        size_t index;  // of the placement among the timeline's commands
        uint16_t id;
    };
    std::vector<ForwardPlace> forwardPlaces_;  // placements in sprites of characters not yet defined
    // DefineButton buttons, which DefineButtonCxform tags may colour afterwards.
    std::unordered_map<uint16_t, SpriteCharacter*> plainButtons_;
};

void MovieParser::unsupported(const char* what) {
    for (const std::string& s : movie_.unsupported_)
        if (s == what) return;
    movie_.unsupported_.push_back(what);
}

// A button is shown in its up state only (any input ends the screensaver), so it becomes a
// one-frame sprite placing the up-state records, marked as a button for scripts; actions,
// sounds and the other states are not kept.
void MovieParser::readButton(Tag& tag) {
    BitReader& r = tag.body;
    bool v2 = tag.code == kTagDefineButton2;
    uint16_t id = r.ui16();
    // DefineButton2 has two more header fields than DefineButton. They are read only to bring the
    // cursor to the first button record.
    if (v2) {
        r.ui8();   // track as menu
        r.ui16();  // offset of the actions
    }
    // Checked before any work, so a repeated id spends no commands, and define() below is certain
    // to keep this sprite.
    if (!r.ok() || character(id)) return;
    auto c = std::make_unique<SpriteCharacter>();
    c->button = true;
    TimelineDef& t = c->timeline;
    // Records have no length of their own and end with a zero flags byte, so each field must be
    // read even for states that are not shown; otherwise the next record would start at the wrong
    // place.
    while (r.ok()) {
        uint8_t flags = r.ui8();
        if (flags == 0) break;
        PlaceCommand p;
        uint16_t characterId = r.ui16();
        p.depth = r.ui16();
        p.hasCharacter = true;
        p.matrix = readMatrix(r);
        if (v2) {
            p.cxform = readCxForm(r, true);
            if (flags & 0x10) {
                auto filters = std::make_shared<FilterList>();
                // After an unreadable filter list the start of the next record is unknown, so
                // reading stops here and the records already placed are kept.
                if (!readFilterList(r, *filters)) break;
                p.filters = std::move(filters);
            }
            if (flags & 0x20) p.blendMode = r.ui8();
        }
        if (!r.ok()) break;
        // Null when the id is not defined yet; such a record is left out, as buttons do not use
        // the forward placement list.
        p.character = character(characterId);
        // Bit 0x01 is the up state. A record with flags 0x0E, for example, is read in full but not
        // placed, and with 0x0F it is placed.
        if ((flags & 0x01) && p.character && !addCommand(t, std::move(p))) break;
    }
    // One frame starting at command 0, even when no record was placed, so the button always has a
    // frame to show.
    t.frameStarts.push_back(0);
    // The raw pointer is taken before c is moved from. It stays valid because the id was found
    // free above, so define() stores this very object.
    if (!v2) plainButtons_[id] = c.get();
    define(id, std::move(c));
}

// When the id is taken, the new character is destroyed. A caller that keeps a raw pointer into it
// must first check that the id is free, or compare afterwards as the sprite case does.
void MovieParser::define(uint16_t id, std::unique_ptr<Character> c) {
    // A repeated id keeps its first definition.
    movie_.dictionary_.emplace(id, std::move(c));
}

bool MovieParser::addCommand(TimelineDef& timeline, Command c) {
    if (commandBudget_ == 0) return false;
    --commandBudget_;
    timeline.commands.push_back(std::move(c));
    return true;
}

void MovieParser::readText(Tag& tag) {
    BitReader& r = tag.body;
    uint16_t id = r.ui16();
    if (!r.ok()) return;
    // Handled before the test for an existing id, because a font info tag needs its font to be
    // defined already, whereas the other tags here need their id to be free.
    if (tag.code == kTagDefineFontInfo || tag.code == kTagDefineFontInfo2) {
        // Names and codes the DefineFont of that id, which is ours to complete while loading.
        auto it = movie_.dictionary_.find(id);
        if (it != movie_.dictionary_.end() && it->second->kind == CharacterKind::kFont)
            readFontInfo(r, tag.code == kTagDefineFontInfo ? 1 : 2,
                         static_cast<FontCharacter*>(it->second.get())->font);
        return;
    }
    if (character(id)) return;
    // Looks fonts up in the dictionary as it stands at this moment, so a text that refers to a
    // font defined later in the file gets null.
    auto fonts = [this](uint16_t fontId) { return font(fontId); };
    switch (tag.code) {
    case kTagDefineFont:
    case kTagDefineFont2:
    case kTagDefineFont3: {
        auto c = std::make_unique<FontCharacter>();
        int version = tag.code == kTagDefineFont ? 1 : tag.code == kTagDefineFont2 ? 2 : 3;
        if (!readFont(r, version, c->font, edgeBudget_)) return;
        // Movie::font() searches this list. The address remains valid because the id was found
        // free above, so define() cannot discard c.
        movie_.fonts_.push_back(&c->font);
        define(id, std::move(c));
        return;
    }
    case kTagDefineText:
    case kTagDefineText2: {
        auto c = std::make_unique<TextCharacter>();
        if (readStaticText(r, tag.code == kTagDefineText ? 1 : 2, fonts, c->text)) define(id, std::move(c));
        return;
    }
    case kTagDefineEditText: {
        auto c = std::make_unique<EditTextCharacter>();
        if (readEditText(r, fonts, c->def)) define(id, std::move(c));
        return;
    }
    default:
        return;
    }
}

void MovieParser::readPlace(Tag& tag, TimelineDef& timeline) {
    BitReader& r = tag.body;
    PlaceCommand p;
    uint16_t characterId = 0;
    uint8_t placeFlags = 0;
    if (tag.code == kTagPlaceObject) {
        characterId = r.ui16();
        p.hasCharacter = true;
        p.depth = r.ui16();
        p.matrix = readMatrix(r);
        if (!r.ok()) return;
        // The colour transform is optional in PlaceObject and has no flag: it is there if bytes
        // remain. If it is cut short, the placement is kept without it.
        if (!r.atEnd()) {
            ColorTransform cx = readCxForm(r, false);
            if (r.ok()) p.cxform = cx;
        }
    } else {
        bool v3 = tag.code != kTagPlaceObject2;
        uint8_t flags = r.ui8();
        placeFlags = flags;
        uint8_t flags2 = v3 ? r.ui8() : 0;
        p.depth = r.ui16();
        p.move = flags & 0x01;
        p.hasCharacter = flags & 0x02;
        bool hasImage = flags2 & 0x10, hasClassName = flags2 & 0x08;
        if (hasClassName || (hasImage && !p.hasCharacter)) r.string();
        // The optional fields carry no lengths, so they must be read in exactly this order, each
        // one only when its flag is set.
        if (p.hasCharacter) characterId = r.ui16();
        if (flags & 0x04) p.matrix = readMatrix(r);
        if (flags & 0x08) p.cxform = readCxForm(r, true);
        if (flags & 0x10) p.ratio = r.ui16();
        if (flags & 0x20) p.name = r.string();
        if (flags & 0x40) p.clipDepth = r.ui16();
        if (!r.ok()) return;  // the tag is shorter than its fields: skip it
        // With neither a character nor the move flag, there is nothing to place and nothing to
        // change.
        if (!p.move && !p.hasCharacter) return;
        if (v3) {
            // Extras after ClipDepth; a tag that ends early keeps what was read.
            bool filtersReadable = true;
            // If the filter list cannot be read, the position of the extras behind it is unknown.
            // They are then skipped, but the placement itself still goes ahead.
            if (flags2 & 0x01) {
                auto filters = std::make_shared<FilterList>();
                filtersReadable = readFilterList(r, *filters);
                if (filtersReadable) p.filters = std::move(filters);
            }
            if (filtersReadable && r.ok()) {
                if (flags2 & 0x02) {
                    uint8_t mode = r.ui8();
                    if (r.ok()) p.blendMode = mode;
                }
                // A tag that ends before the caching byte asks for caching.
                if (flags2 & 0x04) p.cacheAsBitmap = r.atEnd() || r.ui8() != 0;
                if ((flags2 & 0x20) && movie_.version_ >= 11) {
                    uint8_t visible = r.ui8();
                    if (r.ok()) p.visible = visible != 0;
                }
            }
        }
    }
    if (p.hasCharacter) p.character = movie_.character(characterId);
    // On the main timeline an undefined character stays null for good; only placements inside
    // sprites are looked up again at the end of loading.
    const bool forward = p.hasCharacter && !p.character && &timeline != &movie_.timeline_;
    // placeFlags stays 0 for PlaceObject, which has no clip actions. as3_ is settled by the first
    // tag of the file, so it is already known here.
    if ((placeFlags & 0x80) && r.ok() && !movie_.as3_) p.clipActions = readClipActions(r);
    // Taken before addCommand appends, so it is the index the new command will get. Nothing is
    // recorded for later when the budget refuses the command.
    const size_t index = timeline.commands.size();
    if (addCommand(timeline, std::move(p)) && forward) forwardPlaces_.push_back({&timeline, index, characterId});
}

// Call it once, after the main stream has been read to its end, since only then is the dictionary
// complete. An id that was never defined leaves its placement with a null character.
void MovieParser::resolveForwardPlaces() {
    for (const ForwardPlace& f : forwardPlaces_) {
        if (f.index >= f.timeline->commands.size()) continue;  // after the sprite's last frame
        if (auto* p = std::get_if<PlaceCommand>(&f.timeline->commands[f.index])) p->character = movie_.character(f.id);
    }
}

std::shared_ptr<const ClipActions> MovieParser::readClipActions(BitReader& r) {
    auto out = std::make_shared<ClipActions>();
    // Event masks are 32 bits wide from version 6 and 16 bits before. The wrong width would shift
    // every handler that follows.
    bool wide = movie_.version_ >= 6;
    r.ui16();  // reserved
    if (wide) r.ui32();
    else r.ui16();  // union of all events
    while (r.ok() && !r.atEnd()) {
        uint32_t events = wide ? r.ui32() : r.ui16();
        if (!r.ok() || events == 0) break;
        uint32_t size = r.ui32();
        // Each handler gets its own reader of the declared size, so the next handler is found by
        // that size and not by how much of the body the decoder consumed.
        BitReader body = r.sub(size);
        if (!r.ok()) break;
        // The key code counts towards the handler's size, so it is read from body and not from r.
        // Bit 0x20000 does not fit in 16 bits, so files below version 6 never take this path.
        if (events & 0x20000) body.ui8();  // key code of a KeyPress handler
        auto program = decodeActions(body.sub(body.remaining()));
        if (program) out->push_back({events, std::move(program)});
    }
    // A null result stands for no usable handlers, so a placement never holds an empty list.
    if (out->empty()) return nullptr;
    return out;
}

// Finds or creates the script entry of the frame being built. The number of frames closed so far
// is that frame's zero-based index: after two ShowFrame tags it is 2. Frames come in order, so
// only the last entry can match, and frames without scripts get no entry.
ActionList& MovieParser::frameActions(TimelineDef& timeline, bool init) {
    uint32_t frame = timeline.frameCount();
    if (timeline.actions.empty() || timeline.actions.back().frame != frame) timeline.actions.push_back({frame, {}, {}});
    return init ? timeline.actions.back().initActions : timeline.actions.back().actions;
}

void MovieParser::parseStream(BitReader stream, TimelineDef& timeline, int nesting) {
    // Index of the first command of the frame being built; the commands from here to the end are
    // not yet closed by a ShowFrame.
    size_t frameStart = 0;
    StreamBuilder sound;
    Tag tag;
    while (nextTag(stream, tag)) {
        bool first = firstTag_;
        firstTag_ = false;
        BitReader& r = tag.body;
        // Inside this switch, continue moves on to the next tag, while break falls through to the
        // break after the switch and ends the whole stream. A new case must therefore end in
        // continue unless parsing should stop.
        switch (tag.code) {
        case kTagEnd:
            timeline.hasEnd = true;
            break;
        case kTagShowFrame:
            if (frameBudget_ == 0) break;
            --frameBudget_;
            // Records where the closed frame began, then starts the next one. With three commands,
            // a ShowFrame, two commands and another ShowFrame, frameStarts becomes 0, 3 and
            // frameStart ends at 5.
            timeline.frameStarts.push_back(static_cast<uint32_t>(frameStart));
            frameStart = timeline.commands.size();
            continue;
        case kTagFileAttributes:
            // Only the first tag of the file can set this. Later branches choose between the two
            // script engines by it, so it must not change halfway through.
            if (first) movie_.as3_ = r.ui8() & 0x08;
            continue;
        case kTagSetBackgroundColor: {
            Rgba c = readRgb(r);
            if (r.ok() && nesting == 0) addCommand(timeline, BackgroundCommand{c});
            continue;
        }
        case kTagPlaceObject:
        case kTagPlaceObject2:
        case kTagPlaceObject3:
        case kTagPlaceObject4:
            readPlace(tag, timeline);
            continue;
        case kTagRemoveObject:
        case kTagRemoveObject2: {
            if (tag.code == kTagRemoveObject) r.ui16();  // the character id is not needed
            uint16_t depth = r.ui16();
            if (r.ok()) addCommand(timeline, RemoveCommand{depth});
            continue;
        }
        case kTagDoAction:
        case kTagDoInitAction: {
            if (movie_.as3_) continue;
            if (tag.code == kTagDoInitAction) r.ui16();  // the sprite it initialises
            auto program = decodeActions(r.sub(r.remaining()));
            // Leaving here before anything is pushed keeps actions and positions the same length.
            if (!program) continue;
            frameActions(timeline, tag.code == kTagDoInitAction).push_back(program);
            // Notes how many commands precede the script, which preserves its order among the
            // placements. back() is the entry frameActions has just found or created.
            if (tag.code == kTagDoAction) timeline.actions.back().positions.push_back(timeline.commands.size());
            continue;
        }
        case kTagExportAssets: {
            uint16_t count = r.ui16();
            for (unsigned i = 0; i < count && r.ok(); ++i) {
                uint16_t id = r.ui16();
                std::string name = r.string();
                if (!r.ok()) break;
                // emplace keeps the first id given to a name, and the next line keeps the first
                // name given to an id. The key is folded to lower case because exported() looks
                // names up in any case.
                movie_.exports_.emplace(lowerAscii(name), id);
                movie_.exportNames_.emplace(id, name);
            }
            continue;
        }
        case kTagScriptLimits:
            movie_.maxRecursion_ = r.ui16();
            movie_.scriptTimeout_ = r.ui16();
            continue;
        case kTagFrameLabel: {
            std::string shown = r.string();
            if (!r.ok() || sceneLabels_) continue;
            std::string name = lowerAscii(shown);
            // Of several equal labels the first one wins. The folded name serves for lookup, and
            // the spelling of the file is kept beside it.
            if (timeline.findLabel(name) < 0) timeline.labels.push_back({name, timeline.frameCount(), shown});
            continue;
        }
        case kTagDefineSceneAndFrameLabelData: {
            // Scene data labels the main timeline; FrameLabel tags then no longer count.
            if (nesting != 0) continue;
            uint32_t scenes = r.encodedU32();
            std::vector<Movie::Scene> named;
            // The count comes from the file, so the loop also stops when the data runs out or the
            // list reaches kMaxFrames.
            for (uint32_t i = 0; i < scenes && r.ok() && named.size() < kMaxFrames; ++i) {
                Movie::Scene scene;
                scene.frame = r.encodedU32();
                scene.name = r.string();
                if (r.ok()) named.push_back(std::move(scene));
            }
            uint32_t labels = r.encodedU32();
            std::vector<FrameLabel> found;
            for (uint32_t i = 0; i < labels && r.ok() && found.size() < kMaxFrames; ++i) {
                uint32_t frame = r.encodedU32();
                std::string shown = r.string();
                if (r.ok()) found.push_back({lowerAscii(shown), frame, shown});
            }
            // Both lists are collected in locals and applied only after all of the data has been
            // read, so a truncated tag leaves existing labels and scenes untouched.
            if (!r.ok()) continue;
            sceneLabels_ = true;
            movie_.scenes_ = std::move(named);
            timeline.labels.clear();
            for (const FrameLabel& l : found)
                if (timeline.findLabel(l.name) < 0) timeline.labels.push_back(l);
            continue;
        }
        case kTagDefineShape:
        case kTagDefineShape2:
        case kTagDefineShape3:
        case kTagDefineShape4: {
            uint16_t id = r.ui16();
            int version = tag.code == kTagDefineShape    ? 1
                          : tag.code == kTagDefineShape2 ? 2
                          : tag.code == kTagDefineShape3 ? 3
                                                         : 4;
            auto c = std::make_unique<ShapeCharacter>();
            if (r.ok() && readShape(r, version, c->shape, edgeBudget_)) define(id, std::move(c));
            continue;
        }
        case kTagDefineMorphShape:
        case kTagDefineMorphShape2: {
            uint16_t id = r.ui16();
            auto c = std::make_unique<MorphShapeCharacter>();
            int version = tag.code == kTagDefineMorphShape ? 1 : 2;
            if (r.ok() && readMorphShape(r, version, c->morph, edgeBudget_)) define(id, std::move(c));
            continue;
        }
        case kTagDefineFont:
        case kTagDefineFont2:
        case kTagDefineFont3:
        case kTagDefineText:
        case kTagDefineText2:
        case kTagDefineEditText:
        case kTagDefineFontInfo:
        case kTagDefineFontInfo2:
            readText(tag);
            continue;
        // DefineFontAlignZones, CSMTextSettings and DefineFontName fall to the default:
        // glyphs are drawn as shapes with the normal anti-aliasing, which the hints of the
        // first two do not apply to, and the full name of the third is not shown anywhere.
        case kTagJpegTables:
            if (jpegTables_.empty()) jpegTables_.assign(r.current(), r.current() + r.remaining());
            continue;
        case kTagDefineBits:
        case kTagDefineBitsJpeg2:
        case kTagDefineBitsJpeg3:
        case kTagDefineBitsJpeg4:
        case kTagDefineBitsLossless:
        case kTagDefineBitsLossless2: {
            uint16_t id = r.ui16();
            // Tested before decoding, so a repeated id does not use up pixel budget on a bitmap
            // that define() would throw away.
            if (!r.ok() || character(id)) continue;
            auto c = std::make_unique<BitmapCharacter>();
            bool ok;
            if (tag.code == kTagDefineBitsLossless || tag.code == kTagDefineBitsLossless2) {
                ok = decodeLossless(r, tag.code == kTagDefineBitsLossless2, c->bitmap, pixelBudget_);
            } else if (tag.code == kTagDefineBits) {
                // A DefineBits image lacks its coding tables, which are shared through JPEGTables,
                // so the two are joined into one stream before decoding.
                std::vector<uint8_t> joined =
                    joinJpegTables(jpegTables_.data(), jpegTables_.size(), r.current(), r.remaining());
                ok = decodeImage(joined.data(), joined.size(), nullptr, 0, c->bitmap, pixelBudget_);
            } else if (tag.code == kTagDefineBitsJpeg2) {
                if (isGif(r.current(), r.remaining())) unsupported(kGifNote);
                ok = decodeImage(r.current(), r.remaining(), nullptr, 0, c->bitmap, pixelBudget_);
            } else {
                uint32_t imageSize = r.ui32();
                if (tag.code == kTagDefineBitsJpeg4) r.ui16();  // deblocking strength
                // Taking the image as a sub-reader moves r past it, so what remains in r is the
                // alpha data passed to decodeImage below.
                BitReader image = r.sub(imageSize);
                if (isGif(image.current(), image.remaining())) unsupported(kGifNote);
                ok = r.ok() && decodeImage(image.current(), image.remaining(), r.current(), r.remaining(), c->bitmap,
                                           pixelBudget_);
            }
            if (ok) define(id, std::move(c));
            continue;
        }
        case kTagDoAbc:
        case kTagDoAbcOld: {
            // Code inside sprites is not defined by the format; AVM1 files ignore it.
            if (nesting != 0 || !movie_.as3_) continue;
            Movie::AbcBlock block;
            block.frame = static_cast<uint32_t>(timeline.frameStarts.size());
            // The older form of the tag has neither flags nor a name; its code starts right away.
            if (tag.code == kTagDoAbc) {
                block.lazy = r.ui32() & 1;
                block.name = r.string();
            }
            unsupported(
                "ActionScript 3 (DoABC): its display list, drawing, events and timers play; BitmapData, Bitmap, Sound, "
                "text formats and filters set by scripts do not");
            if (!r.ok() || movie_.abc_.size() >= kMaxAbcBlocks) continue;
            // Copied, because the tag data lies in a buffer that load releases when it returns.
            block.bytes.assign(r.current(), r.current() + r.remaining());
            movie_.abc_.push_back(std::move(block));
            continue;
        }
        case kTagSymbolClass: {
            if (nesting != 0 || !movie_.as3_) continue;
            uint16_t count = r.ui16();
            for (unsigned i = 0; i < count && r.ok(); ++i) {
                Movie::SymbolClass link;
                link.frame = static_cast<uint32_t>(timeline.frameStarts.size());
                link.id = r.ui16();
                link.className = r.string();
                if (r.ok()) movie_.symbolClasses_.push_back(std::move(link));
            }
            continue;
        }
        case kTagDefineVideoStream: {
            uint16_t id = r.ui16();
            if (!r.ok() || character(id)) continue;
            auto c = std::make_unique<VideoCharacter>();
            if (!readVideoStream(r, c->stream)) continue;
            // The stream is defined even when its codec only earns a note, so placements and
            // VideoFrame tags that refer to it still find it.
            if (const char* note = unplayedVideoCodecNote(c->stream.codec)) unsupported(note);
            define(id, std::move(c));
            continue;
        }
        case kTagVideoFrame: {
            // The frames of a stream complete its definition while the movie loads.
            auto it = movie_.dictionary_.find(r.ui16());
            if (r.ok() && it != movie_.dictionary_.end() && it->second->kind == CharacterKind::kVideo)
                readVideoFrame(r, static_cast<VideoCharacter*>(it->second.get())->stream);
            continue;
        }
        case kTagDefineButton:
        case kTagDefineButton2:
            readButton(tag);
            continue;
        case kTagDefineButtonCxform: {
            uint16_t id = r.ui16();
            ColorTransform cx = readCxForm(r, false);
            auto it = plainButtons_.find(id);
            // Only buttons made by DefineButton are in this map; DefineButton2 records carry their
            // own colour transforms.
            if (!r.ok() || it == plainButtons_.end()) continue;
            for (Command& c : it->second->timeline.commands)
                if (auto* p = std::get_if<PlaceCommand>(&c)) p->cxform = cx;
            continue;
        }
        case kTagDefineSound: {
            uint16_t id = r.ui16();
            if (!r.ok() || character(id)) continue;
            uint8_t codec = 0;
            auto c = readDefineSound(r, soundBudget_, codec);
            // The note is made from the codec even when no sound came back, so the author still
            // learns why it is silent.
            if (const char* note = unplayedCodecNote(codec)) unsupported(note);
            if (c) define(id, std::move(c));
            continue;
        }
        case kTagStartSound: {
            const Character* c = character(r.ui16());
            StartSoundCommand start;
            if (!readSoundInfo(r, start.info) || !c || c->kind != CharacterKind::kSound) continue;
            // Points into the character owned by the dictionary, which lives as long as the movie.
            // A sound defined after this tag is not found, and the command is dropped.
            start.sound = &static_cast<const SoundCharacter*>(c)->sound;
            addCommand(timeline, std::move(start));
            continue;
        }
        // StartSound2 names an ActionScript 3 class, which this player does not run.
        case kTagSoundStreamHead:
        case kTagSoundStreamHead2:
            if (const char* note = unplayedCodecNote(sound.head(r))) unsupported(note);
            continue;
        case kTagSoundStreamBlock:
            sound.block(r, timeline.frameCount(), soundBudget_);
            continue;
        case kTagDefineSprite: {
            uint16_t id = r.ui16();
            r.ui16();  // declared frame count: the ShowFrame tags are counted instead
            // A sprite nested too deeply is skipped whole and its id stays undefined, which bounds
            // the recursion below.
            if (!r.ok() || nesting + 1 >= kMaxNesting) continue;
            auto c = std::make_unique<SpriteCharacter>();
            const size_t forwardBefore = forwardPlaces_.size();
            // The sprite is read before it is defined, so inside it its own id is still unknown.
            parseStream(r.sub(r.remaining()), c->timeline, nesting + 1);
            // Kept for the comparison below, since c is null once it has been moved.
            const SpriteCharacter* sprite = c.get();
            define(id, std::move(c));
            // A repeated id keeps the first definition: this one, and what it placed, is gone.
            if (movie_.character(id) != sprite) forwardPlaces_.resize(forwardBefore);
            continue;
        }
        default:
            continue;  // unknown or not needed: skipped by its length
        }
        break;  // End, or no frames left
    }
    // A stream without ShowFrame is one frame. Tags after the last ShowFrame of the main
    // timeline never run; in a sprite they make a last frame that plays once: a timeline whose
    // last frame no ShowFrame closed does not loop.
    const bool trailing = frameStart < timeline.commands.size() ||
                          (!timeline.actions.empty() && timeline.actions.back().frame >= timeline.frameCount());
    // The single frame holds every command read, so nothing is cut off here, and it is not charged
    // to the frame budget.
    if (timeline.frameStarts.empty()) {
        timeline.frameStarts.push_back(0);
    } else if (nesting > 0 && trailing && frameBudget_ > 0) {
        --frameBudget_;
        timeline.frameStarts.push_back(static_cast<uint32_t>(frameStart));
        timeline.hasEnd = false;
    } else {
        // Drops what follows the last ShowFrame: with six commands and frameStart at 5, the sixth
        // goes. Scripts of the unclosed frame are removed too, so no entry refers to a frame that
        // does not exist. When nothing trails, this changes nothing.
        timeline.commands.resize(frameStart);
        while (!timeline.actions.empty() && timeline.actions.back().frame >= timeline.frameCount())
            timeline.actions.pop_back();
    }
    // Must come last, because the frame count is final only after the trailing frame has been
    // added or dropped.
    timeline.stream = sound.finish(timeline.frameCount());
}

// Null both for an unknown name and for a name whose id was never defined.
const Character* Movie::exported(const std::string& name) const {
    auto it = exports_.find(lowerAscii(name));
    return it == exports_.end() ? nullptr : character(it->second);
}

std::string Movie::exportName(const Character* c) const {
    auto it = exportsByCharacter_.find(c);
    return it == exportsByCharacter_.end() ? "" : it->second;
}

const Character* Movie::character(uint16_t id) const {
    auto it = dictionary_.find(id);
    return it == dictionary_.end() ? nullptr : it->second.get();
}

// An exact match of name and style wins; otherwise the first font of that name is used whatever
// its style. If a bold and then a regular font share a name, asking for italic gives the bold one.
// The name is compared with case.
const Font* Movie::font(const std::string& name, bool bold, bool italic) const {
    const Font* anyStyle = nullptr;
    for (const Font* f : fonts_) {
        if (f->name != name) continue;
        if (f->bold == bold && f->italic == italic) return f;
        if (!anyStyle) anyStyle = f;
    }
    return anyStyle;
}

std::shared_ptr<const Movie> Movie::load(const uint8_t* data, size_t size, const ScriptDecoder& scripts,
                                         std::string* error) {
    // Lets each failing check return null and give its reason in one statement; the reason is
    // dropped when the caller passed no error string.
    auto refuse = [&](const char* why) {
        if (error) *error = why;
        return std::shared_ptr<const Movie>();
    };
    if (!data || size < 8) return refuse("not an SWF file: too short");
    bool compressed = data[0] == 'C', lzma = data[0] == 'Z';
    if (data[1] != 'W' || data[2] != 'S') return refuse("not an SWF file");
    if (data[0] != 'F' && !compressed && !lzma) return refuse("not an SWF file");
    // ZWS: the compressed length (not needed) and the 5 LZMA property bytes follow.
    const size_t kLzmaHeader = 17;
    if (lzma && size < kLzmaHeader) return refuse("LZMA movie header is truncated");
    if (data[3] == 0) return refuse("SWF version 0 is not playable");
    // The length is stored low byte first: bytes 10 27 00 00 in hex give 0x2710, or 10000. The top
    // byte is widened to unsigned before its shift, as it could otherwise reach the sign bit of an
    // int.
    uint32_t fileLength = data[4] | data[5] << 8 | data[6] << 16 | static_cast<uint32_t>(data[7]) << 24;
    if (fileLength < 8) return refuse("SWF header declares a length below 8 bytes");

    try {
        // The declared length includes the 8 header bytes, and the check above keeps this
        // subtraction from wrapping. The result caps the unpacked size; an uncompressed file is
        // also limited by the bytes present, so a declared 100 with 60 given copies 52.
        size_t bodyLength = std::min<size_t>(fileLength - 8, kMaxMovieBytes);
        std::vector<uint8_t> body;
        if (compressed) body = inflateZlibBody(data + 8, size - 8, bodyLength);
        else if (lzma) body = decodeLzmaBody(data + 12, data + kLzmaHeader, size - kLzmaHeader, bodyLength);
        else body.assign(data + 8, data + 8 + std::min(bodyLength, size - 8));

        // make_shared cannot reach the private constructor, so the object is created with new
        // here.
        std::shared_ptr<Movie> movie(new Movie());
        movie->version_ = data[3];
        movie->fileLength_ = fileLength;
        BitReader r(body.data(), body.size());
        movie->stage_ = readRect(r);
        uint16_t rate = r.ui16();
        r.ui16();  // declared frame count: ShowFrame tags are counted instead
        if (!r.ok()) return refuse("SWF header is truncated");
        // The rate is 8.8 fixed point: 0x1E00 is 7680, and 7680 / 256 gives 30 frames per second.
        movie->frameRate_ = rate ? rate / 256.0 : kFallbackFrameRate;
        MovieParser parser(*movie, scripts);
        parser.parseStream(r.sub(r.remaining()), movie->timeline_, 0);
        parser.resolveForwardPlaces();
        // Placements ask for the export name of each character they place.
        for (const auto& [id, name] : movie->exportNames_)
            if (const Character* c = movie->character(id)) movie->exportsByCharacter_.emplace(c, name);
        return movie;
    } catch (const std::bad_alloc&) {
        // The catch covers the whole build, so running out of memory at any step gives the caller
        // a null movie and a reason, and the partly built one is released.
        return refuse("out of memory while loading the movie");
    }
}

}  // namespace swf
