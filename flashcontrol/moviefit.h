// Our control's own setting for how a movie is placed on its window, beside the movie
// control's dispatch interface: a host sets it before it loads the movie, and the control
// places every picture so. Without it the control shows the whole stage, centred, with the
// movie's background beside it. A control of another maker does not have it and places the
// movie as it always does.
#pragma once

#include <windows.h>
#include <unknwn.h>

namespace flashcontrol {

// The scale modes, in the order of swf::ScaleMode.
enum MovieScaleMode : DWORD {
    kScaleShowAll = 0,   // the whole stage, scaled uniformly and centred (the default)
    kScaleExactFit = 1,  // the stage stretched over the window
    kScaleNoBorder = 2,  // scaled uniformly to cover the window, centred, its edges cut off
    kScaleNoScale = 3,   // one stage pixel to one pixel of the window, centred
};

// {9DB93263-91A9-4C5A-9FE1-3519BAF817E8}
inline constexpr IID IID_IMovieFit = {0x9DB93263, 0x91A9, 0x4C5A, {0x9F, 0xE1, 0x35, 0x19, 0xBA, 0xF8, 0x17, 0xE8}};

struct IMovieFit : public IUnknown {
    // The scale mode, and the colour of the parts of the window outside the stage (the bars)
    // as a COLORREF, painted over whatever of the movie reaches beyond the stage;
    // CLR_INVALID leaves them to the movie's background. E_INVALIDARG for a mode past
    // kScaleNoScale or a colour that is no RGB value.
    virtual HRESULT STDMETHODCALLTYPE SetStageFit(DWORD scaleMode, COLORREF barColor) = 0;
};

}  // namespace flashcontrol
