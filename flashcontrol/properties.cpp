/*
 * Keeps the values in a vector that runs parallel to the constant table kProperties, so one index
 * from IndexOf serves both. Reset fills the vector from the table's defaults, and Put converts its
 * argument to the type in the table, which is why a stored value keeps its property's type. Get
 * hands out copies, while the typed getters read in place and fall back to false, 0 or an empty
 * string.
 */
#include "flashcontrol/properties.h"

#include "flashcontrol/interface/ShockwaveFlashObjects_TLB.h"

#include <cwchar>
#include <iterator>

namespace flashcontrol {

namespace {

using namespace ShockwaveFlashObjects;

// Reset reads either number or text, as info.type tells it; the other one is a filler.
struct PropertyDefault {
    PropertyInfo info;
    long number;          // VT_BOOL (0 or 1) and VT_I4
    const wchar_t* text;  // VT_BSTR
};

// The defaults are those a freshly placed control shows: high quality, "show all" in the
// middle, looping, playing, no movie.
const PropertyDefault kProperties[] = {
    {{DISPID_Playing, L"Playing", VT_BOOL}, 1, nullptr},
    {{DISPID_Quality, L"Quality", VT_I4}, 1, nullptr},
    {{DISPID_ScaleMode, L"ScaleMode", VT_I4}, 0, nullptr},
    {{DISPID_AlignMode, L"AlignMode", VT_I4}, 0, nullptr},
    {{DISPID_BackgroundColor, L"BackgroundColor", VT_I4}, -1, nullptr},
    {{DISPID_Loop, L"Loop", VT_BOOL}, 1, nullptr},
    {{DISPID_Movie, L"Movie", VT_BSTR}, 0, L""},
    {{DISPID_FrameNum, L"FrameNum", VT_I4}, -1, nullptr},
    {{DISPID_WMode, L"WMode", VT_BSTR}, 0, L"Window"},
    {{DISPID_SAlign, L"SAlign", VT_BSTR}, 0, L""},
    {{DISPID_Menu, L"Menu", VT_BOOL}, 1, nullptr},
    {{DISPID_Base, L"Base", VT_BSTR}, 0, L""},
    {{DISPID_Scale, L"Scale", VT_BSTR}, 0, L"ShowAll"},
    {{DISPID_DeviceFont, L"DeviceFont", VT_BOOL}, 0, nullptr},
    {{DISPID_EmbedMovie, L"EmbedMovie", VT_BOOL}, 0, nullptr},
    {{DISPID_BGColor, L"BGColor", VT_BSTR}, 0, L""},
    {{DISPID_Quality2, L"Quality2", VT_BSTR}, 0, L"High"},
    {{DISPID_SWRemote, L"SWRemote", VT_BSTR}, 0, L""},
    {{DISPID_FlashVars, L"FlashVars", VT_BSTR}, 0, L""},
    {{DISPID_AllowScriptAccess, L"AllowScriptAccess", VT_BSTR}, 0, L"sameDomain"},
    {{DISPID_MovieData, L"MovieData", VT_BSTR}, 0, L""},
    {{DISPID_SeamlessTabbing, L"SeamlessTabbing", VT_BOOL}, 1, nullptr},
    {{DISPID_Profile, L"Profile", VT_BOOL}, 0, nullptr},
    {{DISPID_ProfileAddress, L"ProfileAddress", VT_BSTR}, 0, L""},
    {{DISPID_ProfilePort, L"ProfilePort", VT_I4}, 0, nullptr},
    {{DISPID_AllowNetworking, L"AllowNetworking", VT_BSTR}, 0, L"all"},
};

int IndexOf(DISPID id) {
    // The first match wins, so a second row with the same id could not be reached by id.
    for (size_t i = 0; i < std::size(kProperties); ++i)
        if (kProperties[i].info.id == id) return int(i);
    return -1;
}

}  // namespace

const PropertyInfo* FindProperty(DISPID id) {
    const int i = IndexOf(id);
    // The pointer leads into the constant table: it stays valid while the module is loaded, and
    // the caller must not free it.
    return i < 0 ? nullptr : &kProperties[i].info;
}

const PropertyInfo* FindProperty(const wchar_t* name) {
    for (const auto& p : kProperties)
        if (name && _wcsicmp(p.info.name, name) == 0) return &p.info;
    return nullptr;
}

Properties::Properties() : values_(std::size(kProperties)) {
    for (auto& v : values_) VariantInit(&v);
    Reset();
}

Properties::~Properties() {
    for (auto& v : values_) VariantClear(&v);
}

void Properties::Reset() {
    for (size_t i = 0; i < values_.size(); ++i) {
        VARIANT& v = values_[i];
        // This frees the old string before the type is overwritten. On the first call, from the
        // constructor, the values are still empty.
        VariantClear(&v);
        const PropertyDefault& d = kProperties[i];
        v.vt = d.info.type;
        // VARIANT_TRUE is -1, so the table's 1 is mapped to it, not copied.
        if (d.info.type == VT_BSTR) v.bstrVal = SysAllocString(d.text);
        else if (d.info.type == VT_BOOL) v.boolVal = d.number ? VARIANT_TRUE : VARIANT_FALSE;
        else v.lVal = d.number;
    }
}

const VARIANT* Properties::Find(DISPID id) const {
    const int i = IndexOf(id);
    return i < 0 ? nullptr : &values_[size_t(i)];
}

HRESULT Properties::Get(DISPID id, VARIANT* out) const {
    const VARIANT* value = Find(id);
    if (!value) return DISP_E_MEMBERNOTFOUND;
    // VariantCopy clears its target first, and out may hold garbage. The caller must therefore
    // clear a value of its own beforehand, or it leaks.
    VariantInit(out);
    // The platform's declarations take no const source, though neither call changes it.
    return VariantCopy(out, const_cast<VARIANT*>(value));
}

HRESULT Properties::Put(DISPID id, const VARIANT& value) {
    const int i = IndexOf(id);
    if (i < 0) return DISP_E_MEMBERNOTFOUND;
    VARIANT converted;
    VariantInit(&converted);
    // Converting into a separate variant leaves the stored value as it was when the conversion
    // fails. The string "25" put to FrameNum is stored as the VT_I4 25.
    if (FAILED(VariantChangeType(&converted, const_cast<VARIANT*>(&value), 0, kProperties[i].info.type)))
        return DISP_E_TYPEMISMATCH;
    VariantClear(&values_[size_t(i)]);
    // The plain copy hands over the string that converted owns, so converted must not be cleared
    // afterwards.
    values_[size_t(i)] = converted;
    return S_OK;
}

bool Properties::Bool(DISPID id) const {
    const VARIANT* v = Find(id);
    return v && v->vt == VT_BOOL && v->boolVal != VARIANT_FALSE;
}

long Properties::Long(DISPID id) const {
    const VARIANT* v = Find(id);
    return v && v->vt == VT_I4 ? v->lVal : 0;
}

std::wstring Properties::String(DISPID id) const {
    const VARIANT* v = Find(id);
    // The length comes from the BSTR itself, so text after an embedded null character is kept; a
    // null BSTR reads as empty.
    return v && v->vt == VT_BSTR && v->bstrVal ? std::wstring(v->bstrVal, SysStringLen(v->bstrVal)) : std::wstring();
}

}  // namespace flashcontrol
