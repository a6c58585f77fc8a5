// The relief: offset maps from blurred height fields, the light map, and the layer's window,
// one-pixel shift, right-edge wrap and palette step.
#include "intro/relief.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "display/display_state.h"
#include "intro/composer.h"
#include "intro/frame.h"
#include "intro/intro_data.h"
#include "intro/layers.h"
#include "intro/motion_paths.h"
#include "support/system_reset.h"

namespace {

constexpr int W = 320;
constexpr int H = 240;

void setBit(uint8_t* bitmap, int x, int y) {
  bitmap[y * 40 + x / 8] |= 0x80 >> (x % 8);
}

// The offsets of one relief frame worked out on a height map held between 50 zero rows above
// and below, exactly as the linear neighbour rules describe it.
std::vector<int32_t> referenceOffsets(const uint8_t* bitmap) {
  constexpr int pad = 50 * W;
  std::vector<int> h((50 + H + 50) * W, 0);
  for (int i = 0; i < W * H; ++i) {
    h[pad + i] = (bitmap[i / 8] >> (7 - i % 8)) & 1 ? 63 : 0;
  }
  for (int pass = 0; pass < 3; ++pass) {
    for (int i = pad; i < pad + W * H; ++i) {
      h[i] = (h[i - 1] + h[i + 1] + h[i - W] + h[i + W]) >> 2;
    }
  }
  std::vector<int32_t> offsets(W * H);
  for (int i = 0; i < W * H; ++i) {
    const int j = pad + i;
    offsets[i] = (h[j - W] - h[j + W]) * W + (h[j - 1] - h[j + 1]) * 2;
    if (i % W >= 317) offsets[i] = 0;
  }
  return offsets;
}

class ReliefMaps : public ::testing::Test {
 protected:
  void SetUp() override {
    resetSystem();
    resetIntroPictures();
  }
};

TEST_F(ReliefMaps, LightMapFallsOffAroundTheCentre) {
  buildLightMap();
  struct Case {
    int x, y, value;
  } cases[] = {
      {160, 120, 127},  // 20000 / 120 = 166, limited to 127
      {166, 121, 127},  // squared distance 37
      {166, 122, 125},  // squared distance 40
      {170, 120, 90},  {160, 140, 38}, {120, 120, 11}, {160, 40, 3},
      {60, 120, 1},    {0, 0, 0},      {319, 239, 0},  {160, 0, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LightMap[kLightMapOrigin + c.y * W + c.x], c.value) << c.x << "," << c.y;
  }
  // Zero rows above and below the computed ones.
  for (int i = 0; i < kLightMapOrigin; ++i) ASSERT_EQ(LightMap[i], 0) << i;
  for (int i = kLightMapOrigin + W * H; i < kLightMapRows * W; ++i) {
    ASSERT_EQ(LightMap[i], 0) << i;
  }
}

TEST_F(ReliefMaps, OffsetsFollowTheBlurredSlopes) {
  std::vector<std::vector<uint8_t>> bitmaps;
  // Pseudo-random ground.
  std::vector<uint8_t> noise(kReliefBitmapBytes);
  uint32_t seed = 12345;
  for (uint8_t& b : noise) {
    seed = seed * 1103515245u + 12345u;
    b = static_cast<uint8_t>(seed >> 16);
  }
  bitmaps.push_back(noise);
  // Raised ground along all four edges and a block at the right edge: the neighbours across
  // row ends and beyond the first and last rows matter here.
  std::vector<uint8_t> edges(kReliefBitmapBytes, 0);
  for (int x = 0; x < W; ++x) setBit(edges.data(), x, 0), setBit(edges.data(), x, H - 1);
  for (int y = 0; y < H; ++y) setBit(edges.data(), 0, y), setBit(edges.data(), W - 1, y);
  for (int y = 100; y < 140; ++y) {
    for (int x = 300; x < W; ++x) setBit(edges.data(), x, y);
  }
  bitmaps.push_back(edges);
  // Everything raised.
  bitmaps.push_back(std::vector<uint8_t>(kReliefBitmapBytes, 0xFF));

  std::vector<uint8_t> heights(W * H);
  std::vector<int32_t> offsets(W * H);
  for (size_t b = 0; b < bitmaps.size(); ++b) {
    SCOPED_TRACE(b);
    buildReliefOffsets(bitmaps[b].data(), heights.data(), offsets.data());
    const std::vector<int32_t> expected = referenceOffsets(bitmaps[b].data());
    for (int i = 0; i < W * H; ++i) ASSERT_EQ(offsets[i], expected[i]) << i % W << "," << i / W;
    // Slopes move a look-up by at most 63 rows and 126 columns.
    for (int32_t o : offsets) {
      ASSERT_LE(std::abs(o), 63 * W + 126);
    }
  }
  // The right edge is flattened, the left edge keeps its slopes.
  buildReliefOffsets(edges.data(), heights.data(), offsets.data());
  bool leftSloped = false;
  for (int y = 0; y < H; ++y) {
    for (int x = 317; x < W; ++x) ASSERT_EQ(offsets[y * W + x], 0) << x << "," << y;
    leftSloped |= offsets[y * W] != 0;
  }
  EXPECT_TRUE(leftSloped);
  // Flat ground everywhere inside the all-raised map.
  buildReliefOffsets(bitmaps[2].data(), heights.data(), offsets.data());
  EXPECT_EQ(offsets[120 * W + 160], 0);
  EXPECT_LT(offsets[160], 0);  // the first row slopes down toward the zero rows above
}

TEST_F(ReliefMaps, EachFrameComesFromItsOwnBitmapAndScratchStaysInTheFirstRows) {
  uint8_t* bitmap5 = ReliefBitmaps + 5 * kReliefBitmapBytes;
  for (int y = 50; y < 90; ++y) {
    for (int x = 40; x < 120; ++x) setBit(bitmap5, x, y);
  }
  std::memset(BackBuffer + W * H, 0x5A, sizeof BackBuffer - W * H);
  buildReliefMaps();
  const std::vector<int32_t> expected = referenceOffsets(bitmap5);
  for (int k = 0; k < kReliefFrameCount; ++k) {
    for (int i = 0; i < W * H; ++i) {
      ASSERT_EQ(ReliefOffsets[k][i], k == 5 ? expected[i] : 0) << k << " " << i;
    }
  }
  for (size_t i = W * H; i < sizeof BackBuffer; ++i) ASSERT_EQ(BackBuffer[i], 0x5A) << i;
  EXPECT_EQ(LightMap[kLightMapOrigin + 120 * W + 170], 90);
}

// Flat ground, the real light map, and palettes whose entry v of palette s is (v, s, 7, 0), so
// that every stored pixel tells which value and palette made it.
class ReliefLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    resetSystem();
    resetIntroPictures();
    buildReliefMaps();
    for (int s = 0; s <= kPaletteCount; ++s) {
      for (int v = 0; v < 256; ++v) {
        uint8_t* entry = PaletteSequence + s * kPaletteBytes + 4 * v;
        entry[0] = static_cast<uint8_t>(v);
        entry[1] = static_cast<uint8_t>(s);
        entry[2] = 7;
        entry[3] = 0;
      }
    }
  }

  void draw(int lightX, int lightRow, uint32_t depth = 32) {
    displayState.modeDepth = depth;
    frameInfo.depth = static_cast<int32_t>(displayState.modeDepth);
    std::memset(BackBuffer, 0, sizeof BackBuffer);
    motionState.lightX = lightX;
    motionState.lightRow = lightRow * W;
    drawRelief();
  }

  static const uint8_t* pixel(int x, int y) {
    return BackBuffer + (y * W + x) * frameBytesPerPixel();
  }
};

