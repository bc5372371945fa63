// Which family of Windows the screensaver runs on, read once at start-up: the 9x family
// reports the platform VER_PLATFORM_WIN32_WINDOWS, every other Windows is the NT family.
#pragma once

bool IsWin9xFamily();
