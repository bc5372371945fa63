#include "winapp/traceviewer.h"

#include <windows.h>

namespace {

// A viewer that stops answering must not hang the screensaver: the send gives up after this
// limit, at once for a viewer the system sees as hung. A viewer that answers within the limit
// gets the text unchanged.
constexpr UINT kViewerAnswerLimitMs = 1000;

}  // namespace

namespace winapp {

void Trace(const std::wstring& text) {
    // Looked up on every call: viewers come and go.
    const HWND viewer = FindWindowA("TTraceForm", nullptr);
    if (!viewer || text.empty()) return;
    COPYDATASTRUCT data{};
    data.dwData = 0;
    data.cbData = DWORD(text.size() * sizeof(wchar_t));
    data.lpData = const_cast<wchar_t*>(text.data());
    DWORD_PTR answer = 0;
    SendMessageTimeoutA(viewer, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG, kViewerAnswerLimitMs,
                        &answer);
}

}  // namespace winapp
