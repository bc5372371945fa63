// The control's properties: their names, types and defaults, and the values set so far.
// Values are kept as the property's own type; a put converts its argument to it.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <string>
#include <vector>

namespace flashcontrol {

struct PropertyInfo {
    DISPID id;
    const wchar_t* name;
    VARTYPE type;  // VT_BOOL, VT_I4 or VT_BSTR
};

// The property of that dispatch id or name (case-insensitive), or null.
const PropertyInfo* FindProperty(DISPID id);
const PropertyInfo* FindProperty(const wchar_t* name);

class Properties {
public:
    Properties();
    ~Properties();
    Properties(const Properties&) = delete;
    Properties& operator=(const Properties&) = delete;

    // Every property back to its default.
    void Reset();
    // A copy of the value; DISP_E_MEMBERNOTFOUND for an unknown id.
    HRESULT Get(DISPID id, VARIANT* out) const;
    // Converts value to the property's type and keeps it; DISP_E_TYPEMISMATCH when it
    // cannot be converted, DISP_E_MEMBERNOTFOUND for an unknown id.
    HRESULT Put(DISPID id, const VARIANT& value);

    bool Bool(DISPID id) const;
    long Long(DISPID id) const;
    std::wstring String(DISPID id) const;

private:
    const VARIANT* Find(DISPID id) const;

    std::vector<VARIANT> values_;  // in the order of the property table
};

}  // namespace flashcontrol
