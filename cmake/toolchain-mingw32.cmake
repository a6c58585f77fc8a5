# Cross build for 32-bit Windows with the mingw-w64 toolchain (Debian: g++-mingw-w64-i686).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(VABRIX_MINGW_PREFIX i686-w64-mingw32 CACHE STRING "Target triple of the mingw-w64 tools")
set(CMAKE_C_COMPILER ${VABRIX_MINGW_PREFIX}-gcc)
set(CMAKE_CXX_COMPILER ${VABRIX_MINGW_PREFIX}-g++)
set(CMAKE_RC_COMPILER ${VABRIX_MINGW_PREFIX}-windres)

# Headers and libraries come from the toolchain's own target tree; programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${VABRIX_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# SSE2, which every CPU that current Windows runs on has: the compiler defines __SSE2__ and the
# program uses the SSE2 forms of its pixel and mixing loops. Windows keeps only 4-byte stack
# alignment on 32-bit x86 (thread starts, window procedures), so functions that spill SSE
# registers realign their stack frame themselves.
set(CMAKE_C_FLAGS_INIT "-msse2 -mstackrealign")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mstackrealign")
