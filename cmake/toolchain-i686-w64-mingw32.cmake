set(CMAKE_SYSTEM_PROCESSOR i686)
# SSE2 (every x86 processor Windows still runs on has it) for the renderer's vector code,
# with floating point in SSE registers as on x86_64, so both targets round alike. Windows
# aligns a 32-bit thread's stack to 4 bytes only: functions with 16-byte locals realign it.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse -mstackrealign")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse -mstackrealign")
include(${CMAKE_CURRENT_LIST_DIR}/mingw-toolchain.cmake)
