/*
 * Decodes action records until a zero code, the end of the data, a reader failure or a spent
 * budget; the caller's budget falls by one per kept action, so several lists can share it.
 */
#include "swfplayer/actions.h"

namespace swf {

ActionList readActions(BitReader& r, size_t& budget) {
    ActionList out;
    while (r.ok() && !r.atEnd() && budget > 0) {
        uint8_t code = r.ui8();
        if (code == 0) break;
        BitReader payload;
        // Codes from 0x80 up carry a 16-bit length: 0x81 reads one, 0x07 does not.
        if (code >= 0x80) payload = r.sub(r.ui16());
        if (!r.ok()) break;
        Action a{ActionOp::kStop, 0, {}};
        switch (code) {
        case 0x04:
            a.op = ActionOp::kNextFrame;
            break;
        case 0x05:
            a.op = ActionOp::kPreviousFrame;
            break;
        case 0x06:
            a.op = ActionOp::kPlay;
            break;
        case 0x07:
            a.op = ActionOp::kStop;
            break;
        case 0x81:
            a.op = ActionOp::kGotoFrame;
            a.frame = payload.ui16();
            break;
        case 0x8C:
            a.op = ActionOp::kGotoLabel;
            a.text = payload.string();
            break;
        case 0x8B:
            a.op = ActionOp::kSetTarget;
            a.text = payload.string();
            break;
        default:
            continue;  // outside the subset (WaitForFrame never skips in a loaded file)
        }
        // A payload that fails loses only its own action and costs no budget; reading goes on.
        if (!payload.ok()) continue;
        out.push_back(std::move(a));
        --budget;
    }
    return out;
}

}  // namespace swf
