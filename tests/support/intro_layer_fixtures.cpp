/*
 * Sets up the display through the real startIntro path, with sound off and only the given mode
 * accepted, and hashes a frame's bytes with 64-bit FNV-1a.
 */
#include "support/intro_layer_fixtures.h"

#include "platform/fake/fake_platform.h"
#include "shell/shell_state.h"
#include "support/system_reset.h"

void setUpFakeDisplay(uint32_t width, uint32_t height, uint32_t depth) {
  fake::state().acceptedModes = {{width, height, depth}};
  shellState.noSound = 1;
  startIntro();
}

uint64_t hashBytes(const uint8_t* data, uint64_t size) {
  uint64_t hash = 0xcbf29ce484222325ull;
  for (uint64_t i = 0; i < size; ++i) {
    hash ^= data[i];
    hash *= 0x100000001b3ull;
  }
  return hash;
}
