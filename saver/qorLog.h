// The screensaver's one diagnostic output: the trace channel, which it shares with the movie
// control (winapp/traceviewer.h).
#pragma once

#include "winapp/traceviewer.h"

using winapp::Trace;
