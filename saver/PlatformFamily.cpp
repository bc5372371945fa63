/*
 * Queries the platform during static initialization, so later calls only read a constant; a failed
 * query counts as NT.
 */
#include "saver/PlatformFamily.h"

#include <windows.h>

namespace {

bool ReadWin9xFamily() {
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof version;
    return GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS;
}

const bool Win9xFamily = ReadWin9xFamily();

}  // namespace

bool IsWin9xFamily() { return Win9xFamily; }