// Brightness on flat ground at light-map row r and column c (0 off the computed rows).
int flatLight(int r, int c) {
  if (r < 0 || r >= H) return 0;
  const unsigned d = (160 - c) * (160 - c) + (120 - r) * (120 - r) + 120;
  return std::min(20000u / d, 127u);
}

TEST_F(ReliefLayer, DrawsTheWindowAroundTheLightOnePixelToTheRight) {
  struct Case {
    int lightX, lightRow, step, first, end;
  } cases[] = {
      {0, 0, 42, 0, 160},        // the first frame: lit from (0, 0)
      {160, 120, 0, 0, 320},     // the centre: every column
      {280, 170, 40, 120, 320},  // the window reaches the right edge
      {40, 70, 40, 0, 200},     {261, 162, 33, 101, 320}, {100, 95, 20, 0, 260},
      {479, 120, 42, 319, 320}, {-159, 120, 42, 0, 1},    {-160, 120, 42, 0, 0},
      {480, 120, 42, 0, 0},
  };
  for (uint32_t depth : {32u, 24u}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message()
                   << "depth " << depth << " light " << c.lightX << "," << c.lightRow);
      draw(c.lightX, c.lightRow, depth);
      if (c.end > c.first) {
        EXPECT_EQ(paletteStep, c.step);
      }
      for (int q = 0; q < W * H; ++q) {
        const uint8_t* shown = BackBuffer + q * frameBytesPerPixel();
        // Pixel q shows the value computed for pixel p = q - 1.
        const int p = q - 1;
        const bool inWindow = p >= 0 && p % W >= c.first && p % W < c.end;
        if (!inWindow) {
          ASSERT_EQ(shown[0] | shown[1] | shown[2], 0) << "pixel " << q % W << "," << q / W;
          continue;
        }
        const int x = p % W;
        const int y = p / W;
        ASSERT_EQ(shown[2], 7) << "pixel " << q % W << "," << q / W;
        ASSERT_EQ(shown[1], c.step);
        ASSERT_EQ(shown[0], flatLight(y - c.lightRow + 120, x - c.lightX + 160))
            << "pixel " << q % W << "," << q / W;
        if (depth == 32) {
          ASSERT_EQ(shown[3], 0);
        }
      }
    }
  }
}

