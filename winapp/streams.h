// Byte streams in the manner our programs' units expect: read what is there, write all or
// raise an error, and seek. Memory, file and read-only resource streams.
#pragma once

#include "winapp/handles.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace winapp {

// Whether every byte of [data, data + size) is readable memory of this process.
bool IsReadableMemory(const void* data, size_t size);

class Stream {
public:
    virtual ~Stream() = default;
    // Reads up to count bytes and returns how many arrived.
    virtual size_t Read(void* buffer, size_t count) = 0;
    // Writes up to count bytes and returns how many were taken.
    virtual size_t Write(const void* buffer, size_t count) = 0;
    virtual int64_t Size() const = 0;
    virtual int64_t Position() const = 0;
    virtual void SetPosition(int64_t position) = 0;

    // All or an error: EReadError "Stream read error", EWriteError "Stream write error".
    void ReadBuffer(void* buffer, size_t count);
    void WriteBuffer(const void* buffer, size_t count);
};

// A growing buffer in memory.
class MemoryStream : public Stream {
public:
    MemoryStream() = default;
    explicit MemoryStream(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
    size_t Read(void* buffer, size_t count) override;
    size_t Write(const void* buffer, size_t count) override;
    int64_t Size() const override { return int64_t(bytes_.size()); }
    int64_t Position() const override { return position_; }
    void SetPosition(int64_t position) override { position_ = position; }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
    int64_t position_ = 0;
};

// The bytes of a raw-data (RT_RCDATA) resource of a module, read only. Opening a missing
// resource raises EResNotFound "Resource %s not found"; one whose size reaches past the
// memory of the module (a damaged file) raises EReadError "Resource %s is damaged".
class ResourceStream : public Stream {
public:
    ResourceStream(HMODULE module, const wchar_t* name);
    size_t Read(void* buffer, size_t count) override;
    size_t Write(const void* buffer, size_t count) override;
    int64_t Size() const override { return int64_t(size_); }
    int64_t Position() const override { return position_; }
    void SetPosition(int64_t position) override { position_ = position; }
    const uint8_t* Data() const { return data_; }

private:
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    int64_t position_ = 0;
};

// A one-byte raw-data resource used as a switch: true when the module has it and its first
// byte is not 0. A damaged one raises EReadError as ResourceStream does.
bool ResourceFlag(HMODULE module, const wchar_t* name);

// A file opened with CreateFile. Creating raises EFCreateError
// "Cannot create file \"%s\". %s", opening EFOpenError "Cannot open file \"%s\". %s".
class FileStream : public Stream {
public:
    enum Mode { Create, OpenRead };
    // Create: create-always, read and write, no sharing. OpenRead: read, others may read.
    FileStream(const std::wstring& path, Mode mode);
    // A path in the ANSI code page.
    FileStream(const std::string& path, Mode mode);
    size_t Read(void* buffer, size_t count) override;
    size_t Write(const void* buffer, size_t count) override;
    int64_t Size() const override;
    int64_t Position() const override;
    void SetPosition(int64_t position) override;

private:
    FileHandle file_;
};

}  // namespace winapp
