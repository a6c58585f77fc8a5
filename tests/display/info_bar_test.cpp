// The info bar: its rows, the slide, the status line's layout and the scroller.
#include "display/info_bar.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "display/display_state.h"
#include "display/info_font.h"
#include "display/number_format.h"
#include "intro/frame.h"
#include "support/intro_layer_fixtures.h"

namespace {

class InfoBarTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    resetSystem();
    setUpFakeDisplay(320, 240, static_cast<uint32_t>(GetParam()));
    bytes_ = GetParam() == 32 ? 4 : 3;
    std::memset(BackBuffer, 7, sizeof BackBuffer);
    infoBar.barOn = 1;
  }
  void TearDown() override { resetSystem(); }

  // n frames of the bar, each with the intro's status number.
  void draw(int n, uint32_t statusNumber = 0) {
    for (int i = 0; i < n; ++i) drawInfoBar(statusNumber);
  }
  const uint8_t* pixel(int x, int y) const { return BackBuffer + (y * 320 + x) * bytes_; }

  // Whether the 8-pixel cell at (cell, frame row) shows row glyphRow of the glyph, columns
  // firstColumn onwards, starting at pixel column x.
  ::testing::AssertionResult showsGlyphRow(int x, int y, int glyph, int glyphRow,
                                           int firstColumn = 0, int columns = 8) const {
    for (int c = 0; c < columns; ++c) {
      const uint8_t want = ExpandedFont[glyphRow * 336 + glyph * 8 + firstColumn + c];
      for (int b = 0; b < 3; ++b) {
        if (pixel(x + c, y)[b] != want) {
          return ::testing::AssertionFailure()
                 << "pixel (" << x + c << ", " << y << ") byte " << b << " is "
                 << int(pixel(x + c, y)[b]) << ", glyph " << glyph << " row " << glyphRow << " has "
                 << int(want);
        }
      }
    }
    return ::testing::AssertionSuccess();
  }

  void useScrollText(const std::string& text) {
    scroll_ = text;
    infoBar.scrollText = scroll_.c_str();
  }

  int bytes_ = 4;
  std::string scroll_;
};

INSTANTIATE_TEST_SUITE_P(Depths, InfoBarTest, ::testing::Values(32, 24));

TEST_P(InfoBarTest, FullyShownBarOverwritesTenRowsAtTopAndBottomOnly) {
  draw(10);
  EXPECT_EQ(infoBar.slideRows, 10);
  for (int y = 0; y < 240; ++y) {
    const bool band = y < 10 || y >= 230;
    for (int x = 0; x < 320; ++x) {
      const uint8_t* p = pixel(x, y);
      if (band) {
        ASSERT_TRUE(p[0] == 1 || p[0] == 255) << x << "," << y;
      } else {
        ASSERT_EQ(p[0], 7) << x << "," << y;
      }
    }
  }
  // The cell after the terminator shows only the background.
  for (int y = 0; y < 10; ++y) {
    for (int x = 312; x < 320; ++x) ASSERT_EQ(pixel(x, y)[0], 255);
  }
}

TEST_P(InfoBarTest, SlidesOneRowPerFrameInAndOut) {
  for (int expected = 1; expected <= 10; ++expected) {
    draw(1);
    EXPECT_EQ(infoBar.slideRows, expected);
  }
  draw(3);
  EXPECT_EQ(infoBar.slideRows, 10);
  infoBar.slideDirection = -1;
  for (int expected = 9; expected >= 0; --expected) {
    draw(1);
    EXPECT_EQ(infoBar.slideRows, expected);
  }
  // Hidden: nothing drawn and the scroller stays where it was.
  const int32_t index = infoBar.scrollIndex;
  const int32_t pixelColumn = infoBar.scrollPixel;
  std::memset(BackBuffer, 7, sizeof BackBuffer);
  draw(5);
  EXPECT_EQ(infoBar.scrollIndex, index);
  EXPECT_EQ(infoBar.scrollPixel, pixelColumn);
  for (uint8_t b : BackBuffer) ASSERT_EQ(b, 7);
  infoBar.slideDirection = 1;
  draw(1);
  EXPECT_EQ(infoBar.slideRows, 1);
  EXPECT_EQ(infoBar.scrollPixel, pixelColumn + 1) << "the scroll continues where it stopped";
}

