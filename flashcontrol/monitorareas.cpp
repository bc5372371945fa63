/*
 * Clips each monitor's rectangle to the client area and moves the result into client coordinates,
 * dropping repeats.
 */
#include "flashcontrol/monitorareas.h"

#include <algorithm>

namespace flashcontrol {

namespace {

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

BOOL CALLBACK AddMonitor(HMONITOR, HDC, LPRECT rect, LPARAM list) {
    reinterpret_cast<std::vector<RECT>*>(list)->push_back(*rect);
    return TRUE;
}

}  // namespace

std::vector<RECT> MonitorAreas(const RECT& clientOnScreen, const std::vector<RECT>& monitors) {
    std::vector<RECT> areas;
    for (const RECT& monitor : monitors) {
        RECT part{};
        if (!IntersectRect(&part, &monitor, &clientOnScreen)) continue;
        // With a client area from -1280 to 1920 across, a monitor whose left edge is 0 gives a
        // part that starts at 0 - (-1280) = 1280.
        OffsetRect(&part, -clientOnScreen.left, -clientOnScreen.top);
        if (std::none_of(areas.begin(), areas.end(), [&](const RECT& a) { return SameRect(a, part); }))
            areas.push_back(part);
    }
    // A single part is replaced by the full client size, so a window half off its monitor is not
    // shrunk to what is visible.
    if (areas.size() <= 1)
        return {RECT{0, 0, clientOnScreen.right - clientOnScreen.left, clientOnScreen.bottom - clientOnScreen.top}};
    return areas;
}

std::vector<RECT> DisplayMonitors() {
    std::vector<RECT> monitors;
    EnumDisplayMonitors(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(&monitors));
    return monitors;
}

}  // namespace flashcontrol
