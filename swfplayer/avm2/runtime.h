// An ActionScript 3 movie played: its ABC blocks loaded as the main timeline reaches their
// frames, the stage and the document class (SymbolClass 0) constructed at frame 1 after the
// children of its first frame, then per frame the events and timelines in the reference's
// order (enterFrame, timelines advanced and new children constructed, frameConstructed,
// frame scripts, exitFrame, timers, render). The display tree is mirrored into the stage's
// timelines after each frame, so the renderer draws it like any other movie.
//
//   swf::Stage stage(movie);                    // an ActionScript 3 movie leaves its root empty
//   swf::avm2::Runtime run(movie, stage, sink);  // frame 1 has run
//   run.advance();                               // each later frame
#pragma once

#include "swfplayer/avm2/vm.h"
#include "swfplayer/stage/stage.h"

#include <functional>
#include <memory>
#include <string>

namespace swf::avm2 {

class Runtime {
public:
    Runtime(std::shared_ptr<const Movie> movie, Stage& stage, std::function<void(const std::string&)> trace);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    void advance();
    Vm& vm() { return *vm_; }
    // Why a block of the movie was refused (the first one), or empty.
    const std::string& refused() const { return refused_; }
    bool quitRequested() const { return vm_->quitRequested(); }
    // 1-based frame of the main timeline.
    uint32_t frame() const;

private:
    void loadFrame(uint32_t frame);
    void mirror();

    std::shared_ptr<const Movie> movie_;
    Stage& stage_;
    SpriteCharacter mirrorSprite_;  // the character of every mirrored container
    std::unique_ptr<Vm> vm_;
    uint32_t loadedFrames_ = 0;
    uint64_t ticks_ = 0;
    uint64_t mirrored_ = UINT64_MAX;
    std::string refused_;
};

}  // namespace swf::avm2
