// Owners of the platform's handles: each releases its handle when it goes, on every path.
#pragma once

#include <windows.h>

#include <string>
#include <utility>

namespace winapp {

// The value that means "no handle": null for most, INVALID_HANDLE_VALUE for files.
template <class T>
struct NullIsEmpty {
    static T empty() { return T{}; }
};
struct InvalidIsEmpty {
    static HANDLE empty() { return INVALID_HANDLE_VALUE; }
};

// Owns a handle of type T that Release frees; Empty says which value means none. Movable,
// not copyable.
template <class T, auto Release, class Empty = NullIsEmpty<T>>
class Owned {
public:
    Owned() = default;
    explicit Owned(T handle) : handle_(handle) {}
    ~Owned() { reset(); }
    Owned(Owned&& other) noexcept : handle_(std::exchange(other.handle_, Empty::empty())) {}
    Owned& operator=(Owned&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, Empty::empty());
        }
        return *this;
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;

    T get() const { return handle_; }
    explicit operator bool() const { return handle_ != Empty::empty(); }
    // Frees the handle held, if any, and holds the one given.
    void reset(T handle = Empty::empty()) {
        if (handle_ != Empty::empty()) Release(handle_);
        handle_ = handle;
    }
    // Gives the handle up without freeing it.
    T release() { return std::exchange(handle_, Empty::empty()); }
    // Where a function that makes a handle writes it; what was held is freed first.
    T* put() {
        reset();
        return &handle_;
    }

private:
    T handle_ = Empty::empty();
};

using Module = Owned<HMODULE, FreeLibrary>;
using RegistryKey = Owned<HKEY, RegCloseKey>;
// Processes, threads, pipes, events: null when there is none.
using KernelHandle = Owned<HANDLE, CloseHandle>;
// What CreateFile makes: INVALID_HANDLE_VALUE when there is none.
using FileHandle = Owned<HANDLE, CloseHandle, InvalidIsEmpty>;
// A directory search (FindFirstFile): INVALID_HANDLE_VALUE when there is none.
using FindHandle = Owned<HANDLE, FindClose, InvalidIsEmpty>;
// A window of our own making on this thread. Destroying one that is already gone (with its
// parent, say) fails harmlessly.
using Window = Owned<HWND, DestroyWindow>;
// Fonts, brushes, bitmaps and the other objects that DeleteObject frees.
using GdiObject = Owned<HGDIOBJ, DeleteObject>;
// A device context of our own making (CreateCompatibleDC).
using MemoryDc = Owned<HDC, DeleteDC>;
// Memory that the system allocated for us and LocalFree returns (FormatMessage,
// CommandLineToArgvW, security descriptors and lists).
template <class T>
using LocalMemory = Owned<T*, LocalFree>;
// Memory that COM allocated for us (StringFromCLSID and the like).
template <class T>
using CoTaskMemory = Owned<T*, CoTaskMemFree>;

// The two handles that CreateProcess gives, closed together.
class ProcessHandles {
public:
    explicit ProcessHandles(const PROCESS_INFORMATION& started)
        : process_(started.hProcess), thread_(started.hThread) {}
    HANDLE process() const { return process_.get(); }

private:
    KernelHandle process_;
    KernelHandle thread_;
};

// A window's device context from GetDC, released to that window; the screen's for a null
// window.
class WindowDc {
public:
    explicit WindowDc(HWND window) : window_(window), dc_(GetDC(window)) {}
    ~WindowDc() {
        if (dc_) ReleaseDC(window_, dc_);
    }
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;
    HDC get() const { return dc_; }
    explicit operator bool() const { return dc_ != nullptr; }

private:
    HWND window_;
    HDC dc_;
};

// An object selected into a device context, and the one it replaced selected back after.
class SelectedObject {
public:
    SelectedObject(HDC dc, HGDIOBJ object) : dc_(dc), previous_(SelectObject(dc, object)) {}
    ~SelectedObject() {
        if (previous_ && previous_ != HGDI_ERROR) SelectObject(dc_, previous_);
    }
    SelectedObject(const SelectedObject&) = delete;
    SelectedObject& operator=(const SelectedObject&) = delete;

private:
    HDC dc_;
    HGDIOBJ previous_;
};

// BeginPaint and EndPaint of one WM_PAINT.
class PaintScope {
public:
    explicit PaintScope(HWND window) : window_(window), dc_(BeginPaint(window, &paint_)) {}
    ~PaintScope() { EndPaint(window_, &paint_); }
    PaintScope(const PaintScope&) = delete;
    PaintScope& operator=(const PaintScope&) = delete;
    HDC get() const { return dc_; }

private:
    HWND window_;
    PAINTSTRUCT paint_{};
    HDC dc_;
};

// What a dispatch interface tells of a failed call: its texts are freed with it.
class ExceptionInfo {
public:
    ExceptionInfo() = default;
    ~ExceptionInfo() {
        SysFreeString(info_.bstrSource);
        SysFreeString(info_.bstrDescription);
        SysFreeString(info_.bstrHelpFile);
    }
    ExceptionInfo(const ExceptionInfo&) = delete;
    ExceptionInfo& operator=(const ExceptionInfo&) = delete;
    EXCEPINFO* get() { return &info_; }
    const EXCEPINFO* operator->() const { return &info_; }
    // Fills the texts in where the callee left that for later.
    void FillIn() {
        if (info_.pfnDeferredFillIn) info_.pfnDeferredFillIn(&info_);
    }

private:
    EXCEPINFO info_{};
};

// A change of a program file's resources, discarded unless committed.
class ResourceUpdate {
public:
    explicit ResourceUpdate(const std::wstring& path, bool deleteExisting = false)
        : update_(BeginUpdateResourceW(path.c_str(), deleteExisting)) {}
    ~ResourceUpdate() {
        if (update_) EndUpdateResourceW(update_, TRUE);
    }
    ResourceUpdate(const ResourceUpdate&) = delete;
    ResourceUpdate& operator=(const ResourceUpdate&) = delete;
    HANDLE get() const { return update_; }
    explicit operator bool() const { return update_ != nullptr; }
    // Writes the changes into the file; false when that fails (the file stays as it was).
    bool Commit() { return EndUpdateResourceW(std::exchange(update_, nullptr), FALSE) != FALSE; }

private:
    HANDLE update_;
};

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

}  // namespace winapp
