// Owners of the platform's handles: each releases its handle when it goes, on every path.
#pragma once

#include <windows.h>

#include <string>
#include <utility>

namespace winapp {

// Owns a handle of type T that Release frees; null means none. Movable, not copyable.
template <class T, auto Release>
class Owned {
public:
    Owned() = default;
    explicit Owned(T handle) : handle_(handle) {}
    ~Owned() { reset(); }
    Owned(Owned&& other) noexcept : handle_(std::exchange(other.handle_, T{})) {}
    Owned& operator=(Owned&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, T{});
        }
        return *this;
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;

    T get() const { return handle_; }
    explicit operator bool() const { return handle_ != T{}; }
    void reset() {
        if (handle_ != T{}) Release(handle_);
        handle_ = T{};
    }

private:
    T handle_{};
};

using Module = Owned<HMODULE, FreeLibrary>;
using RegistryKey = Owned<HKEY, RegCloseKey>;

// A program file loaded for its resources only: none of its code runs. Empty on failure.
inline Module LoadResourceImage(const std::wstring& path) {
    return Module(LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
}

// An exported function of a module as the function type the caller expects, or null.
template <class Function>
Function ProcAddress(HMODULE module, const char* name) {
    // Through the generic function pointer type, which converts to any other without a warning.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

} // namespace winapp
