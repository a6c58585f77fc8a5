/*
 * Zeroes every converted picture, colour table, relief map and light map array in place, and
 * clears the palette step and shadow anchor. It then copies the trail flare records back from
 * kInitialTrailFlares, so each test starts from the same intro pictures.
 */
#include "support/intro_picture_reset.h"

#include <cstring>

#include "intro/flares.h"
#include "intro/intro_data.h"
#include "intro/relief.h"

void resetIntroPictures() {
  std::memset(SweepPixels, 0, sizeof SweepPixels);
  std::memset(SweepMask, 0, sizeof SweepMask);
  std::memset(FlarePixels, 0, sizeof FlarePixels);
  std::memset(FontPixels, 0, sizeof FontPixels);
  std::memset(SpritePixels, 0, sizeof SpritePixels);
  std::memset(ReliefBitmaps, 0, sizeof ReliefBitmaps);
  std::memset(PaletteSequence, 0, sizeof PaletteSequence);
  std::memset(MultiplyTable, 0, sizeof MultiplyTable);
  std::memset(ReliefOffsets, 0, sizeof ReliefOffsets);
  std::memset(LightMap, 0, sizeof LightMap);
  paletteStep = 0;
  for (int r = 0; r < kTrailFlareCount; ++r) trailFlares[r] = kInitialTrailFlares[r];
  shadowAnchorX = 0;
  shadowAnchorY = 0;
}
