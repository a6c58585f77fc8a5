// The composer's spine: motion paths, the light and anchors, the relief frame counter, the clear
// and the exit hook.
#include "intro/composer.h"

#include <gtest/gtest.h>

#include "display/display_state.h"
#include "intro/frame.h"
#include "intro/motion_paths.h"
#include "intro/relief.h"
#include "shell/shell_state.h"
#include "support/system_reset.h"

namespace {

// Spot values of both motion path tables; the composer tests below trace light positions from
// them.
TEST(MotionPathsTest, HoldTheirTellingEntries) {
  EXPECT_EQ(PathX[0], 0);
  EXPECT_EQ(PathX[50], 120);
  EXPECT_EQ(PathX[150], -120);
  EXPECT_EQ(PathX[215], 30);
  EXPECT_EQ(PathX[297], 95);
  EXPECT_EQ(PathX[372], -95);
  EXPECT_EQ(PathX[409], -4);
  EXPECT_EQ(PathY[1], 3);
  EXPECT_EQ(PathY[25], 71);
  EXPECT_EQ(PathY[50], 100);
  EXPECT_EQ(PathY[199], -3);
}

class ComposerTest : public ::testing::Test {
 protected:
  // Each test starts at 32 bits with initIntro already run, so the light and its indices start at
  // 0.
  void SetUp() override {
    resetSystem();
    displayState.modeDepth = 32;
    frameInfo.depth = static_cast<int32_t>(displayState.modeDepth);
    initIntro(displayState.modeDepth);
  }
};

TEST_F(ComposerTest, InitDescribesTheFrame) {
  EXPECT_EQ(frameInfo.buffer, BackBuffer);
  EXPECT_EQ(frameInfo.startOffset, 0);
  EXPECT_EQ(frameInfo.pitchWidth, 320);
  EXPECT_EQ(frameInfo.visibleWidth, 320);
  EXPECT_EQ(frameInfo.height, 240);
  EXPECT_EQ(frameInfo.inkColour, 1u);
  EXPECT_EQ(frameInfo.paperColour, 255u);
  // At 16 and 24 bits, initIntro sets the frame depth to 24, which means three bytes per pixel.
  for (uint32_t depth : {16u, 24u}) {
    resetSystem();
    displayState.modeDepth = depth;
    frameInfo.depth = static_cast<int32_t>(displayState.modeDepth);
    initIntro(displayState.modeDepth);
    EXPECT_EQ(frameInfo.depth, 24);
    EXPECT_EQ(frameBytesPerPixel(), 3);
  }
}

// The first composeFrame reads entry 32: x = 101 + 160 = 261 and row = (84 >> 1) + 120 = 162.
// Anchor A shifts 101 and 42 right by 1 and anchor B shifts them by 4, each added to the centre
// (160, 120). Both indices then step to 33.
TEST_F(ComposerTest, TheFirstFrameLightsFromTheOriginAndTheSecondFromEntry32) {
  EXPECT_EQ(motionState.lightX, 0);
  EXPECT_EQ(motionState.lightRow, 0);
  composeFrame();
  // Entry 32 of both paths: x = 101, y = 84, so the light is at (261, 162).
  EXPECT_EQ(motionState.lightX, 261);
  EXPECT_EQ(motionState.lightRow, 162 * 320);
  EXPECT_EQ(motionState.anchorAX, (101 >> 1) + 160);
  EXPECT_EQ(motionState.anchorBX, (101 >> 4) + 160);
  EXPECT_EQ(motionState.anchorARow, ((42 >> 1) + 120) * 320);
  EXPECT_EQ(motionState.anchorBRow, ((42 >> 4) + 120) * 320);
  EXPECT_EQ(motionState.pathIndexX, 33);
  EXPECT_EQ(motionState.pathIndexY, 33);
}

// Shifts round down. x offset -4 gives anchors -4 >> 1 = -2 and -4 >> 4 = -1, so 158 and 159. y -3
// >> 1 = -2 gives row 118, and -2 shifted by 1 or 4 gives -1, row 119. Indices 409 and 199 wrap to
// 0.
TEST_F(ComposerTest, NegativeOffsetsRoundTowardMinusInfinity) {
  motionState.pathIndexX = 409;  // -4
  motionState.pathIndexY = 199;  // -3 -> h = -2
  moveLight();
  EXPECT_EQ(motionState.lightX, 156);
  EXPECT_EQ(motionState.anchorAX, 158);
  EXPECT_EQ(motionState.anchorBX, 159);
  EXPECT_EQ(motionState.lightRow, 118 * 320);
  EXPECT_EQ(motionState.anchorARow, 119 * 320);
  EXPECT_EQ(motionState.anchorBRow, 119 * 320);
  EXPECT_EQ(motionState.pathIndexX, 0);
  EXPECT_EQ(motionState.pathIndexY, 0);
}

// bumpFrame is the frame count mod 16, and the light stays within x 40 to 280 and rows 70 to 170.
// The x index cycles over 410 entries and the y index over 200: after 410 frames they are 32 and
// 442 mod 200 = 42. After 8200 frames, a multiple of both, both are 32 again.
TEST_F(ComposerTest, ThePathIndicesWrapAndTheReliefRepeatsEvery16Frames) {
  for (int frame = 1; frame <= 410; ++frame) {
    composeFrame();
    ASSERT_EQ(bumpFrame, frame % 16);
    ASSERT_GE(motionState.lightX, 40);
    ASSERT_LE(motionState.lightX, 280);
    ASSERT_GE(motionState.lightRow / 320, 70);
    ASSERT_LE(motionState.lightRow / 320, 170);
  }
  EXPECT_EQ(motionState.pathIndexX, 32);
  EXPECT_EQ(motionState.pathIndexY, 42);
  for (int frame = 410; frame < 8200; ++frame) composeFrame();
  EXPECT_EQ(motionState.pathIndexX, 32);
  EXPECT_EQ(motionState.pathIndexY, 32);
}

// An exit state of 0 stays 0, while each request from 1 to 3 becomes -1 once composeFrame ends.
TEST_F(ComposerTest, TheExitHookFinalisesARequestAfterTheFrame) {
  struct Case {
    int32_t before, after;
  };
  for (const Case c : {Case{0, 0}, Case{1, -1}, Case{2, -1}, Case{3, -1}}) {
    shellState.exitState = c.before;
    composeFrame();
    EXPECT_EQ(shellState.exitState, c.after);
  }
}

// The 0x77 fill must not survive in the fourth byte of any pixel, which shows the buffer is
// cleared before the layers draw.
TEST_F(ComposerTest, EveryFrameStartsFromAClearBuffer) {
  std::fill(std::begin(BackBuffer), std::end(BackBuffer), uint8_t{0x77});
  composeFrame();
  // Whatever the layers draw, the fourth byte of every pixel is 0 at 32 bits.
  for (int i = 3; i < kBackBufferBytes; i += 4) ASSERT_EQ(BackBuffer[i], 0) << i;
}

}  // namespace
