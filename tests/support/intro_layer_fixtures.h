// Fixtures for the tests of the text writer, the sweep, sprite and glow layers and the info
// bar: a display set up through the real path, and a hash of a frame.
#pragma once

#include <cstdint>

#include "support/system_reset.h"

// The real display set-up (sound off) on a fake display that accepts only this mode.
void setUpFakeDisplay(uint32_t width, uint32_t height, uint32_t depth);

// A 64-bit FNV-1a hash of the bytes.
uint64_t hashBytes(const uint8_t* data, uint64_t size);
