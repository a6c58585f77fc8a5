// Whole composed frames: the fourth byte of every 32-bit pixel, depth 16 drawn as 24, and
// checksums of a few frames with the info bar as a regression guard. The checksums depend on
// the embedded pictures: when the assets change, the failure message gives the new values.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "display/display_state.h"
#include "display/info_bar.h"
#include "intro/composer.h"
#include "intro/frame.h"
#include "support/intro_layer_fixtures.h"

namespace {

// Resets the global system state before and after each test, so display depth and intro state set
// by one test never reach the next.
class WholeFrameTest : public ::testing::Test {
 protected:
  void SetUp() override { resetSystem(); }
  void TearDown() override { resetSystem(); }
};

// Hashes only the rows and columns of the frame. The caller passes the bytes per pixel, 3 or 4, to
// match the depth used.
uint64_t frameHash(int bytes) {
  return hashBytes(BackBuffer, static_cast<uint64_t>(kFrameWidth) * kFrameHeight * bytes);
}

TEST_F(WholeFrameTest, FourthByteIsZeroInEveryComposedFrameAt32Bits) {
  displayState.modeDepth = 32;
  frameInfo.depth = static_cast<int32_t>(displayState.modeDepth);
  initIntro(displayState.modeDepth);
  // Composes 300 consecutive frames and checks every pixel of each one, so a single stray write to
  // the fourth byte fails at its frame.
  for (int frame = 0; frame < 300; ++frame) {
    composeFrame();
    for (int i = 0; i < kFrameWidth * kFrameHeight; ++i) {
      ASSERT_EQ(BackBuffer[i * 4 + 3], 0) << "frame " << frame << " pixel " << i;
    }
  }
}

// Runs the same intro twice, first at depth 24 and then at 16, and compares the two runs. Each run
// keeps the hashes of frames 0, 10 and so on up to 190, 20 in all. The two maps must match entry
// for entry.
TEST_F(WholeFrameTest, Depth16GivesTheFramesOfDepth24) {
  std::map<int, uint64_t> hashes[2];
  const uint32_t depths[2] = {24, 16};
  for (int run = 0; run < 2; ++run) {
    resetSystem();
    displayState.modeDepth = depths[run];
    frameInfo.depth = static_cast<int32_t>(displayState.modeDepth);
    initIntro(displayState.modeDepth);
    // initIntro must leave the depth at 24 even when 16 was requested.
    EXPECT_EQ(frameInfo.depth, 24);
    for (int frame = 0; frame < 200; ++frame) {
      composeFrame();
      // Hashes at 3 bytes per pixel in both runs, since both draw at depth 24.
      if (frame % 10 == 0) hashes[run][frame] = frameHash(3);
    }
  }
  EXPECT_EQ(hashes[0], hashes[1]);
}

TEST_F(WholeFrameTest, ChecksumsOfFramesWithTheBarStayTheSame) {
  const struct {
    uint32_t depth;
    int frame;
    uint64_t hash;
  } guards[] = {
      {32, 0, 0x96d7ca96de086ae6ull},   {32, 1, 0x8625570e5f3a2768ull},
      {32, 150, 0x415c4eaf67dcaea4ull}, {32, 420, 0xe5911809c565718bull},
      {24, 0, 0x7436a15c9c4d0facull},   {24, 1, 0x330925606cab745cull},
      {24, 150, 0x2e27c90e183ab80cull}, {24, 420, 0x5a5287df84c0ccd9ull},
  };
  for (uint32_t depth : {32u, 24u}) {
    resetSystem();
    setUpFakeDisplay(320, 240, depth);
    infoBar.barOn = 1;
    const int bytes = depth == 32 ? 4 : 3;
    // Runs through frame 420 inclusive, so the last guards are reached; frames in between still
    // advance the intro's state.
    for (int frame = 0; frame <= 420; ++frame) {
      // The bar is drawn over the composed frame before hashing, so each checksum covers both.
      drawInfoBar(composeFrame());
      for (const auto& g : guards) {
        if (g.depth == depth && g.frame == frame) {
          // On a mismatch, the message prints the new hash in hex so the table can be updated.
          EXPECT_EQ(frameHash(bytes), g.hash)
              << "depth " << depth << " frame " << frame << ": 0x" << std::hex << frameHash(bytes);
        }
      }
    }
  }
}

}  // namespace
