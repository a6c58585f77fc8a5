// The bump-mapped relief: per relief frame a map of look-up offsets from the slopes of a blurred
// height field, a light map around a centred light, and the layer that combines them.
#pragma once

#include <cstdint>

#include "intro/intro_data.h"

inline constexpr int kReliefWidth = 320;
inline constexpr int kReliefHeight = 240;
inline constexpr int kReliefPixels = kReliefWidth * kReliefHeight;

// The light map: 240 computed rows of 320 bytes (0 to 127, the light at column 160, row 120)
// between 240 rows of zeros above and 240 below, all in one 320-wide linear layout.
inline constexpr int kLightMapPadRows = 240;
inline constexpr int kLightMapRows = kLightMapPadRows + kReliefHeight + kLightMapPadRows;
// Index of the first computed byte (row 0, column 0) within LightMap.
inline constexpr int kLightMapOrigin = kLightMapPadRows * kReliefWidth;

// Per relief frame and pixel, in row-major order: (rows down) x 320 + (columns right), with at
// most 63 rows and 126 columns either way; 0 in columns 317 to 319.
extern int32_t ReliefOffsets[kReliefFrameCount][kReliefPixels];
extern uint8_t LightMap[kLightMapRows * kReliefWidth];
// The palette of the PaletteSequence that the last drawn relief used, 0 to 42.
extern int32_t paletteStep;
// The relief picture shown, 0 to 15; the composer advances it once per frame.
extern int32_t bumpFrame;

// One relief frame: the height map of `bitmap` (40 bytes per row, leftmost pixel in the most
// significant bit) is built in `heights` (76800 bytes of scratch), blurred three times in
// place, and turned into `offsets`. Neighbours are taken linearly (across row ends into the
// adjacent row); above row 0 and below row 239 the heights are 0.
void buildReliefOffsets(const uint8_t* bitmap, uint8_t* heights, int32_t* offsets);

// Computes the light map's 240 rows and clears its padding.
void buildLightMap();
