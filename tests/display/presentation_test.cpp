// Presentation: the copy into the locked surface, one to one or doubled, and the frame steps.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "display/display_state.h"
#include "intro/frame.h"
#include "platform/fake/fake_platform.h"
#include "platform/win.h"
#include "shell/shell_state.h"
#include "support/system_reset.h"

namespace {

// The surface starts filled with this value, so any byte the copy leaves alone can be told apart
// from copied data.
constexpr uint8_t kUntouched = 0xEE;

// A BackBuffer whose every byte tells where it came from.
void fillBackBufferWithPattern(int bytesPerPixel) {
  for (int i = 0; i < 320 * 240 * bytesPerPixel; ++i) {
    // i * 7 alone repeats every 256 bytes; the i / 1280 term adds one more for each 1280 bytes, so
    // a copy taken from a shifted offset does not match by chance.
    BackBuffer[i] = static_cast<uint8_t>(i * 7 + i / 1280);
  }
}

struct Surface {
  std::vector<uint8_t> bytes;
  int32_t pitch;
};

// Points displayState at a new surface of pitch bytes per row, 480 rows when the width is 640 and
// 240 otherwise, and runs copyBackBuffer into it.
Surface copyInto(uint32_t width, uint32_t depth, int32_t pitch) {
  Surface s{
      std::vector<uint8_t>(static_cast<size_t>(pitch) * (width == 640 ? 480 : 240), kUntouched),
      pitch};
  displayState.modeWidth = width;
  displayState.modeHeight = width == 640 ? 480 : 240;
  displayState.modeDepth = depth;
  displayState.surfaceDesc.pitch = pitch;
  displayState.surfaceDesc.surface = s.bytes.data();
  copyBackBuffer();
  return s;
}

class CopyTest : public ::testing::Test {
 protected:
  void SetUp() override { resetSystem(); }
};

// With a pitch 64 bytes wider than a row, each surface row must equal its BackBuffer row, and its
// padding bytes must stay kUntouched, at both 4 and 3 bytes per pixel.
TEST_F(CopyTest, OneToOneTouchesOnlyTheRowsBytesWhenThePitchIsWider) {
  for (uint32_t depth : {32u, 24u}) {
    const int bpp = depth == 32 ? 4 : 3;
    fillBackBufferWithPattern(bpp);
    const int rowBytes = 320 * bpp;
    const Surface s = copyInto(320, depth, rowBytes + 64);
    for (int y = 0; y < 240; ++y) {
      const uint8_t* row = s.bytes.data() + y * s.pitch;
      ASSERT_EQ(0, std::memcmp(row, BackBuffer + y * rowBytes, rowBytes)) << "row " << y;
      for (int x = rowBytes; x < s.pitch; ++x) ASSERT_EQ(row[x], kUntouched);
    }
  }
}

// At 640 wide and 24 bits, source pixel x of row r lands at bytes 6x and 6x + 3 of surface row 2r,
// and row 2r + 1 repeats it; pixel 5 of row 0 fills bytes 30 to 35 of surface rows 0 and 1.
TEST_F(CopyTest, DoubledAt24BitsRepeatsEachPixelAndEachRow) {
  fillBackBufferWithPattern(3);
  const Surface s = copyInto(640, 24, 1920 + 8);
  for (int r = 0; r < 240; ++r) {
    const uint8_t* even = s.bytes.data() + 2 * r * s.pitch;
    const uint8_t* odd = even + s.pitch;
    ASSERT_EQ(0, std::memcmp(even, odd, 1920));
    for (int x = 0; x < 320; ++x) {
      const uint8_t* src = BackBuffer + (r * 320 + x) * 3;
      for (int k = 0; k < 3; ++k) {
        ASSERT_EQ(even[x * 6 + k], src[k]);
        ASSERT_EQ(even[x * 6 + 3 + k], src[k]);
      }
    }
    for (int x = 1920; x < s.pitch; ++x) ASSERT_EQ(odd[x], kUntouched);
  }
}

// Each doubled 32-bit pixel takes only the first three source bytes, so byte 3 of both copies
// keeps the surface's kUntouched value.
TEST_F(CopyTest, DoubledAt32BitsLeavesTheFourthByteAsTheSurfaceHeldIt) {
  fillBackBufferWithPattern(4);
  const Surface s = copyInto(640, 32, 2560);
  for (int r = 0; r < 240; ++r) {
    const uint8_t* even = s.bytes.data() + 2 * r * s.pitch;
    const uint8_t* odd = even + s.pitch;
    ASSERT_EQ(0, std::memcmp(even, odd, 2560));
    for (int x = 0; x < 320; ++x) {
      const uint8_t* src = BackBuffer + (r * 320 + x) * 4;
      for (int half = 0; half < 2; ++half) {
        const uint8_t* out = even + x * 8 + half * 4;
        ASSERT_EQ(out[0], src[0]);
        ASSERT_EQ(out[1], src[1]);
        ASSERT_EQ(out[2], src[2]);
        ASSERT_EQ(out[3], kUntouched);
      }
    }
  }
}

// The first lock fails: presentFrame still restores and waits for one vertical blank, but it
// neither copies nor unlocks, so the surface keeps the 0 it got at set-up. The second call copies
// 0x42 and unlocks once.
TEST_F(CopyTest, PresentRestoresMeasuresWaitsAndSkipsTheCopyWhenTheLockFails) {
  shellState.noSound = 1;
  shellState.window = winCreateWindow("c", "t", nullptr);
  setUpDisplay();
  fake::State& s = fake::state();
  BackBuffer[0] = 0x42;
  s.lockFailures = 1;
  presentFrame();
  EXPECT_EQ(s.restores, 1);
  EXPECT_EQ(s.verticalBlanks, 1);
  EXPECT_EQ(s.unlocks, 0);
  EXPECT_EQ(s.surface[0], 0);  // cleared at set-up, nothing copied
  presentFrame();
  EXPECT_EQ(s.restores, 2);
  EXPECT_EQ(s.unlocks, 1);
  EXPECT_EQ(s.surface[0], 0x42);
}

}  // namespace
