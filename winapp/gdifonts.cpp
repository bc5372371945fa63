/*
 * Selects the requested font into a memory device context, compares the face GDI chose with the
 * name asked for, then reads the font's bytes for the TrueType reader. A step that fails before
 * that reader gives null.
 */
#include "winapp/gdifonts.h"

#include "swfplayer/text/truetype.h"
#include "winapp/handles.h"
#include "winapp/textconv.h"

#include <vector>

namespace winapp {

std::shared_ptr<const swf::Font> GdiFonts::find(const std::string& family, bool bold, bool italic) {
    const std::wstring name = Utf8ToWide(family);
    // lfFaceName has 32 places including the final null: 31 characters fit, 32 are refused.
    if (name.empty() || name.size() >= LF_FACESIZE) return nullptr;
    LOGFONTW lf{};
    lf.lfHeight = -2048;
    lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = italic ? TRUE : FALSE;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfOutPrecision = OUT_TT_ONLY_PRECIS;
    name.copy(lf.lfFaceName, name.size());
    GdiObject font(CreateFontIndirectW(&lf));
    MemoryDc dc(CreateCompatibleDC(nullptr));
    if (!font || !dc) return nullptr;
    // Declared last, so destroyed first: the old font is selected back before font and dc are
    // freed.
    const SelectedObject selected(dc.get(), font.get());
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

}  // namespace winapp
