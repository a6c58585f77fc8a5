// The light flares: clipping, scaled saturating adds, mirror points and strengths, and the
// trail records that follow the light.
#include "intro/flares.h"

#include <gtest/gtest.h>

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

class Flares : public ::testing::Test {
 protected:
  void SetUp() override {
    resetSystem();
    resetIntroPictures();
    displayState.modeDepth = 32;
    frameInfo.depth = static_cast<int32_t>(displayState.modeDepth);
    buildMultiplyTable();
  }

  static uint8_t* pixel(int x, int y) { return BackBuffer + (y * W + x) * frameBytesPerPixel(); }

  // A picture whose pixel (c, r) holds blue 4c + 3, green 4r + 3, red 200.
  static void fillCoordinatePicture(uint8_t* picture) {
    const int bpp = frameBytesPerPixel();
    for (int r = 0; r < kFlareSize; ++r) {
      for (int c = 0; c < kFlareSize; ++c) {
        uint8_t* p = picture + (r * kFlareSize + c) * bpp;
        p[0] = static_cast<uint8_t>(4 * c + 3);
        p[1] = static_cast<uint8_t>(4 * r + 3);
        p[2] = 200;
        if (bpp == 4) p[3] = 0;
      }
    }
  }

  static void fillPicture(uint8_t* picture, uint8_t value) {
    const int bpp = frameBytesPerPixel();
    for (int i = 0; i < kFlareSize * kFlareSize; ++i) {
      std::memset(picture + i * bpp, value, 3);
      if (bpp == 4) picture[i * bpp + 3] = 0;
    }
  }

  // Only the centre pixel (32, 32) of the picture is lit, at 255.
  static void fillCentrePicture(uint8_t* picture) {
    fillPicture(picture, 0);
    std::memset(picture + (32 * kFlareSize + 32) * frameBytesPerPixel(), 255, 3);
  }
};

TEST_F(Flares, SquaresAreClippedToTheFrame) {
  struct Case {
    int cx, cy;
  } cases[] = {
      {320, 240},  // only the bottom-right 32x32, picture columns and rows 0 to 31
      {0, 0},      // only the top-left 32x32, picture columns and rows 32 to 63
      {400, 100}, {100, -40}, {-32, 100}, {352, 100}, {100, 272},  // wholly outside
      {-31, 100}, {351, 60},  {60, 271},  {160, -31},              // one column or row left
      {288, 208}, {32, 32},   {300, 50},  {160, 120},
  };
  for (uint32_t depth : {32u, 24u}) {
    displayState.modeDepth = depth;
    frameInfo.depth = static_cast<int32_t>(displayState.modeDepth);
    static uint8_t picture[kFlareSize * kFlareSize * 4];
    fillCoordinatePicture(picture);
    const int bpp = frameBytesPerPixel();
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "depth " << depth << " centre " << c.cx << "," << c.cy);
      std::memset(BackBuffer, 0, sizeof BackBuffer);
      addFlare(c.cx, c.cy, picture, 255);
      int covered = 0;
      for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
          const uint8_t* p = BackBuffer + (y * W + x) * bpp;
          const int pc = x - (c.cx - 32);  // the picture pixel that lands here
          const int pr = y - (c.cy - 32);
          if (pc < 0 || pc >= 64 || pr < 0 || pr >= 64) {
            ASSERT_EQ(p[0] | p[1] | p[2], 0) << x << "," << y;
            continue;
          }
          ++covered;
          // Strength 255 scales byte v to (255 v) >> 8.
          ASSERT_EQ(p[0], (255 * (4 * pc + 3)) >> 8) << x << "," << y;
          ASSERT_EQ(p[1], (255 * (4 * pr + 3)) >> 8) << x << "," << y;
          ASSERT_EQ(p[2], 199) << x << "," << y;
        }
      }
      if (c.cx == 320 || c.cx == 0) {
        EXPECT_EQ(covered, 32 * 32);
      }
      // Nothing past the frame's bytes at 24 bits.
      for (size_t i = W * H * bpp; i < sizeof BackBuffer; ++i) ASSERT_EQ(BackBuffer[i], 0);
    }
  }
}

TEST_F(Flares, AddsAreScaledSaturatedAndLeaveTheFourthByte) {
  static uint8_t picture[kFlareSize * kFlareSize * 4];
  fillPicture(picture, 201);
  for (int i = 0; i < W * H; ++i) {
    BackBuffer[4 * i + 0] = 250;
    BackBuffer[4 * i + 1] = 10;
    BackBuffer[4 * i + 2] = 0;
    BackBuffer[4 * i + 3] = 0x5A;
  }
  addFlare(100, 100, picture, 255);
  EXPECT_EQ(pixel(100, 100)[0], 255);  // 250 + 200, limited
  EXPECT_EQ(pixel(100, 100)[1], 210);
  EXPECT_EQ(pixel(100, 100)[2], 200);
  addFlare(100, 100, picture, 128);  // half of 201, rounded down
  EXPECT_EQ(pixel(100, 100)[1], 255);
  EXPECT_EQ(pixel(68, 68)[2], 255);
  EXPECT_EQ(pixel(200, 200)[2], 0);
  addFlare(250, 200, picture, 128);
  EXPECT_EQ(pixel(250, 200)[1], 110);
  EXPECT_EQ(pixel(250, 200)[2], 100);
  addFlare(250, 30, picture, 0);  // strength 0 adds nothing
  EXPECT_EQ(pixel(250, 30)[1], 10);
  for (int i = 0; i < W * H; ++i) ASSERT_EQ(BackBuffer[4 * i + 3], 0x5A) << i;
}

