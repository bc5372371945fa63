/*
 * Builds two Windows resource blobs in memory: a version resource and a string table block. For
 * the first, the program's existing version fields are read through the Windows version API,
 * non-empty given fields replace them, and the result is laid out as a tree of Blocks that
 * Serialized flattens recursively. The string block is written directly, sharing only the 16-bit
 * writer. Nothing here writes to the program; callers get the bytes.
 */
#include "saverpack/versioninfo.h"

#include "saverpack/resourcepack.h"
#include "winapp/textconv.h"

#include <windows.h>

#include <array>

namespace saverpack {

namespace {

// One block of a version resource: its key, its value (text or bytes) and its children.
struct Block {
    std::wstring key;
    std::vector<uint8_t> value;
    // Decides both the type word and the unit of the value length: UTF-16 units for text, bytes
    // otherwise.
    bool text = false;
    std::vector<Block> children;
};

void Pad(std::vector<uint8_t>& out) {
    while (out.size() % 4) out.push_back(0);
}

void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

// Each block starts at offset 0 of its own buffer and is appended at a multiple of 4, so padding
// computed locally also holds in the finished resource.
std::vector<uint8_t> Serialized(const Block& b) {
    std::vector<uint8_t> out(6, 0);  // length, value length, type: filled in below
    for (wchar_t c : b.key + L'\0') Put16(out, c);
    Pad(out);
    out.insert(out.end(), b.value.begin(), b.value.end());
    for (const Block& child : b.children) {
        // Padding goes before a child, not after it, so a block's length leaves out the filler
        // that follows it.
        Pad(out);
        const auto inner = Serialized(child);
        out.insert(out.end(), inner.begin(), inner.end());
    }
    // The terminating null counts: "1.2" is stored as 8 bytes and gives a value length of 4.
    const size_t valueLength = b.text ? b.value.size() / 2 : b.value.size();
    out[0] = uint8_t(out.size());
    out[1] = uint8_t(out.size() >> 8);
    out[2] = uint8_t(valueLength);
    out[3] = uint8_t(valueLength >> 8);
    out[4] = b.text ? 1 : 0;
    return out;
}

Block TextBlock(const std::wstring& key, const std::wstring& value) {
    Block b{key, {}, true, {}};
    for (wchar_t c : value + L'\0') Put16(b.value, c);
    return b;
}

// "1.2.3" as the four numbers of a version; PackError when it is none.
std::array<uint16_t, 4> VersionNumbers(const std::wstring& text) {
    std::array<uint16_t, 4> numbers{};
    size_t part = 0, at = 0;
    bool ok = !text.empty();
    // With <=, a trailing dot gets one more pass, whose empty part is rejected; "1.2" gives {1, 2,
    // 0, 0}.
    while (ok && at <= text.size()) {
        size_t end = text.find(L'.', at);
        if (end == std::wstring::npos) end = text.size();
        const std::wstring digits = text.substr(at, end - at);
        // The order matters: the digit and size checks run first, so std::stoul never sees text it
        // would throw on.
        ok = part < 4 && !digits.empty() && digits.size() <= 5 &&
             digits.find_first_not_of(L"0123456789") == std::wstring::npos && std::stoul(digits) <= 65535;
        if (ok) numbers[part++] = uint16_t(std::stoul(digits));
        at = end + 1;
    }
    if (!ok)
        throw PackError("--version must be one to four numbers of 0 to 65535 between dots, such as 1.2, not \"" +
                        winapp::WideToUtf8(text) + "\"");
    return numbers;
}

}  // namespace

std::vector<uint8_t> VersionResource(const std::wstring& program, const VersionFields& fields) {
    // Parsed before the program is read, so a bad version throws at once.
    const std::array<uint16_t, 4> numbers =
        fields.version.empty() ? std::array<uint16_t, 4>{} : VersionNumbers(fields.version);
    // The program's own fields, which those given replace.
    VS_FIXEDFILEINFO fixed{};
    fixed.dwSignature = VS_FFI_SIGNATURE;
    fixed.dwStrucVersion = VS_FFI_STRUCVERSION;
    fixed.dwFileFlagsMask = VS_FFI_FILEFLAGSMASK;
    fixed.dwFileOS = VOS_NT_WINDOWS32;
    fixed.dwFileType = VFT_APP;
    const wchar_t* const keys[] = {L"CompanyName",    L"FileDescription",  L"FileVersion", L"InternalName",
                                   L"LegalCopyright", L"OriginalFilename", L"ProductName", L"ProductVersion"};
    std::vector<std::wstring> values(std::size(keys));
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(program.c_str(), &ignored);
    std::vector<uint8_t> own(size);
    // If the program has no readable version resource, the defaults above and empty strings stay
    // in place.
    if (size && GetFileVersionInfoW(program.c_str(), 0, size, own.data())) {
        void* found = nullptr;
        UINT length = 0;
        if (VerQueryValueW(own.data(), L"\\", &found, &length) && length >= sizeof fixed)
            fixed = *static_cast<VS_FIXEDFILEINFO*>(found);
        // Only strings under the US English, Unicode table are looked up. The returned length
        // includes the terminating null, hence length - 1, and the check for zero keeps that from
        // wrapping around.
        for (size_t i = 0; i < std::size(keys); ++i)
            if (VerQueryValueW(own.data(), (std::wstring(L"\\StringFileInfo\\040904b0\\") + keys[i]).c_str(), &found,
                               &length) &&
                length)
                values[i] = std::wstring(static_cast<const wchar_t*>(found), length - 1);
    }
    const auto set = [&](const wchar_t* key, const std::wstring& value) {
        // An empty field means keep the program's own value.
        if (value.empty()) return;
        for (size_t i = 0; i < std::size(keys); ++i)
            if (std::wstring(keys[i]) == key) values[i] = value;
    };
    set(L"CompanyName", fields.author);
    set(L"FileDescription", fields.description);
    set(L"FileVersion", fields.version);
    set(L"LegalCopyright", fields.copyright);
    set(L"ProductName", fields.product);
    set(L"ProductVersion", fields.version);
    if (!fields.version.empty()) {
        fixed.dwFileVersionMS = fixed.dwProductVersionMS = DWORD(numbers[0]) << 16 | numbers[1];
        fixed.dwFileVersionLS = fixed.dwProductVersionLS = DWORD(numbers[2]) << 16 | numbers[3];
    }

    // This key is language 0409 and code page 04b0 in hex; it must agree with the little-endian
    // Translation bytes below.
    Block table{L"040904b0", {}, true, {}};
    for (size_t i = 0; i < std::size(keys); ++i)
        if (!values[i].empty()) table.children.push_back(TextBlock(keys[i], values[i]));
    Block root{L"VS_VERSION_INFO", {}, false, {}};
    const auto* fixedBytes = reinterpret_cast<const uint8_t*>(&fixed);
    root.value.assign(fixedBytes, fixedBytes + sizeof fixed);
    root.children.push_back({L"StringFileInfo", {}, true, {table}});
    Block translation{L"Translation", {0x09, 0x04, 0xB0, 0x04}, false, {}};  // US English, Unicode
    root.children.push_back({L"VarFileInfo", {}, true, {translation}});
    return Serialized(root);
}

std::vector<uint8_t> DescriptionStringBlock(const std::wstring& description) {
    // Block 1 holds strings 0 to 15, each a length and its UTF-16 units; only string 1 is set.
    std::vector<uint8_t> block;
    // Strings are found by position, so unset ones still need their zero length. There is no
    // terminator: "Hi" gives 32 bytes of lengths plus 4 of text.
    for (int i = 0; i < 16; ++i) {
        const std::wstring text = i == 1 ? description : std::wstring();
        Put16(block, uint32_t(text.size()));
        for (wchar_t c : text) Put16(block, c);
    }
    return block;
}

}  // namespace saverpack
