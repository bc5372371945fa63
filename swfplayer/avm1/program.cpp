/*
 * Turns action bytes into a Program in two passes. The first reads record after record: Decoder
 * fills the operation and the tables, while a matching Raw keeps byte offsets, branch distance and
 * block lengths. The second replaces those distances with operation indices, which needs the
 * complete list because branches and blocks can point forward. Entry i of ops and entry i of raws
 * must describe the same record, so both are appended together.
 */
#include "swfplayer/avm1/program.h"

#include <algorithm>
#include <cstring>

namespace swf::avm1 {

namespace {

// A record before its byte lengths are turned into operation indices.
struct Raw {
    size_t offset = 0, next = 0;  // byte offsets of the record and of what follows it
    int32_t branch = 0;           // Jump/If
    // With and the function records use the first slot; Try uses all three, for its try, catch and
    // finally bodies.
    size_t blockBytes[3] = {0, 0, 0};
};

class Decoder {
public:
    explicit Decoder(Program& p) : p_(p) {}

    // False means the record could not be read and ends the program before it.
    bool record(uint8_t code, BitReader& payload, Op& op, Raw& raw);

private:
    // Equal strings are not merged: ConstantPool describes its strings as a start and a count, so
    // they must get consecutive indices.
    uint32_t addString(std::string s) {
        p_.strings.push_back(std::move(s));
        return static_cast<uint32_t>(p_.strings.size() - 1);
    }
    void push(BitReader& r, Op& op);

