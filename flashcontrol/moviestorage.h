// Our control's own setting for where a movie keeps its shared objects, beside the movie
// control's dispatch interface: a host sets it before it loads the movie. Without it the
// movie's shared objects live in memory for that run only. A control of another maker does
// not have it and keeps them where it always does.
#pragma once

#include <windows.h>
#include <unknwn.h>

namespace flashcontrol {

// {0B6D3E2A-7C41-4F0E-9A57-3D2C8E61B4F9}
inline constexpr IID IID_IMovieStorage = {0x0B6D3E2A, 0x7C41, 0x4F0E, {0x9A, 0x57, 0x3D, 0x2C, 0x8E, 0x61, 0xB4, 0xF9}};

struct IMovieStorage : public IUnknown {
    // The folder of the movie's .sol files; it is made when the movie first writes one.
    virtual HRESULT STDMETHODCALLTYPE SetDataFolder(LPCWSTR folder) = 0;
};

}  // namespace flashcontrol
