// Script bytes (DoAction, DoInitAction, clip event handlers) belong to the engine that runs
// them, not to the file format: the movie parser hands each block to the decoder it was
// given, which checks the block once, at load, and returns the engine's own form of it.
#pragma once

#include "swfplayer/base/bitreader.h"

#include <cstddef>
#include <memory>

namespace swf {

namespace avm1 {
struct Program;
}

class ScriptDecoder {
public:
    virtual ~ScriptDecoder() = default;
    // An action block: null when there is nothing to run. Each decoded operation spends one
    // unit of the movie's budget; decoding stops when it runs out.
    virtual std::shared_ptr<const avm1::Program> decodeActions(BitReader body, size_t& budget) const = 0;
};

}  // namespace swf