    Program& p_;
};

double readFloat(BitReader& r) {
    uint32_t bits = r.ui32();
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

double readDouble(BitReader& r) {
    // Stored as two little-endian halves, the high half first.
    uint64_t hi = r.ui32(), lo = r.ui32();
    // For 1.0 the halves are 0x3FF00000 and 0, giving the bits 0x3FF0000000000000.
    uint64_t bits = hi << 32 | lo;
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

void Decoder::push(BitReader& r, Op& op) {
    op.a = static_cast<uint32_t>(p_.pushes.size());
    while (!r.atEnd() && r.ok()) {
        PushItem item;
        switch (r.ui8()) {
        case 0:
            item.kind = PushItem::kString;
            item.index = addString(r.string());
            break;
        case 1:
            item.kind = PushItem::kNumber;
            item.number = readFloat(r);
            break;
        case 2:
            item.kind = PushItem::kNull;
            break;
        case 3:
            item.kind = PushItem::kUndefined;
            break;
        case 4:
            item.kind = PushItem::kRegister;
            item.index = r.ui8();
            break;
        case 5:
            item.kind = PushItem::kBool;
            item.number = r.ui8() ? 1 : 0;
            break;
        case 6:
            item.kind = PushItem::kNumber;
            item.number = readDouble(r);
            break;
        case 7:
            item.kind = PushItem::kNumber;
            // The cast restores the sign: 0xFFFFFFFF becomes -1, not 4294967295.
            item.number = static_cast<int32_t>(r.ui32());
            break;
        case 8:
            item.kind = PushItem::kConstant;
            item.index = r.ui8();
            break;
        case 9:
            item.kind = PushItem::kConstant;
            item.index = r.ui16();
            break;
        default:
            r.skip(r.remaining() + 1);  // an unknown type ends the record
        }
        // An item cut short is dropped, but the items before it stay and the operation is still
        // kept.
        if (!r.ok()) break;
        p_.pushes.push_back(item);
    }
    op.b = static_cast<uint32_t>(p_.pushes.size()) - op.a;
}

bool Decoder::record(uint8_t code, BitReader& r, Op& op, Raw& raw) {
    switch (code) {
    case kPush:
        push(r, op);
        return true;
    case kConstantPool: {
        uint16_t count = r.ui16();
        op.a = static_cast<uint32_t>(p_.strings.size());
        for (unsigned i = 0; i < count && r.ok(); ++i) {
            std::string s = r.string();
            if (r.ok()) addString(std::move(s));
        }
        // Counts the strings really read, not the declared number: a pool that declares 5 but
        // holds 3 gets b = 3.
        op.b = static_cast<uint32_t>(p_.strings.size()) - op.a;
        return true;
    }
    case kJump:
    case kIf:
        // A signed distance in bytes from the end of this record; decodeActions turns it into an
        // operation index later.
        raw.branch = r.si16();
        return r.ok();
    case kGotoFrame:
        op.a = r.ui16();
        return r.ok();
    case kSetTarget:
    case kGotoLabel:
        op.a = addString(r.string());
        return r.ok();
    case kGetUrl:
        op.a = addString(r.string());
        op.b = addString(r.string());
        return r.ok();
    case kGetUrl2:
        op.a = r.ui8();
        return r.ok();
    case kGotoFrame2: {
        uint8_t flags = r.ui8();
        op.a = flags;
        // The bias is present just when this flag is set; otherwise op.b stays 0.
        if (flags & 2) op.b = r.ui16();
        return r.ok();
    }
    case kStoreRegister:
        op.a = r.ui8();
        return r.ok();
    case kWaitForFrame:
        op.a = r.ui16();
        op.b = r.ui8();
        return r.ok();
    case kWaitForFrame2:
        op.b = r.ui8();
        return r.ok();
    case kDefineFunction:
    case kDefineFunction2: {
        FunctionDef f;
        f.v2 = code == kDefineFunction2;
        f.name = addString(r.string());
        uint16_t count = r.ui16();
        if (f.v2) {
            f.registerCount = r.ui8();
            f.flags = r.ui16();
        }
        for (unsigned i = 0; i < count && r.ok(); ++i) {
            // Grows in step with params, so index i of both describes the same parameter; it stays
            // empty for the older record.
            if (f.v2) f.paramRegs.push_back(r.ui8());
            f.params.push_back(addString(r.string()));
        }
        // The body is not in this payload: its records follow as ordinary operations in the same
        // list, and op.b will mark where they end.
        raw.blockBytes[0] = r.ui16();
        // Checked before the table grows, so a broken record leaves no entry in functions.
        if (!r.ok()) return false;
        op.a = static_cast<uint32_t>(p_.functions.size());
        p_.functions.push_back(std::move(f));
        return true;
    }
    case kWith:
        raw.blockBytes[0] = r.ui16();
        return r.ok();
    case kTry: {
        uint8_t flags = r.ui8();
        TryDef t;
        t.hasCatch = flags & 1;
        t.hasFinally = flags & 2;
        t.catchInRegister = flags & 4;
        // All three lengths are read whatever the flags say, because the fields are there even for
        // an absent catch or finally.
        raw.blockBytes[0] = r.ui16();
        raw.blockBytes[1] = r.ui16();
        raw.blockBytes[2] = r.ui16();
        if (t.catchInRegister) t.catchRegister = r.ui8();
        else t.catchName = addString(r.string());
        if (!r.ok()) return false;
        op.a = static_cast<uint32_t>(p_.tries.size());
        p_.tries.push_back(t);
        return true;
    }
    default:
        return true;  // no payload the interpreter needs
    }
}

}  // namespace

// The budget belongs to the caller and is counted down in place, so it can span several programs.
std::shared_ptr<const Program> decodeActions(BitReader r, size_t& budget) {
    auto p = std::make_shared<Program>();
    std::vector<Raw> raws;
    Decoder d(*p);
    size_t start = r.position();
    while (r.ok() && !r.atEnd() && budget > 0) {
        Raw raw;
        raw.offset = r.position() - start;
        uint8_t code = r.ui8();
        if (code == kEnd) break;
        BitReader payload;
        // Codes from 0x80 up carry a 16-bit length. Reading through a sub-reader confines a bad
        // count to its own record, and the next record starts at the right byte even if some
        // payload goes unread.
        if (code >= 0x80) payload = r.sub(r.ui16());
        if (!r.ok()) break;
        Op op;
        op.code = code;
        if (!d.record(code, payload, op, raw)) break;
        raw.next = r.position() - start;
        p->ops.push_back(op);
        raws.push_back(raw);
        --budget;
    }
    if (p->ops.empty()) return nullptr;

    // Byte offsets to operation indices: an offset inside a record or past the end maps
    // to the first operation at or after it (ops.size() at the end).
    auto indexAt = [&](size_t offset) {
        // With records at 0, 4 and 9, offset 5 gives index 2, offset 9 also gives 2, and offset 20
        // gives 3, the end.
        auto it =
            std::lower_bound(raws.begin(), raws.end(), offset, [](const Raw& x, size_t o) { return x.offset < o; });
        return static_cast<uint32_t>(it - raws.begin());
    };
    // Stricter than indexAt, for branches: a target before the start or inside a record has no
    // operation to go to and gives kNoTarget, while one past the end gives ops.size().
    auto exactIndex = [&](int64_t offset) -> uint32_t {
        if (offset < 0) return kNoTarget;
        uint32_t i = indexAt(static_cast<size_t>(offset));
        if (i < raws.size() && raws[i].offset != static_cast<size_t>(offset)) return kNoTarget;
        return i;
    };
    for (size_t i = 0; i < p->ops.size(); ++i) {
        Op& op = p->ops[i];
        const Raw& raw = raws[i];
        switch (op.code) {
        case kJump:
        case kIf:
            // A jump whose record ends at byte 15 with a branch of -15 lands on byte 0, the first
            // operation.
            op.a = exactIndex(static_cast<int64_t>(raw.next) + raw.branch);
            break;
        case kDefineFunction:
        case kDefineFunction2:
        case kWith:
            op.b = indexAt(raw.next + raw.blockBytes[0]);
            break;
        case kTry: {
            TryDef& t = p->tries[op.a];
            // The bodies lie back to back after the record: with next = 20 and lengths 10, 6 and 4
            // they end at bytes 30, 36 and 40.
            size_t at = raw.next + raw.blockBytes[0];
            t.tryEnd = indexAt(at);
            at += raw.blockBytes[1];
            t.catchEnd = indexAt(at);
            at += raw.blockBytes[2];
            t.finallyEnd = indexAt(at);
            break;
        }
        default:
            break;
        }
    }
    p->stringValues.reserve(p->strings.size());
    // Same order as strings, so one index serves both tables.
    for (const std::string& s : p->strings) p->stringValues.push_back(Value::string(s));
    return p;
}

const ScriptDecoder& actionDecoder() {
    struct Decoder : ScriptDecoder {
        std::shared_ptr<const Program> decodeActions(BitReader body, size_t& budget) const override {
            // The qualified name matters: a plain decodeActions would find this member and call
            // itself without end.
            return avm1::decodeActions(body, budget);
        }
    };
    static const Decoder decoder;
    return decoder;
}

}  // namespace swf::avm1
