// Reading and rewriting the resources of another program file.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace winapp {

// A resource type or name as the resource functions take it: a number or a text.
class ResourceId {
public:
    ResourceId(LPCWSTR id);  // MAKEINTRESOURCEW(n) or a name
    LPCWSTR get() const { return text_.empty() ? MAKEINTRESOURCEW(number_) : text_.c_str(); }
    bool operator==(const ResourceId& other) const { return number_ == other.number_ && text_ == other.text_; }

private:
    WORD number_ = 0;
    std::wstring text_;
};

struct ProgramResource {
    ResourceId type;
    ResourceId name;
    WORD language;
    std::vector<uint8_t> bytes;
};

// Every resource of a program file, in the order the system enumerates them. False when
// the file cannot be loaded as a resource image.
bool ReadProgramResources(const std::wstring& path, std::vector<ProgramResource>& resources);

// How a resource update treats the resources the file has: keeps those not given again, or
// removes them all first.
enum class OtherResources { Keep, Remove };

// Adds the given resources to a program file, replacing any of the same type, name and
// language. False on any failure; the file is then unchanged.
bool UpdateProgramResources(const std::wstring& path, const std::vector<ProgramResource>& resources,
                            OtherResources others = OtherResources::Keep);

// Removes one resource (type, name, language) from a program file and keeps every other one
// byte for byte. Some systems' resource updates ignore a removal (Wine's does), so the whole
// set is read and written back without it. Removing a resource that is not there succeeds.
bool RemoveProgramResource(const std::wstring& path, const ResourceId& type, const ResourceId& name, WORD language);

}  // namespace winapp
