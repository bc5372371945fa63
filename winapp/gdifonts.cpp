#include "gdifonts.h"

#include "handles.h"
#include "swfplayer/truetype.h"

#include <vector>

namespace winapp {

namespace {

using Dc = Owned<HDC, DeleteDC>;
using GdiObject = Owned<HGDIOBJ, DeleteObject>;

std::wstring Utf8ToWide(const std::string& text) {
    int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring out(size_t(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), out.data(), n);
    return out;
}

// Puts the previous object back into the DC when it goes.
class Selection {
public:
    Selection(HDC dc, HGDIOBJ object) : dc_(dc), previous_(SelectObject(dc, object)) {}
    ~Selection() { SelectObject(dc_, previous_); }
    Selection(const Selection&) = delete;
    Selection& operator=(const Selection&) = delete;

private:
    HDC dc_;
    HGDIOBJ previous_;
};

} // namespace

std::shared_ptr<const swf::Font> GdiFonts::find(const std::string& family, bool bold, bool italic) {
    const std::wstring name = Utf8ToWide(family);
    if (name.empty() || name.size() >= LF_FACESIZE) return nullptr;
    LOGFONTW lf{};
    lf.lfHeight = -2048;
    lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = italic ? TRUE : FALSE;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfOutPrecision = OUT_TT_ONLY_PRECIS;
    name.copy(lf.lfFaceName, name.size());
    GdiObject font(CreateFontIndirectW(&lf));
    Dc dc(CreateCompatibleDC(nullptr));
    if (!font || !dc) return nullptr;
    Selection selected(dc.get(), font.get());
    // GDI hands out a substitute for a family it lacks: that is not the font asked for.
    wchar_t face[LF_FACESIZE] = {};
    GetTextFaceW(dc.get(), LF_FACESIZE, face);
    if (lstrcmpiW(face, name.c_str()) != 0) return nullptr;
    DWORD size = GetFontData(dc.get(), 0, 0, nullptr, 0);
    if (size == GDI_ERROR || size == 0) return nullptr;
    std::vector<uint8_t> data(size);
    if (GetFontData(dc.get(), 0, 0, data.data(), size) != size) return nullptr;
    return swf::fontFromTrueType(data, family, bold, italic);
}

} // namespace winapp