TEST_F(ReliefLayer, NamedPixelsOfTheFirstCentreAndEdgeFrames) {
  draw(0, 0);
  EXPECT_EQ(pixel(1, 0)[0], 127);  // the light's centre, one pixel right of column 0
  EXPECT_EQ(pixel(11, 0)[0], 90);
  EXPECT_EQ(pixel(1, 20)[0], 38);
  EXPECT_EQ(pixel(1, 130)[2], 7);  // drawn, from the zero rows below the light map
  EXPECT_EQ(pixel(1, 130)[0], 0);
  EXPECT_EQ(pixel(0, 5)[2], 0);  // column 0 is left alone
  EXPECT_EQ(pixel(161, 0)[2], 0);

  draw(160, 120);
  EXPECT_EQ(pixel(161, 120)[0], 127);
  EXPECT_EQ(pixel(161, 120)[1], 0);
  EXPECT_EQ(pixel(0, 0)[2], 0);    // no value is shown in the frame's first pixel
  EXPECT_EQ(pixel(0, 121)[2], 7);  // column 319 of row 120, wrapped

  draw(280, 170);
  EXPECT_EQ(paletteStep, 40);
  EXPECT_EQ(pixel(0, 171)[0], 12);  // column 319 of row 170: distance 39 from the light
  EXPECT_EQ(pixel(0, 171)[2], 7);
  EXPECT_EQ(pixel(0, 0)[2], 0);
  EXPECT_EQ(pixel(120, 50)[2], 0);
  EXPECT_EQ(pixel(121, 50)[2], 7);
}

TEST_F(ReliefLayer, OffsetsDisplaceTheLookUpLinearly) {
  // A marker in the light map's row 121, column 10: reached from column 300 of row 120 by
  // running 30 columns past the right edge into the next row.
  LightMap[kLightMapOrigin + 121 * W + 10] = 99;
  struct Case {
    int x, y;
    int32_t offset;
    int lightRow;
    int value;
  } cases[] = {
      {300, 120, 30, 120, 99},
      {160, 120, 63 * W, 120, 4},         // 63 rows down
      {200, 120, -126, 120, 2},           // 126 columns left: column 74
      {40, 100, 20 * W + 126, 120, 127},  // 20 rows down, 126 columns right: near the centre
      // 114 rows above the first computed row: from the zero rows.
      {0, 0, -63 * W - 126, 170, 0},
      // Below the last computed row, in the zero rows.
      {319, 238, 63 * W + 126, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " offset " << c.offset);
    ReliefOffsets[0][c.y * W + c.x] = c.offset;
    bumpFrame = 0;
    draw(160, c.lightRow);
    const int q = c.y * W + c.x + 1;
    if (q < W * H) {
      EXPECT_EQ(BackBuffer[4 * q], c.value);
      EXPECT_EQ(BackBuffer[4 * q + 2], 7);
    }
    // Another relief frame does not see this offset.
    bumpFrame = 1;
    draw(160, c.lightRow);
    if (q < W * H) {
      EXPECT_EQ(BackBuffer[4 * q], flatLight(c.y - c.lightRow + 120, c.x));
    }
    ReliefOffsets[0][c.y * W + c.x] = 0;
  }
}

