// The screensaver's one diagnostic output: each text goes at once to a trace viewer window
// (class "TTraceForm") if one is open on the desktop, as one WM_COPYDATA message of UTF-16.
#pragma once

#include <string>

void Trace(const std::wstring& text);
