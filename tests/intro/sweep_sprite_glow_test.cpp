// The sweep's path, window and status number; the sprite loop; the glow strip's sequence.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "display/display_state.h"
#include "display/info_bar.h"
#include "intro/frame.h"
#include "intro/intro_data.h"
#include "intro/layers.h"
#include "intro/small_layers.h"
#include "support/intro_layer_fixtures.h"

namespace {

// Runs every test at depths 32, 24 and 16. bytes_ is the frame's bytes per pixel: 4 at 32 bits,
// otherwise 3, so 16 bits also writes 3-byte pixels.
class SmallLayersTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    resetSystem();
    displayState.modeDepth = static_cast<uint32_t>(GetParam());
    frameInfo.depth = static_cast<int32_t>(displayState.modeDepth);
    bytes_ = GetParam() == 32 ? 4 : 3;
  }
  void TearDown() override { resetSystem(); }
  uint8_t* frame(int x, int y) { return BackBuffer + (y * kFrameWidth + x) * bytes_; }
  int bytes_ = 4;
};

INSTANTIATE_TEST_SUITE_P(Depths, SmallLayersTest, ::testing::Values(32, 24, 16));

// The path rises from 0 to 155 at frame 70, returns to 0 at 140, falls to -155 at 210 and climbs
// back by 279, ready to repeat.
TEST(SweepPathTest, OneCycleOf280Frames) {
  const struct {
    int k, value;
  } entries[] = {{0, 0}, {1, 3}, {70, 155}, {140, 0}, {210, -155}, {279, -3}};
  for (const auto& e : entries) EXPECT_EQ(SweepPath[e.k], e.value) << e.k;
}

// The window starts at 155 plus the path value, and the status number is the window start plus 5.
// Frame 70 gives 155 + 155 = 310 and 315, and frame 280 wraps back to frame 0.
TEST_P(SmallLayersTest, SweepWindowAndStatusNumberFollowThePath) {
  // Only the row-0 pixel of one picture column is set: the frame shows it at column
  // (picture column - window start).
  const struct {
    int frame, statusNumber, windowStart;
  } cases[] = {{0, 160, 155}, {70, 315, 310}, {210, 5, 0}, {280, 160, 155}};
  for (const auto& c : cases) {
    // Resets the shared state for each case, because each draw advances sweepIndex.
    SetUp();
    const int column = c.windowStart + 7;
    SweepMask[column] = 1;
    std::memset(SweepPixels + column * bytes_, 200, 3);
    // Earlier frames only advance the path. Only the last one is drawn into a cleared frame and
    // checked.
    for (int i = 0; i < c.frame; ++i) drawSweep();
    std::memset(BackBuffer, 0, sizeof BackBuffer);
    drawSweep();
    EXPECT_EQ(sweepStatusNumber, static_cast<uint32_t>(c.statusNumber)) << c.frame;
    // Picture row 0 lands on frame row 23, and half of 200 is added to 0.
    EXPECT_EQ(frame(7, 23)[0], 100) << c.frame;
    EXPECT_EQ(frame(7, 23)[2], 100) << c.frame;
    EXPECT_EQ(frame(6, 23)[0], 0) << c.frame;
    EXPECT_EQ(frame(8, 23)[0], 0) << c.frame;
    EXPECT_EQ(sweepIndex, (c.frame + 1) % 280);
  }
}

TEST_P(SmallLayersTest, SweepAddsHalfWhereMaskedAndSaturates) {
  // Picture row r, column 155 + x lands on frame (x, 23 + r).
  const int masked = 193 * kSweepWidth + 155 + 319;  // bottom-right corner of the window
  const int unmasked = 155;
  SweepMask[masked] = 1;
  std::memset(SweepPixels + masked * bytes_, 200, 3);
  std::memset(SweepPixels + unmasked * bytes_, 200, 3);  // colour without mask: adds nothing
  std::memset(BackBuffer, 10, sizeof BackBuffer);
  *frame(319, 216) = 250;
  drawSweep();
  EXPECT_EQ(frame(319, 216)[0], 255);
  EXPECT_EQ(frame(319, 216)[1], 110);
  EXPECT_EQ(frame(0, 23)[0], 10);
  if (bytes_ == 4) {
    EXPECT_EQ(frame(319, 216)[3], 10) << "the fourth byte is not touched";
  }
}

