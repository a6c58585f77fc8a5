// Memory process services: a clock the caller sets, exit as an exception, the last message box
// kept, memory blocks from the C library.
#include <cstdlib>

#include "platform/memory/memory_platform.h"
#include "platform/sys.h"

namespace memory {
namespace {

uint32_t clock = 100000;
std::string message;

}  // namespace

void resetProcess() {
  clock = 100000;
  message.clear();
}

void setTime(uint32_t milliseconds) {
  clock = milliseconds;
}

const std::string& lastMessage() {
  return message;
}

}  // namespace memory

uint32_t sysMilliseconds() {
  return memory::clock;
}

void sysExitProcess(uint32_t code) {
  throw memory::ProcessExit{code};
}

void sysMessageBox(const char* text, const char*) {
  memory::message = text;
}

const char* sysCommandLine() {
  return "\"vabrix-render\"";
}

ModuleHandle sysModuleHandle() {
  static int module;
  return reinterpret_cast<ModuleHandle>(&module);
}

void sysRaiseThreadPriority() {}

void* sysAllocBlock(uint32_t size) {
  return std::malloc(size == 0 ? 1 : size);
}

void sysFreeBlock(void* block) {
  std::free(block);
}
