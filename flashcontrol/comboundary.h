// No C++ exception may leave a COM method of the control or the DLL: the caller is another
// module or the system, and the 32-bit build cannot unwind through foreign frames at all.
#pragma once

#include <windows.h>

#include <new>

namespace flashcontrol {

// The body's result; E_OUTOFMEMORY when it ran out of memory, E_FAIL for any other error.
template <class Body>
HRESULT Guarded(Body&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

}  // namespace flashcontrol