TEST_P(SmallLayersTest, SpriteAddsOpaquePixelsAndLoopsEvery36Frames) {
  // There are 36 frames of 6100 indices, 100 columns wide. Index 60 × 100 + 50 is (50, 60). The
  // sprite lands at frame column 220, so its column 99 reaches 319.
  std::vector<uint8_t> indices(36 * 6100, 0);
  indices[0] = 5;              // frame 0, (0, 0)
  indices[6100 + 99] = 3;      // frame 1, (99, 0)
  indices[60 * 100 + 50] = 0;  // frame 0, (50, 60): transparent
  SpriteFrames = indices.data();
  std::memset(SpritePixels, 0, sizeof SpritePixels);
  uint8_t* p0 = SpritePixels;
  // A non-zero index adds the colour stored at the same position in SpritePixels: 90 + 10 = 100.
  p0[0] = 90, p0[1] = 57, p0[2] = 61;
  std::memset(SpritePixels + (60 * 100 + 50) * 3, 200, 3);
  std::memset(SpritePixels + (6100 + 99) * 3, 250, 3);

  std::memset(BackBuffer, 10, sizeof BackBuffer);
  drawSprite();
  EXPECT_EQ(frame(220, 0)[0], 100);
  EXPECT_EQ(frame(220, 0)[1], 67);
  EXPECT_EQ(frame(220, 0)[2], 71);
  EXPECT_EQ(frame(270, 60)[0], 10) << "index 0 leaves the frame alone";
  // spriteFrame is the offset of the next frame's indices, and it advances by 6100 per draw.
  EXPECT_EQ(spriteFrame, 6100);

  std::memset(BackBuffer, 10, sizeof BackBuffer);
  drawSprite();
  EXPECT_EQ(frame(319, 0)[0], 255);
  // Frame 1 has nothing opaque at (0, 0), so column 220 keeps the background.
  EXPECT_EQ(frame(220, 0)[0], 10);
  if (bytes_ == 4) {
    EXPECT_EQ(frame(319, 0)[3], 10);
  }

  for (int i = 2; i < 36; ++i) drawSprite();
  EXPECT_EQ(spriteFrame, 0) << "after 36 frames the sprite shows frame 0 again";
}

// Eleven stored frames of 1200 three-byte pixels fill 80 columns by 15 rows. Each is held for 4
// composed frames, going 0 to 10 and back down to 1, for a cycle of 80 composed frames.
TEST_P(SmallLayersTest, GlowPlaysForwardAndBackwardEveryFourFrames) {
  // Each stored frame f is filled with (8f, 16, 24): byte 1 of the frame gets f.
  std::vector<uint8_t> glow(11 * 3600);
  for (int f = 0; f < 11; ++f) {
    for (int i = 0; i < 1200; ++i) {
      glow[f * 3600 + i * 3 + 0] = static_cast<uint8_t>(8 * f);
      glow[f * 3600 + i * 3 + 1] = 16;
      glow[f * 3600 + i * 3 + 2] = 24;
    }
  }
  GlowFrames = glow.data();
  const struct {
    int firstComposed, lastComposed, shown;
  } spans[] = {{0, 3, 0},   {4, 7, 1},   {36, 39, 9}, {40, 43, 10},
               {44, 47, 9}, {76, 79, 1}, {80, 83, 0}, {84, 87, 1}};
  int composed = 0;
  for (const auto& s : spans) {
    // Frames outside the checked spans are drawn only to advance the sequence.
    while (composed < s.firstComposed) {
      drawGlowStrip();
      ++composed;
    }
    for (; composed <= s.lastComposed; ++composed) {
      std::memset(BackBuffer, 0, sizeof BackBuffer);
      drawGlowStrip();
      EXPECT_EQ(frame(230, 15)[1], s.shown) << composed;
      EXPECT_EQ(frame(309, 29)[1], s.shown) << composed;
      // Each written byte is a stored byte divided by 8: 24 gives 3, 16 gives 2 and 8f gives f.
      EXPECT_EQ(frame(230, 15)[0], 3) << "byte 0 takes the third stored byte";
      EXPECT_EQ(frame(230, 15)[2], 2) << "byte 2 takes the second stored byte";
    }
  }
  // Exactly columns 230 to 309, rows 15 to 29.
  EXPECT_EQ(frame(229, 15)[0], 0);
  EXPECT_EQ(frame(310, 15)[0], 0);
  EXPECT_EQ(frame(230, 14)[0], 0);
  EXPECT_EQ(frame(230, 30)[0], 0);
  // Composed frames 80 to 87 replayed stored frames 0 and 1, so composed frame 88 starts at offset
  // 2 × 3600.
  EXPECT_EQ(glowFrame, 3600 * 2) << "composed frame 88 shows frame 2";
}

}  // namespace
