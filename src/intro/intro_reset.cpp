// The intro's global records back to their initial state, for tests that run the intro anew.
#include <cstring>

#include "embedded/embedded_assets.h"
#include "intro/composer.h"
#include "intro/flares.h"
#include "intro/frame.h"
#include "intro/intro_data.h"
#include "intro/motion_paths.h"
#include "intro/relief.h"
#include "intro/small_layers.h"
#include "intro/text_writer.h"

// Zeroes every converted picture and table, the relief offsets and the light map, then sets back
// the values derived from them while drawing (paletteStep, the trail flares and the shadow
// anchor), so the start-up conversions begin again from a blank state.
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
  // Copied record by record from kInitialTrailFlares, so each trail flare again starts 24, 16 or 8
  // path entries behind the light, centred at (0, 0).
  for (int r = 0; r < kTrailFlareCount; ++r) trailFlares[r] = kInitialTrailFlares[r];
  shadowAnchorX = 0;
  shadowAnchorY = 0;
}

// Restores the frame description, motion, text writer and small-layer counters to their defaults
// and ends with resetIntroPictures.
void resetIntroState() {
  frameInfo = FrameInfo{};
  motionState = MotionState{};
  bumpFrame = 0;
  std::memset(BackBuffer, 0, sizeof BackBuffer);
  textWriterState = TextWriterState{};
  // Tests may point the text pages, sprite frames and glow frames at other data; these lines
  // return them to the embedded pictures.
  TextPages = kTextPages;
  std::memset(TextCanvas, 0, sizeof TextCanvas);
  std::memset(TextMask, 0, sizeof TextMask);
  // The same values WipeCounters starts with, so the next wipe again has strip 0 at 1 and the
  // others staggered back to -20.
  std::memcpy(WipeCounters, WipeStarts, sizeof WipeCounters);
  sweepIndex = 0;
  sweepStatusNumber = 0;
  spriteFrame = 0;
  glowFrame = 0;
  glowDirection = 0;
  glowDivider = 0;
  SpriteFrames = kSpriteFrames;
  GlowFrames = kGlowFrames;
  resetIntroPictures();
}
