// Whole composed frames: the fourth byte of every 32-bit pixel, depth 16 drawn as 24, and
// checksums of a few frames with the info bar as a regression guard. The checksums depend on
// the embedded pictures: when the assets change, the failure message gives the new values.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "display/display_state.h"
#include "display/info_bar.h"
#include "intro/composer.h"
#include "support/intro_layer_fixtures.h"

namespace {

class WholeFrameTest : public ::testing::Test {
 protected:
  void SetUp() override { resetIntroLayers(); }
  void TearDown() override { resetIntroLayers(); }
};

uint64_t frameHash(int bytes) {
  return hashBytes(BackBuffer, static_cast<uint64_t>(kFrameWidth) * kFrameHeight * bytes);
}

TEST_F(WholeFrameTest, FourthByteIsZeroInEveryComposedFrameAt32Bits) {
  displayState.modeDepth = 32;
  initIntro();
  for (int frame = 0; frame < 300; ++frame) {
    composeFrame();
    for (int i = 0; i < kFrameWidth * kFrameHeight; ++i) {
      ASSERT_EQ(BackBuffer[i * 4 + 3], 0) << "frame " << frame << " pixel " << i;
    }
  }
}

TEST_F(WholeFrameTest, Depth16GivesTheFramesOfDepth24) {
  std::map<int, uint64_t> hashes[2];
  const uint32_t depths[2] = {24, 16};
  for (int run = 0; run < 2; ++run) {
    resetIntroLayers();
    displayState.modeDepth = depths[run];
    initIntro();
    EXPECT_EQ(frameInfo.depth, 24);
    for (int frame = 0; frame < 200; ++frame) {
      composeFrame();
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
      {32, 0, 0x0e011668b07ec29aull},   {32, 1, 0xf377e26ba6a65668ull},
      {32, 150, 0x0f20101d2c34c3f0ull}, {32, 420, 0xb4ea5fd2a066c557ull},
      {24, 0, 0xcafcd01f0ac59a4aull},   {24, 1, 0xecd3e6c0a60c53c4ull},
      {24, 150, 0xe8c2d6d261362f34ull}, {24, 420, 0x10bd176312568731ull},
  };
  for (uint32_t depth : {32u, 24u}) {
    resetIntroLayers();
    setUpFakeDisplay(320, 240, depth);
    infoBar.barOn = 1;
    const int bytes = depth == 32 ? 4 : 3;
    for (int frame = 0; frame <= 420; ++frame) {
      composeFrame();
      drawInfoBar();
      for (const auto& g : guards) {
        if (g.depth == depth && g.frame == frame) {
          EXPECT_EQ(frameHash(bytes), g.hash)
              << "depth " << depth << " frame " << frame << ": 0x" << std::hex << frameHash(bytes);
        }
      }
    }
  }
}

}  // namespace
