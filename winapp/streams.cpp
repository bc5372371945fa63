/*
 * Gives memory, embedded resources and files one stream interface. Read and Write may transfer
 * less than asked and report how much; ReadBuffer and WriteBuffer build on them and turn a
 * shortfall into an exception. Memory and resource streams keep their own position_, while a file
 * stream relies on the file pointer of its handle. IsReadableMemory guards resource data before it
 * is used.
 */
#include "winapp/streams.h"

#include "winapp/errors.h"
#include "winapp/textconv.h"

#include <algorithm>
#include <cstring>

namespace winapp {

// All or an exception, but not undone: a short read has already moved the position and filled part
// of the buffer. A count of zero succeeds without a call to Read.
void Stream::ReadBuffer(void* buffer, size_t count) {
    if (count && Read(buffer, count) != count) throw EReadError("Stream read error");
}

void Stream::WriteBuffer(const void* buffer, size_t count) {
    if (count && Write(buffer, count) != count) throw EWriteError("Stream write error");
}

// ---- MemoryStream ----------------------------------------------------------------------

size_t MemoryStream::Read(void* buffer, size_t count) {
    // At or past the end nothing is read. With 10 bytes and position 7, a request for 5 copies 3
    // and leaves the position at 10.
    if (position_ < 0 || position_ >= Size()) return 0;
    const size_t n = std::min(count, size_t(Size() - position_));
    std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += int64_t(n);
    return n;
}

size_t MemoryStream::Write(const void* buffer, size_t count) {
    if (position_ < 0) return 0;
    // Writing may start past the end: with 4 bytes and position 6, writing 2 grows the buffer to
    // 8.
    const size_t end = size_t(position_) + count;
    if (end > bytes_.size()) bytes_.resize(end);
    std::memcpy(bytes_.data() + position_, buffer, count);
    position_ = int64_t(end);
    return count;
}

// Walks the range region by region, as neighbouring pages can differ in state and protection; each
// step jumps to the end of the region found. An empty range counts as readable, and one that would
// wrap past the top of the address space does not.
bool IsReadableMemory(const void* data, size_t size) {
    constexpr DWORD kReadable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                                PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    auto at = reinterpret_cast<uintptr_t>(data);
    if (size > UINTPTR_MAX - at) return false;
    const uintptr_t end = at + size;
    while (at < end) {
        MEMORY_BASIC_INFORMATION region{};
        if (!VirtualQuery(reinterpret_cast<const void*>(at), &region, sizeof region)) return false;
        // The guard flag comes on top of a readable protection, so it needs a test of its own;
        // touching such a page raises an exception.
        if (region.State != MEM_COMMIT || !(region.Protect & kReadable) || (region.Protect & PAGE_GUARD)) return false;
        at = reinterpret_cast<uintptr_t>(region.BaseAddress) + region.RegionSize;
    }
    return true;
}

// ---- ResourceStream --------------------------------------------------------------------

ResourceStream::ResourceStream(HMODULE module, const wchar_t* name) {
    HRSRC info = FindResourceW(module, name, MAKEINTRESOURCEW(10) /* RT_RCDATA */);
    HGLOBAL handle = info ? LoadResource(module, info) : nullptr;
    // The bytes are not copied but stay in the module's image, so the module must remain loaded as
    // long as the stream is read.
    data_ = handle ? static_cast<const uint8_t*>(LockResource(handle)) : nullptr;
    if (!data_) throw EResNotFound(Format("Resource %s not found", WideToAnsi(name).c_str()));
    size_ = SizeofResource(module, info);
    if (!IsReadableMemory(data_, size_)) throw EReadError(Format("Resource %s is damaged", WideToAnsi(name).c_str()));
}

size_t ResourceStream::Read(void* buffer, size_t count) {
    if (position_ < 0 || position_ >= Size()) return 0;
    const size_t n = std::min(count, size_t(Size() - position_));
    std::memcpy(buffer, data_ + position_, n);
    position_ += int64_t(n);
    return n;
}

// Resources are read-only: zero bytes written makes WriteBuffer raise EWriteError for any nonzero
// count.
size_t ResourceStream::Write(const void*, size_t) { return 0; }

// True when the first byte is not zero. A missing or empty resource counts as false, while the
// EReadError for a damaged one is not turned into false here.
bool ResourceFlag(HMODULE module, const wchar_t* name) {
    try {
        ResourceStream resource(module, name);
        unsigned char flag = 0;
        return resource.Read(&flag, 1) == 1 && flag != 0;
    } catch (const EResNotFound&) {
        return false;
    }
}

// ---- FileStream ------------------------------------------------------------------------

FileStream::FileStream(const std::wstring& path, Mode mode) {
    if (mode == Create) {
        file_.reset(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file_)
            throw EFCreateError(Format("Cannot create file \"%s\". %s", WideToAnsi(path).c_str(),
                                       SystemErrorText(GetLastError()).c_str()));
    } else {
        // Opened for reading only, with other readers admitted; Create instead empties an existing
        // file and shares it with nobody.
        file_.reset(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file_)
            throw EFOpenError(Format("Cannot open file \"%s\". %s", WideToAnsi(path).c_str(),
                                     SystemErrorText(GetLastError()).c_str()));
    }
}

FileStream::FileStream(const std::string& path, Mode mode) : FileStream(AnsiToWide(path), mode) {}

size_t FileStream::Read(void* buffer, size_t count) {
    DWORD got = 0;
    // A failed read looks like the end of the file: both give 0.
    return ReadFile(file_.get(), buffer, DWORD(count), &got, nullptr) ? got : 0;
}

size_t FileStream::Write(const void* buffer, size_t count) {
    DWORD written = 0;
    return WriteFile(file_.get(), buffer, DWORD(count), &written, nullptr) ? written : 0;
}

int64_t FileStream::Size() const {
    LARGE_INTEGER size{};
    GetFileSizeEx(file_.get(), &size);
    return size.QuadPart;
}

int64_t FileStream::Position() const {
    LARGE_INTEGER zero{}, position{};
    // Moving by zero from the current place changes nothing but reports the position.
    SetFilePointerEx(file_.get(), zero, &position, FILE_CURRENT);
    return position.QuadPart;
}

void FileStream::SetPosition(int64_t position) {
    LARGE_INTEGER to;
    to.QuadPart = position;
    SetFilePointerEx(file_.get(), to, nullptr, FILE_BEGIN);
}

}  // namespace winapp
