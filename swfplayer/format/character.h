// Dictionary entries: the definitions that PlaceObject tags and fills refer to by id.
#pragma once

#include "swfplayer/format/bitmap.h"
#include "swfplayer/format/edittextdef.h"
#include "swfplayer/format/font.h"
#include "swfplayer/format/morphshape.h"
#include "swfplayer/format/shape.h"
#include "swfplayer/format/statictext.h"
#include "swfplayer/format/timelinedef.h"
#include "swfplayer/format/videostream.h"

namespace swf {

// Gives the dictionary's different definitions one base type, so that an entry can be held and
// destroyed through a Character pointer. Each derived struct passes its own tag to the base
// constructor and adds its decoded data as a plain member. Code holding a Character reads kind to
// learn which struct it may cast to, so tag and struct must stay matched.
enum class CharacterKind : uint8_t {
    kShape,
    kMorphShape,
    kSprite,
    kBitmap,
    kFont,
    kText,
    kEditText,
    kSound,  // SoundCharacter, soundtags.h
    kVideo,
};

struct Character {
    explicit Character(CharacterKind k) : kind(k) {}
    // Virtual so that deleting through a Character pointer also frees the data of the derived
    // struct.
    virtual ~Character() = default;
    Character(const Character&) = delete;
    Character& operator=(const Character&) = delete;

    const CharacterKind kind;
};

struct ShapeCharacter : Character {
    ShapeCharacter() : Character(CharacterKind::kShape) {}
    Shape shape;
};

struct MorphShapeCharacter : Character {
    MorphShapeCharacter() : Character(CharacterKind::kMorphShape) {}
    MorphShape morph;
};

struct BitmapCharacter : Character {
    BitmapCharacter() : Character(CharacterKind::kBitmap) {}
    Bitmap bitmap;
};

// A button's entry has kind kSprite as well, so kind alone does not tell it from a sprite.
struct SpriteCharacter : Character {
    SpriteCharacter() : Character(CharacterKind::kSprite) {}
    TimelineDef timeline;
    bool button = false;  // a button's up state (see MovieParser::readButton)
};

struct FontCharacter : Character {
    FontCharacter() : Character(CharacterKind::kFont) {}
    Font font;
};

struct TextCharacter : Character {
    TextCharacter() : Character(CharacterKind::kText) {}
    StaticText text;
};

struct EditTextCharacter : Character {
    EditTextCharacter() : Character(CharacterKind::kEditText) {}
    EditTextDef def;
};

struct VideoCharacter : Character {
    VideoCharacter() : Character(CharacterKind::kVideo) {}
    VideoStreamDef stream;
};

}  // namespace swf
