// The frame composer: clear, layers in a fixed order, counters, the light's motion, exit hook.
#include "intro/composer.h"

#include <cstring>

#include "intro/frame.h"
#include "intro/layers.h"
#include "intro/motion_paths.h"
#include "intro/relief.h"
#include "intro/small_layers.h"
#include "shell/shell_state.h"

alignas(16) uint8_t BackBuffer[kBackBufferBytes];
FrameInfo frameInfo;
MotionState motionState;

void initIntro(uint32_t displayDepth) {
  frameInfo.buffer = BackBuffer;
  frameInfo.startOffset = 0;
  frameInfo.pitchWidth = kFrameWidth;
  frameInfo.visibleWidth = kFrameWidth;
  frameInfo.height = kFrameHeight;
  // A 16-bit display is treated exactly like a 24-bit one by the whole intro.
  frameInfo.depth = displayDepth == 16 ? 24 : static_cast<int32_t>(displayDepth);
  frameInfo.inkColour = 1;
  frameInfo.paperColour = 255;

  preparePictures();

  bumpFrame = 0;
  motionState.lightX = 0;
  motionState.lightRow = 0;
}

void preparePictures() {
  decodeSweepAndFont();
  decodeSpriteAndRelief();
  decodeFlares();
  buildReliefMaps();
  buildPaletteSequence();
  buildMultiplyTable();
}

void moveLight() {
  MotionState& m = motionState;
  // Shifts of negative values round toward minus infinity.
  const int32_t x = PathX[m.pathIndexX];
  m.anchorAX = (x >> 1) + 160;
  m.anchorBX = (x >> 4) + 160;
  m.lightX = x + 160;
  m.pathIndexX = nextPathIndex(m.pathIndexX, kPathXLength);

  const int32_t h = PathY[m.pathIndexY] >> 1;
  m.anchorARow = ((h >> 1) + 120) * kFrameWidth;
  m.anchorBRow = ((h >> 4) + 120) * kFrameWidth;
  m.lightRow = (h + 120) * kFrameWidth;
  m.pathIndexY = nextPathIndex(m.pathIndexY, kPathYLength);
}

uint32_t composeFrame() {
  std::memset(BackBuffer, 0, sizeof BackBuffer);
  drawRelief();
  drawSweep();
  runTextWriter();
  drawMirrorFlares();
  drawTrailFlares();
  drawSprite();
  drawGlowStrip();
  bumpFrame = (bumpFrame + 1) % 16;
  moveLight();
  // Exit hook: an exit request becomes the final state after this frame.
  if (shellState.exitState != 0) shellState.exitState = -1;
  return sweepStatusNumber;
}
