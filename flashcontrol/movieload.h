// Our control's own way to take a movie, beside the movie control's dispatch interface: the
// bytes themselves instead of a file's path, loaded on the control's player thread while the
// call returns at once. A host that has the movie in memory needs no file then; a control of
// another maker does not have this interface and takes a path as it always does.
#pragma once

#include <windows.h>
#include <unknwn.h>

namespace flashcontrol {

// {2C0F7B31-6A8E-4F0B-9D6C-7E25B1A4D913}
inline constexpr IID IID_IMovieLoad = {0x2C0F7B31, 0x6A8E, 0x4F0B, {0x9D, 0x6C, 0x7E, 0x25, 0xB1, 0xA4, 0xD9, 0x13}};

struct IMovieLoad : public IUnknown {
    // Copies size bytes of a movie file and starts loading them; E_OUTOFMEMORY when they
    // cannot be held. The movie plays once it is parsed.
    virtual HRESULT STDMETHODCALLTYPE LoadFromMemory(const BYTE* data, DWORD size) = 0;
    // S_OK once the movie is parsed and plays, S_FALSE while it loads (or when none was
    // given), E_FAIL when it cannot be played.
    virtual HRESULT STDMETHODCALLTYPE MovieState() = 0;
};

}  // namespace flashcontrol