TEST_F(ReliefLayer, LightFarAboveOrBelowReadsOnlyZeroRows) {
  for (int lightRow : {-400, 600}) {
    SCOPED_TRACE(lightRow);
    draw(160, lightRow);
    EXPECT_EQ(paletteStep, 42);
    for (int q = 1; q < W * H; ++q) {
      ASSERT_EQ(BackBuffer[4 * q], 0) << q;
      ASSERT_EQ(BackBuffer[4 * q + 2], 7) << q;
    }
  }

  // With the largest offsets either way, every look-up matches one into a light map padded by
  // far more zero rows than any look-up can reach, whatever the light's row.
  constexpr int pad = 1000;
  std::vector<uint8_t> padded((pad + H + pad) * W, 0);
  for (int r = 0; r < H; ++r) {
    for (int c = 0; c < W; ++c) padded[(pad + r) * W + c] = static_cast<uint8_t>(flatLight(r, c));
  }
  constexpr int32_t reach = 63 * W + 126;
  const int32_t pattern[] = {-reach, -63 * W + 126, 0, 63 * W - 126, reach, 5 * W - 3};
  for (int p = 0; p < W * H; ++p) ReliefOffsets[0][p] = pattern[p % 6];
  bumpFrame = 0;
  for (int lightRow : {-400, -177, -176, -57, 0, 120, 239, 296, 297, 416, 600}) {
    for (int lightX : {0, 160, 300}) {
      SCOPED_TRACE(testing::Message() << lightX << "," << lightRow);
      draw(lightX, lightRow);
      const int first = std::max(0, lightX - 160);
      const int end = std::min(W, lightX + 160);
      for (int p = 0; p < W * H - 1; ++p) {
        const int x = p % W;
        const int y = p / W;
        if (x < first || x >= end) continue;
        const int index = (pad + y - lightRow + 120) * W + x - lightX + 160 + pattern[p % 6];
        ASSERT_EQ(BackBuffer[4 * (p + 1)], padded[index]) << x << "," << y;
      }
    }
  }
}

TEST_F(ReliefLayer, StoresWholePixelsAtThirtyTwoBitsAndThreeBytesAtTwentyFour) {
  // At 32 bits the fourth byte of every stored pixel becomes 0; at 24 bits nothing is written
  // outside the 3-byte frame, and the frame's first pixel is never written.
  std::memset(BackBuffer, 0xFF, sizeof BackBuffer);
  displayState.modeDepth = 32;
  frameInfo.depth = static_cast<int32_t>(displayState.modeDepth);
  motionState.lightX = 160;
  motionState.lightRow = 120 * W;
  drawRelief();
  EXPECT_EQ(BackBuffer[3], 0xFF);
  for (int q = 1; q < W * H; ++q) ASSERT_EQ(BackBuffer[4 * q + 3], 0) << q;

  std::memset(BackBuffer, 0xFF, sizeof BackBuffer);
  displayState.modeDepth = 24;
  frameInfo.depth = static_cast<int32_t>(displayState.modeDepth);
  drawRelief();
  EXPECT_EQ(BackBuffer[0] & BackBuffer[1] & BackBuffer[2], 0xFF);
  EXPECT_EQ(BackBuffer[3], 0);  // pixel 1 starts at byte 3
  for (size_t i = W * H * 3; i < sizeof BackBuffer; ++i) ASSERT_EQ(BackBuffer[i], 0xFF) << i;
}

TEST(ReliefDepths, EmbeddedReliefLooksTheSameAtEveryDepth) {
  resetSystem();
  resetIntroPictures();
  decodeSpriteAndRelief();
  buildReliefMaps();
  buildPaletteSequence();
  struct Light {
    int x, row, frame;
  } lights[] = {{0, 0, 0}, {200, 100, 3}, {261, 162, 15}, {40, 170, 8}};
  for (const Light& l : lights) {
    SCOPED_TRACE(testing::Message() << l.x << "," << l.row << " frame " << l.frame);
    std::vector<uint8_t> frames[3];
    const uint32_t depths[] = {32, 24, 16};
    for (int d = 0; d < 3; ++d) {
      displayState.modeDepth = depths[d];
      frameInfo.depth = static_cast<int32_t>(displayState.modeDepth);
      motionState.lightX = l.x;
      motionState.lightRow = l.row * W;
      bumpFrame = l.frame;
      std::memset(BackBuffer, 0, sizeof BackBuffer);
      drawRelief();
      frames[d].assign(BackBuffer, BackBuffer + sizeof BackBuffer);
    }
    EXPECT_EQ(frames[1], frames[2]);  // 16 bits draws exactly the 24-bit frame
    for (int q = 0; q < W * H; ++q) {
      ASSERT_EQ(0, std::memcmp(&frames[0][4 * q], &frames[1][3 * q], 3)) << q;
      ASSERT_EQ(frames[0][4 * q + 3], 0) << q;
    }
    if (l.x == 0) {
      EXPECT_EQ(paletteStep, 42);
      for (int y = 0; y < H; ++y) {
        for (int x : {0, 161, 200, 319}) {
          const uint8_t* shown = &frames[0][4 * (y * W + x)];
          ASSERT_EQ(shown[0] | shown[1] | shown[2], 0) << x << "," << y;
        }
      }
    }
  }
}

}  // namespace