TEST_F(Flares, FirstFrameFlaresSitInTheCorners) {
  // Everything still at (0, 0): the mirror flares are centred at (320, 240) at strength 255,
  // the trail flares at (0, 0) at 255, 127 and 63.
  for (int f = 0; f < 3; ++f) fillPicture(FlarePixels[f], 40);
  drawMirrorFlares();
  drawTrailFlares();
  EXPECT_EQ(pixel(319, 239)[0], 3 * 39);
  EXPECT_EQ(pixel(288, 208)[1], 3 * 39);
  EXPECT_EQ(pixel(287, 239)[2], 0);
  EXPECT_EQ(pixel(319, 207)[2], 0);
  EXPECT_EQ(pixel(0, 0)[0], 39 + 19 + 9);
  EXPECT_EQ(pixel(31, 31)[2], 39 + 19 + 9);
  EXPECT_EQ(pixel(32, 31)[2], 0);
  EXPECT_EQ(pixel(160, 120)[2], 0);
  EXPECT_EQ(shadowAnchorX, 320);
  EXPECT_EQ(shadowAnchorY, 240);
}

TEST_F(Flares, SecondFrameMirrorFlaresAndStrengths) {
  fillCentrePicture(FlarePixels[0]);
  fillCentrePicture(FlarePixels[1]);
  moveLight();  // the first frame's motion: entry 32 of both paths
  ASSERT_EQ(motionState.lightX, 261);
  ASSERT_EQ(motionState.lightRow, 162 * W);
  drawMirrorFlares();
  // Light (261, 162): m 202, drawn at (59, 78). Anchor A (210, 141): 2 x 100 at (110, 99).
  // Anchor B (166, 122): 4 x 12 at (154, 118). Each centre pixel 255 is scaled by the strength.
  EXPECT_EQ(pixel(59, 78)[0], (202 * 255) >> 8);
  EXPECT_EQ(pixel(110, 99)[0], (200 * 255) >> 8);
  EXPECT_EQ(pixel(154, 118)[0], (48 * 255) >> 8);
  int lit = 0;
  for (int i = 0; i < W * H * 4; ++i) lit += BackBuffer[i] != 0;
  EXPECT_EQ(lit, 9);
  EXPECT_EQ(shadowAnchorX, 59);
  EXPECT_EQ(shadowAnchorY, 78);
}

TEST_F(Flares, ALightAtTheCentreHasNoMirrorFlare) {
  for (int f = 0; f < 3; ++f) fillPicture(FlarePixels[f], 255);
  MotionState& m = motionState;
  m.lightX = m.anchorAX = m.anchorBX = 160;
  m.lightRow = m.anchorARow = m.anchorBRow = 120 * W;
  drawMirrorFlares();
  for (size_t i = 0; i < sizeof BackBuffer; ++i) ASSERT_EQ(BackBuffer[i], 0) << i;
  EXPECT_EQ(shadowAnchorX, 160);
  EXPECT_EQ(shadowAnchorY, 120);

  // Anchor A far from the centre: twice 240 is limited to 255.
  m.anchorAX = 40;
  m.anchorARow = 70 * W;
  drawMirrorFlares();
  EXPECT_EQ(pixel(280, 170)[0], 254);
  EXPECT_EQ(pixel(160, 120)[0], 0);
}

TEST_F(Flares, TrailFlaresFollowTheLightsTrack) {
  fillCentrePicture(FlarePixels[2]);
  struct Point {
    int x, y;
  };
  std::vector<Point> light;
  std::vector<Point> trail[3];
  for (int frame = 0; frame < 40; ++frame) {
    light.push_back({motionState.lightX, motionState.lightRow / W});
    for (int r = 0; r < 3; ++r) trail[r].push_back({trailFlares[r].x, trailFlares[r].y});
    std::memset(BackBuffer, 0, sizeof BackBuffer);
    drawTrailFlares();
    moveLight();
    // Drawn where the record stood before the frame, at 255, 127 and 63.
    for (int r = 0; r < 3; ++r) {
      const Point p = trail[r].back();
      if (p.x >= 0 && p.x < W && p.y >= 0 && p.y < H) {
        EXPECT_GE(pixel(p.x, p.y)[0], (255 * (255 >> r)) >> 8) << frame << " " << r;
      }
    }
  }
  for (int r = 0; r < 3; ++r) {
    const int lag = 8 * (r + 1);
    for (int frame = lag + 1; frame < 40; ++frame) {
      EXPECT_EQ(trail[r][frame].x, light[frame - lag].x) << r << " " << frame;
      EXPECT_EQ(trail[r][frame].y, light[frame - lag].y) << r << " " << frame;
    }
  }
  // The first move takes record 0 to entry 24 of both paths.
  EXPECT_EQ(trail[0][1].x, PathX[24] + 160);
  EXPECT_EQ(trail[0][1].y, (PathY[24] >> 1) + 120);
  EXPECT_EQ(trailFlares[0].pathIndexX, 24 + 40);
}

TEST_F(Flares, TrailIndicesWrapWithThePaths) {
  trailFlares[0] = {409, 199, 0, 0};
  drawTrailFlares();
  EXPECT_EQ(trailFlares[0].pathIndexX, 0);
  EXPECT_EQ(trailFlares[0].pathIndexY, 0);
  EXPECT_EQ(trailFlares[0].x, PathX[409] + 160);
  EXPECT_EQ(trailFlares[0].y, (PathY[199] >> 1) + 120);  // -3 >> 1 is -2
  EXPECT_EQ(trailFlares[0].y, 118);
}

}  // namespace
