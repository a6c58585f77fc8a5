// Process services on Windows: kernel, multimedia timer and message box.
#include "platform/win32/win32_backend.h"
// The backend header comes first.
#include <mmsystem.h>

#include <cstdio>

#include "platform/sys.h"

namespace win32 {

void traceResult(const char* what, int32_t result) {
  char line[160];
  std::snprintf(line, sizeof line, "vabrix: %s -> 0x%08lX\n", what,
                static_cast<unsigned long>(static_cast<uint32_t>(result)));
  OutputDebugStringA(line);
}

}  // namespace win32

uint32_t sysMilliseconds() {
  return timeGetTime();
}

void sysExitProcess(uint32_t code) {
  ExitProcess(code);
}

void sysMessageBox(const char* text, const char* caption) {
  MessageBoxA(nullptr, text, caption, MB_OK);
}

const char* sysCommandLine() {
  return GetCommandLineA();
}

ModuleHandle sysModuleHandle() {
  return reinterpret_cast<ModuleHandle>(GetModuleHandleA(nullptr));
}

void sysRaiseThreadPriority() {
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
}

// A fixed block (flags 0): its handle is its address.
void* sysAllocBlock(uint32_t size) {
  return reinterpret_cast<void*>(GlobalAlloc(0, size));
}

void sysFreeBlock(void* block) {
  if (block != nullptr) GlobalFree(reinterpret_cast<HGLOBAL>(block));
}
