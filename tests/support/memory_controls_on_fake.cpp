// The memory backend's sound controls, answered by the fake backend, so that the renderer's
// song code (render/song_pcm.cpp) runs in the tests, which link the fake.
#include <algorithm>

#include "platform/fake/fake_sound.h"
#include "platform/memory/memory_platform.h"

namespace memory {

void resetSound() {
  fake::resetSound();
}

void playSound(uint32_t bytes) {
  fake::advancePlay(bytes);
}

bool waitForWrites(int n, uint32_t timeoutMs) {
  return fake::waitForUnlocks(n, timeoutMs);
}

void readSound(uint32_t offset, uint32_t length, uint8_t* out) {
  fake::withSound([&](fake::SoundState& s) {
    if (uint64_t{offset} + length > s.buffer.size()) return;
    std::copy_n(s.buffer.begin() + offset, length, out);
  });
}

}  // namespace memory
