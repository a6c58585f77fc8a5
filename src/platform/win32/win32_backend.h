// State shared by the Win32 backend's files. Include it before any other project header:
// it brings in <windows.h>, whose message and key macros the platform types then use.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdint>

namespace win32 {

// Writes "vabrix: WHAT -> 0xRESULT" to the debugger output (OutputDebugStringA), where a
// debugger or Wine's debug channel shows it; nothing is written anywhere else.
void traceResult(const char* what, int32_t result);

}  // namespace win32
