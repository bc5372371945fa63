// Where the control shows its movie when its window spans several monitors, as the full-screen
// saver's window does: the movie is shown whole on each monitor, at that monitor's size.
#pragma once

#include <windows.h>

#include <vector>

namespace flashcontrol {

// The parts of a window that each show the whole movie, in client coordinates: one per
// monitor that the client area covers (the part on that monitor), or the whole client area
// when it lies on one monitor only (or on none, as a window that is hidden or being printed).
// Monitors that mirror each other count once.
std::vector<RECT> MonitorAreas(const RECT& clientOnScreen, const std::vector<RECT>& monitors);

// The rectangles of the system's monitors, in virtual-screen coordinates.
std::vector<RECT> DisplayMonitors();

}  // namespace flashcontrol
