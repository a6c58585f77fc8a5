// Fixtures for the tests of the text writer, the sweep, sprite and glow layers and the info
// bar: their records back to the initial state, and a display set up through the real path.
#pragma once

#include <cstdint>

// resetSystem() and resetIntroPictures() plus the records of the text writer, sweep, sprite,
// glow and info font.
void resetIntroLayers();

// The real display set-up (sound off) on a fake display that accepts only this mode.
void setUpFakeDisplay(uint32_t width, uint32_t height, uint32_t depth);

// A 64-bit FNV-1a hash of the bytes.
uint64_t hashBytes(const uint8_t* data, uint64_t size);
