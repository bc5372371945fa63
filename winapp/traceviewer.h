// The trace channel: each text goes at once to a trace viewer window (class "TTraceForm") if
// one is open on the desktop, as one WM_COPYDATA message of UTF-16. The screensaver's texts
// and the movie's trace() lines share it.
#pragma once

#include <string>

namespace winapp {

void Trace(const std::wstring& text);

}  // namespace winapp
