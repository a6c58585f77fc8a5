// Process services on SDL platforms.
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/sdl/sdl_backend.h"
#include "platform/sys.h"

namespace sdl {

// Filled by main before runIntro; the function-local static is built on first use, so it exists
// whichever caller reaches it first.
std::string& commandLine() {
  static std::string line;
  return line;
}

}  // namespace sdl

uint32_t sysMilliseconds() {
  // Counted from system start, like the Windows multimedia timer.
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // Seconds and nanoseconds become milliseconds: 5 s and 2,500,000 ns give 5002.
  const uint64_t ms =
      static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
  // Only the low 32 bits are kept, so the count wraps after about 49.7 days.
  return static_cast<uint32_t>(ms);
}

void sysExitProcess(uint32_t code) {
  std::fflush(nullptr);
  SDL_Quit();
  // _Exit runs no atexit handlers and flushes no streams, hence the flush and SDL_Quit before it.
  std::_Exit(static_cast<int>(code));
}

void sysMessageBox(const char* text, const char* caption) {
  // A box where a display can show one; otherwise the text goes to the terminal.
  const bool haveDisplay =
      std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
  // A caption containing ERROR picks the error icon and stderr.
  const bool isError = std::strstr(caption, "ERROR") != nullptr;
  if (haveDisplay && std::getenv("VABRIX_NO_MESSAGE_BOX") == nullptr &&
      SDL_ShowSimpleMessageBox(isError ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION, caption,
                               text, nullptr) == 0) {
    return;
  }
  std::string plain;
  for (const char* c = text; *c != '\0'; ++c) {
    // Carriage returns are dropped, so "\r\n" line ends print as single newlines.
    if (*c != '\r') plain += *c;
  }
  std::FILE* out = isError ? stderr : stdout;
  std::fprintf(out, "%s\n%s", caption, plain.c_str());
  if (plain.empty() || plain.back() != '\n') std::fputc('\n', out);
  std::fflush(out);
}

const char* sysCommandLine() {
  return sdl::commandLine().c_str();
}

ModuleHandle sysModuleHandle() {
  // The static's address is a fixed, non-null handle, the same on every call.
  static int module;
  return reinterpret_cast<ModuleHandle>(&module);
}

void sysRaiseThreadPriority() {
  SDL_SetThreadPriority(SDL_THREAD_PRIORITY_HIGH);
}

void* sysAllocBlock(uint32_t size) {
  // A zero size asks for 1 byte, so malloc's result for 0 never comes up.
  return std::malloc(size == 0 ? 1 : size);
}

void sysFreeBlock(void* block) {
  std::free(block);
}
