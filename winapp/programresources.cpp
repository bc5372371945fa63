/*
 * Copies the resources of a program file into a list and writes such a list back. Reading nests
 * three system enumerations, from types to names to languages, which share one Collector passed
 * along as the callback parameter. Writing puts the whole list into one update that takes effect
 * at Commit, and removal is a read, a filter and a full rewrite.
 */
#include "winapp/programresources.h"

#include "winapp/handles.h"
#include "winapp/streams.h"

#include <algorithm>

namespace winapp {

namespace {

struct Collector {
    HMODULE module;
    std::vector<ProgramResource>* resources;
    bool ok = true;
};

// The wide enumeration keeps names that the ANSI code page cannot hold.
BOOL CALLBACK CollectLanguage(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language, LONG_PTR param) {
    auto* c = reinterpret_cast<Collector*>(param);
    HRSRC info = FindResourceExW(module, type, name, language);
    HGLOBAL handle = info ? LoadResource(module, info) : nullptr;
    const auto* data = handle ? static_cast<const uint8_t*>(LockResource(handle)) : nullptr;
    const DWORD size = info ? SizeofResource(module, info) : 0;
    // Checked before the copy, so a damaged size or address ends the enumeration instead of
    // faulting. A resource of size zero passes and gives empty bytes.
    if ((!data && size) || !IsReadableMemory(data, size)) {
        c->ok = false;
        return FALSE;
    }
    c->resources->push_back({type, name, language, std::vector<uint8_t>(data, data + size)});
    return TRUE;
}

BOOL CALLBACK CollectName(HMODULE module, LPCWSTR type, LPWSTR name, LONG_PTR param) {
    EnumResourceLanguagesW(module, type, name, CollectLanguage, param);
    // The failure travels in ok, not in the enumeration's result: returning it as FALSE stops the
    // outer levels as well.
    return reinterpret_cast<Collector*>(param)->ok;
}

BOOL CALLBACK CollectType(HMODULE module, LPWSTR type, LONG_PTR param) {
    EnumResourceNamesW(module, type, CollectName, param);
    return reinterpret_cast<Collector*>(param)->ok;
}

}  // namespace

ResourceId::ResourceId(LPCWSTR id) {
    // A value that fits in 16 bits is a number, not an address. A text is copied, since an
    // enumerated name need not outlive its callback.
    if (IS_INTRESOURCE(id)) number_ = WORD(reinterpret_cast<ULONG_PTR>(id));
    else text_ = id;
}

bool ReadProgramResources(const std::wstring& path, std::vector<ProgramResource>& resources) {
    resources.clear();
    const Module image = LoadResourceImage(path);
    if (!image) return false;
    Collector collector{image.get(), &resources};
    EnumResourceTypesW(image.get(), CollectType, reinterpret_cast<LONG_PTR>(&collector));
    // After a failure the list may hold the entries gathered before it, so callers must go by the
    // result.
    return collector.ok;
}

bool UpdateProgramResources(const std::wstring& path, const std::vector<ProgramResource>& resources,
                            OtherResources others) {
    ResourceUpdate update(path, others == OtherResources::Remove);
    if (!update) return false;
    // The bytes stay alive until the commit: resources outlives the update.
    for (const auto& r : resources)
        if (!UpdateResourceW(update.get(), r.type.get(), r.name.get(), r.language, const_cast<uint8_t*>(r.bytes.data()),
                             DWORD(r.bytes.size())))
            return false;
    return update.Commit();
}

bool RemoveProgramResource(const std::wstring& path, const ResourceId& type, const ResourceId& name, WORD language) {
    std::vector<ProgramResource> resources;
    // The rewrite drops whatever is not in the list, so an incomplete read must end here.
    if (!ReadProgramResources(path, resources)) return false;
    resources.erase(std::remove_if(resources.begin(), resources.end(),
                                   [&](const ProgramResource& r) {
                                       return r.type == type && r.name == name && r.language == language;
                                   }),
                    resources.end());
    return UpdateProgramResources(path, resources, OtherResources::Remove);
}

}  // namespace winapp
