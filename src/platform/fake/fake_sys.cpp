// Fake process services: a clock the caller sets, exit as an exception, recorded boxes, and
// memory blocks that fail on request.
#include <cstdlib>

#include "platform/fake/fake_platform.h"
#include "platform/sys.h"

namespace fake {

State& state() {
  static State s;
  return s;
}

// Frees every block still allocated through sysAllocBlock before the state, and with it the set of
// live blocks, is replaced.
void reset() {
  for (void* block : state().liveBlocks) std::free(block);
  state() = State{};
}

}  // namespace fake

uint32_t sysMilliseconds() {
  return fake::state().time;
}

// Throws instead of ending, so a test catches ProcessExit and reads the code; nothing after the
// call runs.
void sysExitProcess(uint32_t code) {
  throw ProcessExit{code};
}

void sysMessageBox(const char* text, const char* caption) {
  fake::state().messageBoxes.push_back({text, caption});
}

const char* sysCommandLine() {
  return fake::state().commandLine.c_str();
}

// A static's address gives a stable non-null handle that is never dereferenced.
ModuleHandle sysModuleHandle() {
  static int module;
  return reinterpret_cast<ModuleHandle>(&module);
}

void sysRaiseThreadPriority() {
  fake::state().threadPriorityRaises += 1;
}

void* sysAllocBlock(uint32_t size) {
  fake::State& s = fake::state();
  // Every request counts, failing one included: with failAllocationAt 2, the third request since
  // reset returns null.
  const int64_t index = s.allocationCount++;
  if (index == s.failAllocationAt) return nullptr;
  // A zero size still gets a one-byte block.
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block != nullptr) s.liveBlocks.insert(block);
  return block;
}

void sysFreeBlock(void* block) {
  if (block == nullptr) return;
  fake::state().liveBlocks.erase(block);
  std::free(block);
}
