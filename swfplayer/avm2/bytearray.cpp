// flash.utils.ByteArray: bytes with a position and an endianness, the read and write methods
// of every type, text in UTF-8, and zlib/deflate compression. Reading past the end is
// EOFError #2030; the size is bounded like strings.
#include "swfplayer/avm2/library.h"

#include "swfplayer/base/limits.h"

#include <zlib.h>

#include <cctype>
#include <cmath>
#include <cstring>

namespace swf::avm2 {

namespace {

// Turns a script value into its native box after checking its kind, so each method built on it may
// be called on any value and still get a real byte array. The static cast relies on throwError not
// returning.
BoxObject* bytesOf(Vm& vm, Value v) {
    if (!v.isObject() || v.o->kind != ObjKind::ByteArray)
        vm.throwError("TypeError", 1034, {vm.describe(v), "flash.utils.ByteArray"});
    return static_cast<BoxObject*>(v.o);
}

// Guards a read of n bytes at the position. The position may lie beyond the end, since the
// position setter accepts any value, so that is tested first: with 4 bytes and position 6 the
// unsigned subtraction would wrap to a huge count and let the read through.
void need(Vm& vm, BoxObject* b, size_t n) {
    if (b->position > b->bytes.size() || b->bytes.size() - b->position < n) vm.throwError("EOFError", 2030);
}

// Makes the array at least end bytes long and never shrinks it. New bytes are zero, so writing at
// position 10 of a 4-byte array leaves six zero bytes between the old data and the new.
void grow(Vm& vm, BoxObject* b, size_t end) {
    if (end > kMaxScriptStringBytes) vm.throwError("RangeError", 1000);
    if (b->bytes.size() < end) b->bytes.resize(end);
}

// Common path of the writes at the position: extends the array if needed, overwrites what is there
// and moves the position past it. The source p must not point into this same array, because grow
// may reallocate its storage; writeBytes therefore passes a copy.
void put(Vm& vm, BoxObject* b, const uint8_t* p, size_t n) {
    // An empty write changes nothing, even with the position beyond the end, where grow would
    // otherwise extend the array.
    if (n == 0) return;
    grow(vm, b, static_cast<size_t>(b->position) + n);
    std::memcpy(b->bytes.data() + b->position, p, n);
    b->position += static_cast<uint32_t>(n);
}

// Writes n bytes of v in the array's byte order.
void putInt(Vm& vm, BoxObject* b, uint64_t v, int n) {
    // Eight bytes is the widest value written, so n must lie between 1 and 8.
    uint8_t tmp[8];
    // Byte i counts from the least significant. For 0x1234 with n = 2 in big-endian order, i = 0
    // stores 0x34 in tmp[1] and i = 1 stores 0x12 in tmp[0]; in little-endian order the two land
    // the other way round.
    for (int i = 0; i < n; ++i) tmp[b->littleEndian ? i : n - 1 - i] = static_cast<uint8_t>(v >> (8 * i));
    put(vm, b, tmp, n);
}

// Mirror of putInt: takes n bytes at the position in the array's byte order and moves past them.
// The result is zero-extended, so callers that want a signed value narrow it themselves. On too
// few bytes it throws before the position moves.
uint64_t getInt(Vm& vm, BoxObject* b, int n) {
    need(vm, b, n);
    uint64_t v = 0;
    const uint8_t* p = b->bytes.data() + b->position;
    for (int i = 0; i < n; ++i) v |= static_cast<uint64_t>(p[b->littleEndian ? i : n - 1 - i]) << (8 * i);
    b->position += n;
    return v;
}

std::u16string decodeUtf8(const uint8_t* p, size_t n) {
    return utf8ToUtf16(std::string(reinterpret_cast<const char*>(p), n));
}

std::string encodeUtf8(Vm& vm, Value v) { return vm.toUtf8(v); }

// Both 16-bit forms fix their own byte order, so the array's endian setting plays no part in
// multibyte text.
enum class Charset { kUtf8, kUtf16Le, kUtf16Be, kLatin1 };

// The character sets of readMultiByte and writeMultiByte by their names; others read as UTF-8.
Charset charset(Vm& vm, Value name) {
    std::string n = vm.toUtf8(name);
    // Names match without regard to case. The cast to unsigned char is needed because tolower is
    // undefined for negative char values, which bytes of non-ASCII text can be.
    for (char& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (n == "unicode" || n == "utf-16" || n == "utf-16le") return Charset::kUtf16Le;
    if (n == "unicodefffe" || n == "utf-16be") return Charset::kUtf16Be;
    if (n == "iso-8859-1" || n == "latin1" || n == "us-ascii" || n == "windows-1252") return Charset::kLatin1;
    return Charset::kUtf8;
}

// Inflates or deflates with zlib; raw: no zlib header (the "deflate" algorithm).
bool transform(std::vector<uint8_t>& data, bool compress, bool raw) {
    z_stream z{};
    // zlib takes the window size as a power of two, here 32 KB; a negative value selects a raw
    // stream without header and checksum. Both directions must use the same form, or inflating
    // fails.
    int bits = raw ? -15 : 15;
    int rc = compress ? deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, bits, 8, Z_DEFAULT_STRATEGY)
                      : inflateInit2(&z, bits);
    if (rc != Z_OK) return false;
    std::vector<uint8_t> out;
    z.next_in = data.data();
    z.avail_in = static_cast<uInt>(data.size());
    uint8_t chunk[16384];
    bool ok = true;
    // Each turn hands zlib an empty 16 KB chunk and appends what it filled. For 40000 bytes of
    // output that takes at least three turns: two full chunks and one of 7232 bytes.
    for (;;) {
        z.next_out = chunk;
        z.avail_out = sizeof chunk;
        // Z_FINISH fits because the whole input is already in next_in; deflate is simply called
        // again until it reports the end of the stream.
        rc = compress ? deflate(&z, Z_FINISH) : inflate(&z, Z_NO_FLUSH);
        out.insert(out.end(), chunk, chunk + (sizeof chunk - z.avail_out));
        if (rc == Z_STREAM_END) break;
        // The size check between chunks stops a small input that inflates without reasonable
        // bound. Z_BUF_ERROR only means no progress was possible, but with no input left it means
        // the stream was cut short, and looping on would never end.
        if (out.size() > kMaxScriptStringBytes || (rc != Z_OK && rc != Z_BUF_ERROR) ||
            (rc == Z_BUF_ERROR && z.avail_in == 0)) {
            ok = false;
            break;
        }
    }
    if (compress) deflateEnd(&z);
    else inflateEnd(&z);
    if (ok) data = std::move(out);
    return ok;
}

}  // namespace

void installByteArray(Vm& vm) {
    Lib lib{vm};
    ClassObject* ba = lib.defClass("flash.utils", "ByteArray", vm.builtin("Object"), ObjKind::ByteArray, true, nullptr);
    ClassObject* endian = lib.defClass("flash.utils", "Endian", vm.builtin("Object"), ObjKind::Plain, true, nullptr);
    lib.constant(endian, "BIG_ENDIAN", str(vm, "bigEndian"));
    lib.constant(endian, "LITTLE_ENDIAN", str(vm, "littleEndian"));
    lib.accessor(
        ba, "length",
        [](Vm& vm, Value self, Value*, int) {
            return Value::uinteger(static_cast<uint32_t>(bytesOf(vm, self)->bytes.size()));
        },
        [](Vm& vm, Value self, Value* a, int) {
            BoxObject* b = bytesOf(vm, self);
            uint32_t n = vm.toUint32(a[0]);
            // The limit is tested before resizing, so a refused length leaves the array unchanged.
            // A longer length adds zero bytes, and a shorter one pulls the position back to the
            // new end.
            if (n > kMaxScriptStringBytes) vm.throwError("RangeError", 1000);
            b->bytes.resize(n);
            if (b->position > n) b->position = n;
            return Value();
        });
    lib.accessor(
        ba, "position", [](Vm& vm, Value self, Value*, int) { return Value::uinteger(bytesOf(vm, self)->position); },
        [](Vm& vm, Value self, Value* a, int) {
            // No check against the length: a position beyond the end is legal. Reads from there
            // fail in need, while a write fills the gap with zeros through grow.
            bytesOf(vm, self)->position = vm.toUint32(a[0]);
            return Value();
        });
    lib.accessor(ba, "bytesAvailable", [](Vm& vm, Value self, Value*, int) {
        BoxObject* b = bytesOf(vm, self);
        // A position beyond the end gives 0 here, where a plain unsigned subtraction would wrap.
        return Value::uinteger(b->position < b->bytes.size() ? static_cast<uint32_t>(b->bytes.size() - b->position)
                                                             : 0);
    });
    lib.accessor(
        ba, "endian",
        [](Vm& vm, Value self, Value*, int) {
            return str(vm, std::string(bytesOf(vm, self)->littleEndian ? "littleEndian" : "bigEndian"));
        },
        [](Vm& vm, Value self, Value* a, int) {
            std::string e = vm.toUtf8(a[0]);
            // Only these two exact spellings are accepted; another string throws and keeps the
            // current order. The setting affects later reads and writes, not bytes already stored.
            if (e == "littleEndian") bytesOf(vm, self)->littleEndian = true;
            else if (e == "bigEndian") bytesOf(vm, self)->littleEndian = false;
            else vm.throwError("ArgumentError", 2008, {"type"});
            return Value();
        });
    // Reading gives 3 whatever was assigned, as the setter ignores its value.
    lib.accessor(
        ba, "objectEncoding", [](Vm&, Value, Value*, int) { return Value::integer(3); },
        [](Vm&, Value, Value*, int) { return Value(); });
    // Resets the contents and position but keeps the byte order.
    lib.method(ba, "clear", [](Vm& vm, Value self, Value*, int) {
        BoxObject* b = bytesOf(vm, self);
        b->bytes.clear();
        b->position = 0;
        return Value();
    });
    lib.method(ba, "writeByte", [](Vm& vm, Value self, Value* a, int argc) {
        // Keeps the low 8 bits only, so 300 is stored as 44 and -1 as 0xFF.
        putInt(vm, bytesOf(vm, self), static_cast<uint8_t>(vm.toInt32(arg(a, argc, 0))), 1);
        return Value();
    });
    lib.method(ba, "writeBoolean", [](Vm& vm, Value self, Value* a, int argc) {
        putInt(vm, bytesOf(vm, self), vm.toBoolean(arg(a, argc, 0)) ? 1 : 0, 1);
        return Value();
    });
    lib.method(ba, "writeShort", [](Vm& vm, Value self, Value* a, int argc) {
        // Keeps the low 16 bits: 70000 is stored as 4464, and -2 as 0xFFFE, which readShort turns
        // back into -2.
        putInt(vm, bytesOf(vm, self), static_cast<uint16_t>(vm.toInt32(arg(a, argc, 0))), 2);
        return Value();
    });
    lib.method(ba, "writeInt", [](Vm& vm, Value self, Value* a, int argc) {
        putInt(vm, bytesOf(vm, self), static_cast<uint32_t>(vm.toInt32(arg(a, argc, 0))), 4);
        return Value();
    });
    lib.method(ba, "writeUnsignedInt", [](Vm& vm, Value self, Value* a, int argc) {
        putInt(vm, bytesOf(vm, self), vm.toUint32(arg(a, argc, 0)), 4);
        return Value();
    });
    lib.method(ba, "writeFloat", [](Vm& vm, Value self, Value* a, int argc) {
        float f = static_cast<float>(vm.toNumber(arg(a, argc, 0)));
        uint32_t bits;
        // Copies the bit pattern rather than converting the value, so that putInt can apply the
        // byte order. 1.0 becomes 0x3F800000, stored big-endian as 3F 80 00 00.
        std::memcpy(&bits, &f, 4);
        putInt(vm, bytesOf(vm, self), bits, 4);
        return Value();
    });
    lib.method(ba, "writeDouble", [](Vm& vm, Value self, Value* a, int argc) {
        double d = vm.toNumber(arg(a, argc, 0));
        uint64_t bits;
        std::memcpy(&bits, &d, 8);
        putInt(vm, bytesOf(vm, self), bits, 8);
        return Value();
    });
    // Writes the bare text with neither length nor terminator, so a reader has to know the byte
    // count for readUTFBytes.
    lib.method(ba, "writeUTFBytes", [](Vm& vm, Value self, Value* a, int argc) {
        std::string s = encodeUtf8(vm, arg(a, argc, 0));
        put(vm, bytesOf(vm, self), reinterpret_cast<const uint8_t*>(s.data()), s.size());
        return Value();
    });
    lib.method(ba, "writeMultiByte", [](Vm& vm, Value self, Value* a, int argc) {
        BoxObject* b = bytesOf(vm, self);
        Charset cs = charset(vm, arg(a, argc, 1));
        if (cs == Charset::kUtf8) {
            std::string s = encodeUtf8(vm, arg(a, argc, 0));
            put(vm, b, reinterpret_cast<const uint8_t*>(s.data()), s.size());
            return Value();
        }
        std::vector<uint8_t> out;
        // Goes through UTF-16 code units, not characters: one outside the basic plane is a
        // surrogate pair and yields four bytes in the 16-bit sets, or two question marks in
        // Latin-1.
        for (char16_t c : vm.toU16(arg(a, argc, 0))) {
            if (cs == Charset::kLatin1) {
                out.push_back(static_cast<uint8_t>(c <= 0xFF ? c : '?'));
            } else {
                uint8_t lo = static_cast<uint8_t>(c), hi = static_cast<uint8_t>(c >> 8);
                out.push_back(cs == Charset::kUtf16Le ? lo : hi);
                out.push_back(cs == Charset::kUtf16Le ? hi : lo);
            }
        }
        put(vm, b, out.data(), out.size());
        return Value();
    });
    lib.method(ba, "writeUTF", [](Vm& vm, Value self, Value* a, int argc) {
        std::string s = encodeUtf8(vm, arg(a, argc, 0));
        // The prefix has 16 bits, so 65535 is the largest size it can hold. The size counts UTF-8
        // bytes, not characters, and the check comes before anything is written.
        if (s.size() > 65535) vm.throwError("RangeError", 2006);
        BoxObject* b = bytesOf(vm, self);
        // The prefix follows the array's byte order, so readUTF must run under the same endian
        // setting to get the size back.
        putInt(vm, b, s.size(), 2);
        put(vm, b, reinterpret_cast<const uint8_t*>(s.data()), s.size());
        return Value();
    });
    lib.method(ba, "writeBytes", [](Vm& vm, Value self, Value* a, int argc) {
        BoxObject* b = bytesOf(vm, self);
        BoxObject* src = bytesOf(vm, arg(a, argc, 0));
        uint32_t offset = vm.toUint32(arg(a, argc, 1));
        uint32_t length = vm.toUint32(arg(a, argc, 2));
        if (offset > src->bytes.size()) vm.throwError("RangeError", 2006);
        // A length of 0, also the way to leave it out, means everything from offset on. With 10
        // source bytes and offset 4 that is 6; offset 10 is allowed and writes nothing.
        if (length == 0) length = static_cast<uint32_t>(src->bytes.size() - offset);
        // Comparing with what remains, rather than adding offset and length, cannot overflow; the
        // check above keeps the subtraction from wrapping.
        if (length > src->bytes.size() - offset) vm.throwError("RangeError", 2006);
        // The source may be the target itself, and put can reallocate the storage, so the bytes
        // are taken out first. The source's position is neither used nor moved.
        std::vector<uint8_t> copy(src->bytes.begin() + offset, src->bytes.begin() + offset + length);
        put(vm, b, copy.data(), copy.size());
        return Value();
    });
    lib.method(ba, "readBoolean",
               [](Vm& vm, Value self, Value*, int) { return Value::boolean(getInt(vm, bytesOf(vm, self), 1) != 0); });
    lib.method(ba, "readByte", [](Vm& vm, Value self, Value*, int) {
        // The cast to int8_t restores the sign: 0xFF reads as -1 here and as 255 in
        // readUnsignedByte.
        return Value::integer(static_cast<int8_t>(getInt(vm, bytesOf(vm, self), 1)));
    });
    lib.method(ba, "readUnsignedByte", [](Vm& vm, Value self, Value*, int) {
        return Value::integer(static_cast<int32_t>(getInt(vm, bytesOf(vm, self), 1)));
    });
    lib.method(ba, "readShort", [](Vm& vm, Value self, Value*, int) {
        return Value::integer(static_cast<int16_t>(getInt(vm, bytesOf(vm, self), 2)));
    });
    lib.method(ba, "readUnsignedShort", [](Vm& vm, Value self, Value*, int) {
        return Value::integer(static_cast<int32_t>(getInt(vm, bytesOf(vm, self), 2)));
    });
    lib.method(ba, "readInt", [](Vm& vm, Value self, Value*, int) {
        return Value::integer(static_cast<int32_t>(getInt(vm, bytesOf(vm, self), 4)));
    });
    lib.method(ba, "readUnsignedInt", [](Vm& vm, Value self, Value*, int) {
        // Needs the unsigned kind of value, since results above 2147483647 do not fit a signed
        // 32-bit integer.
        return Value::uinteger(static_cast<uint32_t>(getInt(vm, bytesOf(vm, self), 4)));
    });
    lib.method(ba, "readFloat", [](Vm& vm, Value self, Value*, int) {
        uint32_t bits = static_cast<uint32_t>(getInt(vm, bytesOf(vm, self), 4));
        float f;
        std::memcpy(&f, &bits, 4);
        return Value::number(f);
    });
    lib.method(ba, "readDouble", [](Vm& vm, Value self, Value*, int) {
        uint64_t bits = getInt(vm, bytesOf(vm, self), 8);
        double d;
        std::memcpy(&d, &bits, 8);
        return Value::number(d);
    });
    lib.method(ba, "readUTFBytes", [](Vm& vm, Value self, Value* a, int argc) {
        BoxObject* b = bytesOf(vm, self);
        uint32_t n = vm.toUint32(arg(a, argc, 0));
        need(vm, b, n);
        const uint8_t* p = b->bytes.data() + b->position;
        // Moves over all n bytes even if the text stops earlier: for n = 5 and the bytes a, b, 0,
        // c, d the result is "ab" and the position still advances by 5.
        b->position += n;
        size_t len = 0;
        while (len < n && p[len]) ++len;  // text ends at a zero byte
        // Drops a leading UTF-8 byte order mark, which would otherwise show up as a character in
        // the string.
        size_t skip = len >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF ? 3 : 0;
        return str(vm, decodeUtf8(p + skip, len - skip));
    });
    lib.method(ba, "readMultiByte", [](Vm& vm, Value self, Value* a, int argc) {
        BoxObject* b = bytesOf(vm, self);
        uint32_t n = vm.toUint32(arg(a, argc, 0));
        need(vm, b, n);
        const uint8_t* p = b->bytes.data() + b->position;
        b->position += n;
        Charset cs = charset(vm, arg(a, argc, 1));
        std::u16string out;
        if (cs == Charset::kUtf16Le || cs == Charset::kUtf16Be) {
            // Reads whole pairs only, so a last odd byte is passed over. Text ends at a zero code
            // unit rather than a zero byte, because one half of an ordinary character is often
            // zero.
            for (size_t i = 0; i + 1 < n; i += 2) {
                char16_t c =
                    static_cast<char16_t>(cs == Charset::kUtf16Le ? p[i] | p[i + 1] << 8 : p[i] << 8 | p[i + 1]);
                if (!c) break;
                out += c;
            }
            return str(vm, out);
        }
        size_t len = 0;
        while (len < n && p[len]) ++len;
        if (cs == Charset::kLatin1) {
            // Latin-1 codes equal the first 256 Unicode code points, so each byte widens directly
            // to one character.
            for (size_t i = 0; i < len; ++i) out += static_cast<char16_t>(p[i]);
            return str(vm, out);
        }
        return str(vm, decodeUtf8(p, len));
    });
    lib.method(ba, "readUTF", [](Vm& vm, Value self, Value*, int) {
        BoxObject* b = bytesOf(vm, self);
        // Reading the prefix moves the position by 2, so the check that follows measures the text
        // alone.
        uint32_t n = static_cast<uint32_t>(getInt(vm, b, 2));
        need(vm, b, n);
        const uint8_t* p = b->bytes.data() + b->position;
        b->position += n;
        size_t len = 0;
        while (len < n && p[len]) ++len;
        size_t skip = len >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF ? 3 : 0;
        return str(vm, decodeUtf8(p + skip, len - skip));
    });
    lib.method(ba, "readBytes", [](Vm& vm, Value self, Value* a, int argc) {
        BoxObject* b = bytesOf(vm, self);
        BoxObject* dst = bytesOf(vm, arg(a, argc, 0));
        uint32_t offset = vm.toUint32(arg(a, argc, 1));
        uint32_t length = vm.toUint32(arg(a, argc, 2));
        size_t available = b->position < b->bytes.size() ? b->bytes.size() - b->position : 0;
        // A length of 0 means all the remaining bytes. At the exact end that copies nothing, but a
        // position beyond the end still fails in need.
        if (length == 0) length = static_cast<uint32_t>(available);
        need(vm, b, length);
        // The destination may be this same array, and grow may move its storage, so the bytes are
        // copied out before it is touched.
        std::vector<uint8_t> copy(b->bytes.begin() + b->position, b->bytes.begin() + b->position + length);
        b->position += length;
        // The offset is an index into the destination, whose own position stays as it is. Bytes
        // past the copied range survive, and a gap before the offset is filled with zeros.
        grow(vm, dst, static_cast<size_t>(offset) + length);
        if (length) std::memcpy(dst->bytes.data() + offset, copy.data(), length);
        return Value();
    });
    lib.method(
        ba, "toString",
        [](Vm& vm, Value self, Value*, int) {
            BoxObject* b = bytesOf(vm, self);
            const std::vector<uint8_t>& d = b->bytes;
            // Decodes the whole array whatever the position, and leaves the position alone. The
            // byte order comes from the mark at the start, not from the endian setting: FF FE is
            // little-endian, FE FF big-endian. Unlike the read methods, zero bytes do not end the
            // text.
            if (d.size() >= 2 && ((d[0] == 0xFF && d[1] == 0xFE) || (d[0] == 0xFE && d[1] == 0xFF))) {
                bool le = d[0] == 0xFF;
                std::u16string out;
                for (size_t i = 2; i + 1 < d.size(); i += 2)
                    out += static_cast<char16_t>(le ? d[i] | d[i + 1] << 8 : d[i] << 8 | d[i + 1]);
                return str(vm, out);
            }
            size_t skip = d.size() >= 3 && d[0] == 0xEF && d[1] == 0xBB && d[2] == 0xBF ? 3 : 0;
            return str(vm, decodeUtf8(d.data() + skip, d.size() - skip));
        },
        false);
    // Picks the native function for one direction. Two lambdas have different types, so each is
    // wrapped in NativeFn to give the conditional a common type.
    auto compression = [](bool compress) {
        return compress ? NativeFn([](Vm& vm, Value self, Value* a, int argc) {
            BoxObject* b = bytesOf(vm, self);
            std::string algo = argc > 0 ? vm.toUtf8(a[0]) : "zlib";
            if (algo != "zlib" && algo != "deflate") vm.throwError("ArgumentError", 2008, {"algorithm"});
            // An empty array stays empty instead of becoming a header-only stream, and uncompress
            // skips empty input in the same way, so the round trip holds.
            if (!b->bytes.empty() && !transform(b->bytes, true, algo == "deflate")) vm.throwError("IOError", 2058);
            // The position ends up after the compressed data, so a following write appends to it;
            // uncompress goes to 0 instead, ready for reading.
            b->position = static_cast<uint32_t>(b->bytes.size());
            return Value();
        })
                        : NativeFn([](Vm& vm, Value self, Value* a, int argc) {
                              BoxObject* b = bytesOf(vm, self);
                              std::string algo = argc > 0 ? vm.toUtf8(a[0]) : "zlib";
                              if (algo != "zlib" && algo != "deflate")
                                  vm.throwError("ArgumentError", 2008, {"algorithm"});
                              if (!b->bytes.empty() && !transform(b->bytes, false, algo == "deflate"))
                                  vm.throwError("IOError", 2058);
                              b->position = 0;
                              return Value();
                          });
    };
    lib.method(ba, "compress", compression(true));
    lib.method(ba, "uncompress", compression(false));
    // Shorthand for compress with the raw format. Its output has no zlib header, so it is undone
    // by inflate or by uncompress with "deflate", not by uncompress with its default.
    lib.method(ba, "deflate", [](Vm& vm, Value self, Value*, int) {
        Value algo = str(vm, std::string("deflate"));
        return vm.callPublic(self, "compress", {algo});
    });
    lib.method(ba, "inflate", [](Vm& vm, Value self, Value*, int) {
        Value algo = str(vm, std::string("deflate"));
        return vm.callPublic(self, "uncompress", {algo});
    });
}

}  // namespace swf::avm2
