// Process services in the browser: the page's clock, its overlays for message boxes, the URL's
// options as the command line, and the end of the run handed back to the page.
#include <emscripten.h>

#include <cstdlib>

#include "platform/sys.h"
#include "platform/web/web_backend.h"

namespace {

constexpr int kCommandLineSize = 256;
char commandLine[kCommandLineSize];
bool commandLineRead = false;

// Milliseconds since the start gesture (0 before it), from the page's monotonic clock.
EM_JS(double, pageMilliseconds, (), { return Module.vabrixClock ? Module.vabrixClock() : 0; });

// The program path in double quotes and the options the page's address gives.
EM_JS(void, pageCommandLine, (char* out, int size),
      { stringToUTF8(Module.vabrixCommandLine || '"vabrix-intro"', out, size); });

EM_JS(void, pageMessageBox, (const char* text, const char* caption), {
  if (Module.vabrixMessageBox) Module.vabrixMessageBox(UTF8ToString(text), UTF8ToString(caption));
});

// Ends the run: the page shows its end screen. The thrown value unwinds the program back to
// the page's call, which recognises it; nothing of the program runs after it.
EM_JS(void, pageExit, (int code), { throw {vabrixExit : code}; });

}  // namespace

uint32_t sysMilliseconds() {
  return static_cast<uint32_t>(static_cast<uint64_t>(pageMilliseconds()));
}

void sysExitProcess(uint32_t code) {
  pageExit(static_cast<int>(code));
  __builtin_trap();
}

// The box is a page overlay with an OK button. The page cannot block, so the call returns at
// once; every box of the program is followed by the end of the run, and the page shows the
// end screen only once the box is closed.
void sysMessageBox(const char* text, const char* caption) {
  pageMessageBox(text, caption);
}

const char* sysCommandLine() {
  if (!commandLineRead) {
    pageCommandLine(commandLine, kCommandLineSize);
    commandLineRead = true;
  }
  return commandLine;
}

ModuleHandle sysModuleHandle() {
  static int module;
  return reinterpret_cast<ModuleHandle>(&module);
}

// The page runs on the browser's main thread, whose priority is not the program's to change.
void sysRaiseThreadPriority() {}

void* sysAllocBlock(uint32_t size) {
  return std::malloc(size == 0 ? 1 : size);
}

void sysFreeBlock(void* block) {
  std::free(block);
}
