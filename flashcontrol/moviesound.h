// Our control's own switch for its sound, beside the movie control's dispatch interface: a
// host that wants the movie silent asks the control for this interface before it loads the
// movie. A control of another maker does not have it and plays as it always does.
#pragma once

#include <windows.h>
#include <unknwn.h>

namespace flashcontrol {

// {4959851F-E39D-4B4D-BA55-05E83D6943EA}
inline constexpr IID IID_IMovieSound = {0x4959851F, 0xE39D, 0x4B4D, {0xBA, 0x55, 0x05, 0xE8, 0x3D, 0x69, 0x43, 0xEA}};

struct IMovieSound : public IUnknown {
    // Whether the control may play the movie's sound through the system's device (it may,
    // unless told otherwise). FALSE stops a sound that plays at once.
    virtual HRESULT STDMETHODCALLTYPE AllowSound(BOOL allowed) = 0;
};

}  // namespace flashcontrol
