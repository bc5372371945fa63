// The global allocator of the test builds of the screensaver and the control (never shipped):
// while the environment variable OMBERLY_TEST_FAIL_ALLOC_FROM holds a number, every request of
// at least that many bytes fails as it does when memory runs out. The variable is read at
// each request, so a test can switch failing on and off in its own process.
#include "failalloc.h"

#include <windows.h>

#include <cstdlib>
#include <new>

namespace {

bool failing(std::size_t size) {
    char text[32];
    const DWORD n = GetEnvironmentVariableA(kFailAllocFrom, text, sizeof text);
    return n > 0 && n < sizeof text && size >= std::strtoull(text, nullptr, 10);
}

}  // namespace

void* operator new(std::size_t size) {
    if (failing(size)) throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size) { return ::operator new(size); }

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return ::operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return ::operator new(size, tag); }

void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