TEST_P(InfoBarTest, PartlyShownBandsShowTheLowestStatusRowsAndTheTopScrollerRows) {
  useScrollText("A0123456789");
  draw(3);
  ASSERT_EQ(infoBar.slideRows, 3);
  for (int r = 0; r < 3; ++r) {
    EXPECT_TRUE(showsGlyphRow(8, r, glyphNumber('V'), 7 + r));          // status cell 1
    EXPECT_TRUE(showsGlyphRow(0, 237 + r, glyphNumber('A'), r, 2, 6));  // scroller, pixel 2
  }
  EXPECT_EQ(pixel(0, 3)[0], 7);
  EXPECT_EQ(pixel(0, 236)[0], 7);
}

TEST_P(InfoBarTest, StatusLineLayout) {
  // 59 frames per second measured: the shell formats the rate plus one.
  formatDigits(59 + 1);
  draw(10, 160);
  const std::string depth = std::to_string(GetParam());
  const std::string expected = " V" VABRIX_VERSION " 320X240X" + depth + " 060 FPS     0000000160";
  EXPECT_EQ(std::string(infoBar.statusText), expected);
  EXPECT_EQ(expected.size(), 39u);
  EXPECT_EQ(infoBar.modeTextLength, 11);
  EXPECT_EQ(infoBar.statusText[39], '\0');
  for (int r = 0; r < 10; ++r) {
    EXPECT_TRUE(showsGlyphRow(17 * 8, r, glyphNumber('0'), r));
    EXPECT_TRUE(showsGlyphRow(18 * 8, r, glyphNumber('6'), r));
    EXPECT_TRUE(showsGlyphRow(36 * 8, r, glyphNumber('1'), r));
    EXPECT_TRUE(showsGlyphRow(38 * 8, r, glyphNumber('0'), r));
  }
  // A rate of 1000 shows only its last three digits.
  formatDigits(1000 + 1);
  draw(1);
  EXPECT_EQ(std::string(infoBar.statusText + 17, 3), "001");
}

TEST_P(InfoBarTest, ScrollerDrawsFortyWholeGlyphsAtPixelZero) {
  draw(9);
  infoBar.scrollIndex = 3;
  infoBar.scrollPixel = 0;
  std::memset(BackBuffer, 7, sizeof BackBuffer);
  draw(1);
  const char* text = infoBar.scrollText;
  for (int cell = 0; cell < 40; ++cell) {
    for (int r = 0; r < 10; ++r) {
      ASSERT_TRUE(showsGlyphRow(cell * 8, 230 + r, glyphNumber(text[3 + cell]), r)) << cell;
    }
  }
  EXPECT_EQ(infoBar.scrollIndex, 3);
  EXPECT_EQ(infoBar.scrollPixel, 1);
}

TEST_P(InfoBarTest, ScrollerWrapsFromTheEndOfTheTextToItsBeginning) {
  useScrollText("0123456789");
  draw(9);
  infoBar.scrollIndex = 9;
  infoBar.scrollPixel = 7;
  draw(1);
  // Cell 0: the last column of "9"; then "0", "1", ... whole; then the first 7 columns of the
  // character after the 39 whole ones.
  for (int r = 0; r < 10; ++r) {
    ASSERT_TRUE(showsGlyphRow(0, 230 + r, glyphNumber('9'), r, 7, 1));
    for (int k = 0; k < 39; ++k) {
      ASSERT_TRUE(showsGlyphRow(1 + k * 8, 230 + r, glyphNumber(scroll_[k % 10]), r)) << k;
    }
    ASSERT_TRUE(showsGlyphRow(313, 230 + r, glyphNumber(scroll_[39 % 10]), r, 0, 7));
  }
  // The index now points at the terminator; the next drawn frame starts again at 0.
  EXPECT_EQ(infoBar.scrollIndex, 10);
  EXPECT_EQ(infoBar.scrollPixel, 0);
  draw(1);
  EXPECT_TRUE(showsGlyphRow(0, 230, glyphNumber('0'), 0));
  EXPECT_EQ(infoBar.scrollIndex, 0);
  EXPECT_EQ(infoBar.scrollPixel, 1);
}

TEST_P(InfoBarTest, NothingHappensWithoutAFrameOrAPixelSize) {
  displayState.bytesPerPixel = 0;
  draw(3);
  EXPECT_EQ(infoBar.slideRows, 0);
  displayState.bytesPerPixel = bytes_;
  frameInfo.buffer = nullptr;
  draw(3);
  EXPECT_EQ(infoBar.slideRows, 0);
  for (uint8_t b : BackBuffer) ASSERT_EQ(b, 7);
}

}  // namespace
