// Frames made of the relief and the flares over many steps of the motion: the fourth byte at
// 32 bits, and a 16-bit display drawing exactly the 24-bit frames.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "display/display_state.h"
#include "intro/composer.h"
#include "intro/frame.h"
#include "intro/layers.h"
#include "intro/motion_paths.h"
#include "intro/relief.h"
#include "support/system_reset.h"

namespace {

// The relief and flare steps of a frame, in the composer's order, then its counters.
std::vector<std::vector<uint8_t>> reliefAndFlareFrames(uint32_t depth, int count) {
  resetSystem();
  resetIntroPictures();
  displayState.modeDepth = depth;
  frameInfo.depth = static_cast<int32_t>(displayState.modeDepth);
  initIntro(displayState.modeDepth);
  std::vector<std::vector<uint8_t>> frames;
  for (int f = 0; f < count; ++f) {
    std::memset(BackBuffer, 0, sizeof BackBuffer);
    drawRelief();
    drawMirrorFlares();
    drawTrailFlares();
    bumpFrame = (bumpFrame + 1) % 16;
    moveLight();
    frames.emplace_back(BackBuffer, BackBuffer + sizeof BackBuffer);
  }
  return frames;
}

TEST(ReliefAndFlareFrames, SixteenBitsDrawsTheTwentyFourBitFrames) {
  const auto frames24 = reliefAndFlareFrames(24, 40);
  const auto frames16 = reliefAndFlareFrames(16, 40);
  const auto frames32 = reliefAndFlareFrames(32, 40);
  for (size_t f = 0; f < frames24.size(); ++f) {
    ASSERT_EQ(frames16[f], frames24[f]) << "frame " << f;
    for (int q = 0; q < 320 * 240; ++q) {
      ASSERT_EQ(0, std::memcmp(&frames32[f][4 * q], &frames24[f][3 * q], 3))
          << "frame " << f << " pixel " << q;
    }
  }
}

TEST(ReliefAndFlareFrames, FourthByteIsZeroInEveryComposedFrame) {
  resetSystem();
  resetIntroPictures();
  displayState.modeDepth = 32;
  frameInfo.depth = static_cast<int32_t>(displayState.modeDepth);
  initIntro(displayState.modeDepth);
  for (int f = 0; f < 40; ++f) {
    composeFrame();
    for (int q = 0; q < 320 * 240; ++q) ASSERT_EQ(BackBuffer[4 * q + 3], 0) << f << " " << q;
  }
}

}  // namespace
