/*
 * Parses one sound-start record, whose leading flag byte decides which of the optional fields are
 * then read, in fixed order.
 */
#include "swfplayer/sound/sound.h"

#include "swfplayer/base/bitreader.h"

namespace swf {

bool readSoundInfo(BitReader& r, SoundInfo& info) {
    uint8_t flags = r.ui8();
    info.stop = flags & 0x20;
    info.noMultiple = flags & 0x10;
    if (flags & 0x01) info.inPoint = r.ui32();
    if (flags & 0x02) info.outPoint = r.ui32();
    if (flags & 0x04) info.loops = r.ui16();
    if (info.loops == 0) info.loops = 1;
    if (flags & 0x08) {
        uint8_t points = r.ui8();
        for (unsigned i = 0; i < points && r.ok(); ++i) {
            EnvelopePoint p;
            p.pos44 = r.ui32();
            p.left = r.ui16();
            p.right = r.ui16();
            // A point cut short is dropped, while complete ones before it stay in info although
            // the result is false.
            if (r.ok()) info.envelope.push_back(p);
        }
    }
    return r.ok();
}

}  // namespace swf
