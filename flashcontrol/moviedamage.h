// Our control's own account of what changed in its picture, beside the movie control's
// dispatch interface: a host that shows the picture elsewhere (the screensaver copies it
// into its window) copies only those rectangles, and nothing while the movie is still. A
// control of another maker does not have it; its whole picture is copied as always.
#pragma once

#include <windows.h>
#include <unknwn.h>

namespace flashcontrol {

// The most rectangles TakeDamage gives: more are merged into fewer, larger ones.
constexpr UINT kMaxMovieDamageRects = 8;

// {586A9E85-8EA8-4DD0-807A-52B43988EB98}
inline constexpr IID IID_IMovieDamage = {0x586A9E85, 0x8EA8, 0x4DD0, {0x80, 0x7A, 0x52, 0xB4, 0x39, 0x88, 0xEB, 0x98}};

struct IMovieDamage : public IUnknown {
    // The rectangles of the control (in its client coordinates, possibly overlapping) whose
    // picture changed since the last call, at most `capacity` of them (merged when there
    // are more, and at most kMaxMovieDamageRects), in rects, their number in count: S_OK
    // when there is any, S_FALSE with none. The first picture of a size is changed whole.
    virtual HRESULT STDMETHODCALLTYPE TakeDamage(RECT* rects, UINT capacity, UINT* count) = 0;
};

}  // namespace flashcontrol
