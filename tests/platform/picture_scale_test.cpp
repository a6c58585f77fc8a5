// Where the picture goes in windows of common sizes, by the sharp and the integer method.
#include "platform/picture_scale.h"

#include <gtest/gtest.h>

namespace {

struct PlacementCase {
  int windowWidth, windowHeight;
  ScaleMethod method;
  int x, y, width, height, prescale;
  bool smooth;
};

TEST(PictureScaleTest, PlacesThePictureWithEqualPixels) {
  constexpr ScaleMethod kSharp = ScaleMethod::kSharp;
  constexpr ScaleMethod kInteger = ScaleMethod::kInteger;
  const PlacementCase cases[] = {
      // 1920x1080: 4.5 times. Sharp: 4 times, then 1.125 smoothly to the full height; integer:
      // 4 times with borders.
      {1920, 1080, kSharp, 240, 0, 1440, 1080, 4, true},
      {1920, 1080, kInteger, 320, 60, 1280, 960, 4, false},
      // Exactly 6 and 3 times: both methods give the whole multiple, nothing smoothed.
      {2560, 1440, kSharp, 320, 0, 1920, 1440, 6, false},
      {2560, 1440, kInteger, 320, 0, 1920, 1440, 6, false},
      {1280, 720, kSharp, 160, 0, 960, 720, 3, false},
      // A phone held upright: as wide as the screen, or one to one.
      {390, 844, kSharp, 0, 276, 390, 292, 1, true},
      {390, 844, kInteger, 35, 302, 320, 240, 1, false},
      // A window smaller than the picture: scaled down, or one to one and cut at the edges.
      {160, 120, kSharp, 0, 0, 160, 120, 1, true},
      {160, 120, kInteger, -80, -60, 320, 240, 1, false},
  };
  for (const PlacementCase& c : cases) {
    const PicturePlacement p = placePicture(c.windowWidth, c.windowHeight, 320, 240, c.method);
    const auto where = ::testing::Message() << c.windowWidth << "x" << c.windowHeight << " method "
                                            << static_cast<int>(c.method);
    EXPECT_EQ(p.x, c.x) << where;
    EXPECT_EQ(p.y, c.y) << where;
    EXPECT_EQ(p.width, c.width) << where;
    EXPECT_EQ(p.height, c.height) << where;
    EXPECT_EQ(p.prescale, c.prescale) << where;
    EXPECT_EQ(p.smooth, c.smooth) << where;
  }
  // The doubled modes' picture (640x480) in 1920x1080: twice, then smoothly.
  const PicturePlacement doubled = placePicture(1920, 1080, 640, 480, kSharp);
  EXPECT_EQ(doubled.width, 1440);
  EXPECT_EQ(doubled.prescale, 2);
}

TEST(PictureScaleTest, TheMethodComesFromItsNameWithSharpTheDefault) {
  ScaleMethod method = ScaleMethod::kInteger;
  EXPECT_TRUE(scaleMethodNamed(nullptr, &method));
  EXPECT_EQ(method, ScaleMethod::kSharp);
  EXPECT_TRUE(scaleMethodNamed("", &method));
  EXPECT_EQ(method, ScaleMethod::kSharp);
  EXPECT_TRUE(scaleMethodNamed("integer", &method));
  EXPECT_EQ(method, ScaleMethod::kInteger);
  EXPECT_TRUE(scaleMethodNamed("sharp", &method));
  EXPECT_EQ(method, ScaleMethod::kSharp);
  for (const char* other : {"Integer", "nearest", "integer ", "2"}) {
    method = ScaleMethod::kInteger;
    EXPECT_FALSE(scaleMethodNamed(other, &method)) << other;
    EXPECT_EQ(method, ScaleMethod::kSharp) << other;
  }
}

}  // namespace
