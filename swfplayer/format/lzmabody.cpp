/*
 * Decompresses a raw LZMA stream into a vector that doubles as the decoder's dictionary, so output
 * needs no second copy. The loop alternates between decoding into the free space and enlarging the
 * vector, until the stream ends, fails, runs out of input or reaches the limit.
 */
#include "swfplayer/format/lzmabody.h"

#include <algorithm>
#include <cstdlib>

extern "C" {
#include "LzmaDec.h"
}

namespace swf {

namespace {

void* allocate(void*, size_t size) { return std::malloc(size); }
void release(void*, void* address) { std::free(address); }
ISzAlloc gAllocator = {allocate, release};

// The decoder's probability tables; the output buffer is ours (the decoder writes straight
// into it as its dictionary, which never wraps).
struct Decoder {
    CLzmaDec state;
    bool ready = false;
    explicit Decoder(const uint8_t* props) {
        // Clears the state's pointers first, so the destructor can run even when the allocation
        // fails.
        LzmaDec_Construct(&state);
        ready = LzmaDec_AllocateProbs(&state, props, LZMA_PROPS_SIZE, &gAllocator) == SZ_OK;
    }
    ~Decoder() { LzmaDec_FreeProbs(&state, &gAllocator); }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;
};

}  // namespace

std::vector<uint8_t> decodeLzmaBody(const uint8_t* props, const uint8_t* data, size_t size, size_t limit) {
    std::vector<uint8_t> out;
    Decoder d(props);
    if (!d.ready || limit == 0) return out;
    // Starts at 1 MiB at most and doubles: a limit of 3 MiB gives sizes of 1, 2 and 3 MiB.
    out.resize(std::min<size_t>(limit, 1u << 20));
    d.state.dic = out.data();
    d.state.dicBufSize = out.size();
    LzmaDec_Init(&d.state);
    size_t consumed = 0;
    while (true) {
        SizeT inLen = size - consumed;
        SizeT before = d.state.dicPos;
        ELzmaStatus status = LZMA_STATUS_NOT_SPECIFIED;
        SRes rc = LzmaDec_DecodeToDic(&d.state, d.state.dicBufSize, data + consumed, &inLen, LZMA_FINISH_ANY, &status);
        consumed += inLen;
        if (rc != SZ_OK || status == LZMA_STATUS_FINISHED_WITH_MARK) break;
        if (d.state.dicPos == d.state.dicBufSize) {
            if (out.size() >= limit) break;
            out.resize(std::min(limit, out.size() * 2));
            // Resizing may move the buffer, so the decoder needs the new address; dicPos is an
            // index and stays valid.
            d.state.dic = out.data();
            d.state.dicBufSize = out.size();
            continue;
        }
        if (inLen == 0 && d.state.dicPos == before) break;  // input used up
    }
    // Cuts off the unused tail, leaving only decoded bytes.
    out.resize(d.state.dicPos);
    return out;
}

}  // namespace swf
