// The text writer: measuring and centring, spaces, line and page ends, hold and wipe timing,
// the mask, the overlay and the shadow's placement.
#include "intro/text_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "display/display_state.h"
#include "intro/frame.h"
#include "intro/intro_data.h"
#include "intro/layers.h"
#include "support/intro_layer_fixtures.h"

namespace {

// A font strip whose every pixel names its own column: blue and green hold the column, red
// is 0x80, so no pixel is zero and a canvas pixel tells which font column it came from.
void fillFontWithColumns() {
  for (int y = 0; y < kFontHeight; ++y) {
    for (int x = 0; x < kFontWidth; ++x) {
      uint8_t* p = FontPixels + (y * kFontWidth + x) * 4;
      p[0] = static_cast<uint8_t>(x & 0xFF);
      p[1] = static_cast<uint8_t>(x >> 8);
      p[2] = 0x80;
      p[3] = 0;
    }
  }
}

const uint8_t* canvasAt(int x, int y) {
  return TextCanvas + (y * kCanvasWidth + x) * 4;
}

bool canvasSet(int x, int y) {
  const uint8_t* p = canvasAt(x, y);
  return (p[0] | p[1] | p[2] | p[3]) != 0;
}

// The font column the canvas pixel was copied from; -1 for an empty pixel.
int fontColumnAt(int x, int y) {
  if (!canvasSet(x, y)) return -1;
  return canvasAt(x, y)[0] | (canvasAt(x, y)[1] << 8);
}

int fontColumnOf(char c) {
  int column = 0;
  for (int i = 0; Charset[i] != c; ++i) column += GlyphWidths[i];
  return column;
}

class TextWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetSystem();
    displayState.modeDepth = 32;
    frameInfo.depth = static_cast<int32_t>(displayState.modeDepth);
    fillFontWithColumns();
  }
  void TearDown() override { resetSystem(); }

  void useText(const std::string& text) {
    text_ = text;
    text_.push_back('\0');
    TextPages = reinterpret_cast<const uint8_t*>(text_.data());
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) runTextWriter();
  }

  std::string text_;
};

TEST_F(TextWriterTest, GlyphWidthsAndCharsetMatchTheFontStrip) {
  EXPECT_EQ(std::strlen(Charset), 53u);
  int sum = 0;
  for (int32_t w : GlyphWidths) sum += w;
  EXPECT_EQ(sum, 518);
  EXPECT_EQ(charsetIndex('A'), 0);
  EXPECT_EQ(charsetIndex(':'), 52);
  EXPECT_EQ(charsetIndex('a'), -1);
}

TEST_F(TextWriterTest, LineIsMeasuredCentredAndTypedOneGlyphPerFrame) {
  useText("AB CD\x01\x02");
  frames(1);
  EXPECT_EQ(textWriterState.lineWidth, 49);
  EXPECT_EQ(textWriterState.lineLeft, 135);
  EXPECT_EQ(fontColumnAt(135, 0), fontColumnOf('A'));
  EXPECT_FALSE(canvasSet(145, 0)) << "only one glyph per frame";
  frames(3);
  // The glyphs' first columns land at 135, 145, 167 and 175, all 34 rows tall.
  const struct {
    int canvasX;
    char c;
  } glyphs[] = {{135, 'A'}, {145, 'B'}, {167, 'C'}, {175, 'D'}};
  for (const auto& g : glyphs) {
    EXPECT_EQ(fontColumnAt(g.canvasX, 0), fontColumnOf(g.c)) << g.c;
    EXPECT_EQ(fontColumnAt(g.canvasX, 33), fontColumnOf(g.c)) << g.c;
  }
  EXPECT_FALSE(canvasSet(134, 0));
  EXPECT_FALSE(canvasSet(155, 0)) << "the space draws nothing";
  EXPECT_FALSE(canvasSet(175 + 9, 0));
  EXPECT_FALSE(canvasSet(135, 34));
  EXPECT_EQ(textWriterState.penX, 49);
  EXPECT_EQ(textWriterState.inLine, 1);
}

TEST_F(TextWriterTest, SpacesAdvanceTwelvePixelsAndCountInTheCentring) {
  const struct {
    const char* text;
    int width;
    int left;
    int firstGlyphX;
  } cases[] = {
      {"AB", 20, 150, 150},
      {" AB", 32, 144, 156},  // 6 pixels further left, glyph 6 further right
      {"  A", 34, 143, 167},  // two spaces: 24 pixels
      {"A  ", 34, 143, 143},
  };
  for (const auto& c : cases) {
    SetUp();
    useText(std::string(c.text) + "\x01\x02");
    frames(1);
    EXPECT_EQ(textWriterState.lineWidth, c.width) << c.text;
    EXPECT_EQ(textWriterState.lineLeft, c.left) << c.text;
    EXPECT_EQ(fontColumnAt(c.firstGlyphX, 0), fontColumnOf('A')) << c.text;
    EXPECT_FALSE(canvasSet(c.firstGlyphX - 1, 0)) << c.text;
  }
}

TEST_F(TextWriterTest, EmptyLinesMoveDownWithoutTakingAFrame) {
  useText(
      "A\x01\x01"
      "B\x01\x02");
  frames(1);
  EXPECT_EQ(textWriterState.lineTop, 0);
  frames(1);
  // The line end, the empty line and the next line's first glyph all in the second frame.
  EXPECT_EQ(textWriterState.lineTop, 76);
  EXPECT_EQ(fontColumnAt(155, 76), fontColumnOf('B'));
  EXPECT_EQ(fontColumnAt(155, 109), fontColumnOf('B'));
  for (int y = 34; y < 76; ++y) EXPECT_FALSE(canvasSet(155, y)) << y;
}

TEST_F(TextWriterTest, PageIsHeldThenWipedInStaggeredStrips) {
  useText(
      "A\x01\x02"
      "B\x01\x02");
  frames(1);
  frames(1);  // reads the page end: draws nothing
  EXPECT_EQ(textWriterState.wipeActive, 1);
  EXPECT_EQ(textWriterState.holdFrames, 150);
  EXPECT_EQ(textWriterState.textPos, 3);
  // A canvas full of ink shows exactly which columns each wipe step clears.
  std::memset(TextCanvas, 0x40, sizeof TextCanvas);

  frames(149);  // the page stays whole for 149 frames
  EXPECT_EQ(textWriterState.holdFrames, 1);
  EXPECT_TRUE(canvasSet(0, 0));
  EXPECT_EQ(std::memcmp(WipeCounters, WipeStarts, sizeof WipeCounters), 0);

  // Step s runs in the 149 + s-th frame after the page end; the column clears in that step
  // and not before.
  const struct {
    int column;
    int step;
  } clears[] = {{0, 1}, {15, 16}, {16, 3}, {32, 4}, {48, 5}, {64, 7}, {319, 37}};
  for (int step = 1; step <= 37; ++step) {
    frames(1);
    for (const auto& c : clears) {
      const bool cleared = step >= c.step;
      for (int y : {0, 147}) {
        EXPECT_EQ(canvasSet(c.column, y), !cleared) << "column " << c.column << " step " << step;
      }
    }
    if (step < 37) {
      EXPECT_EQ(textWriterState.wipeActive, 1) << step;
      EXPECT_EQ(textWriterState.textPos, 3) << "nothing is typed while wiping";
    }
  }
  // The last step ends the wipe and the next page's first glyph comes in the same frame.
  EXPECT_EQ(textWriterState.wipeActive, 0);
  EXPECT_EQ(std::memcmp(WipeCounters, WipeStarts, sizeof WipeCounters), 0);
  EXPECT_EQ(textWriterState.textPos, 4);
  EXPECT_EQ(fontColumnAt(155, 0), fontColumnOf('B'));
  int inked = 0;
  for (int y = 0; y < kCanvasHeight; ++y) {
    for (int x = 0; x < kCanvasWidth; ++x) inked += canvasSet(x, y) ? 1 : 0;
  }
  EXPECT_EQ(inked, GlyphWidths[charsetIndex('B')] * kGlyphHeight) << "the rest was wiped";
}

TEST_F(TextWriterTest, TextEndRestartsWithTheFirstPageAfterAFrameOfItsOwn) {
  useText("A\x01\x02");
  frames(2);    // glyph, page end
  frames(186);  // hold, wipe; the end byte is read in the frame the wipe ends
  EXPECT_EQ(textWriterState.wipeActive, 0);
  EXPECT_EQ(textWriterState.textPos, 0);
  EXPECT_EQ(textWriterState.inLine, 0);
  EXPECT_FALSE(canvasSet(155, 0));
  frames(1);
  EXPECT_EQ(fontColumnAt(155, 0), fontColumnOf('A'));
  EXPECT_EQ(textWriterState.textPos, 1);
}

TEST_F(TextWriterTest, MaskMarksInkedPixelsAndTheOverlayAddsHalfOfThem) {
  // Glyph A: its first column blank, the rest full ink of 255.
  for (int y = 0; y < kFontHeight; ++y) {
    std::memset(FontPixels + (y * kFontWidth) * 4, 0, 4);
    for (int x = 1; x < 10; ++x) std::memset(FontPixels + (y * kFontWidth + x) * 4, 255, 3);
  }
  useText("A\x01\x02");
  std::memset(BackBuffer, 0, sizeof BackBuffer);
  runTextWriter();
  for (int x = 150; x < 170; ++x) {
    EXPECT_EQ(TextMask[x], x >= 156 && x < 165 ? 255 : 0) << x;
  }
  EXPECT_EQ(TextMask[33 * kCanvasWidth + 160], 255);
  EXPECT_EQ(TextMask[34 * kCanvasWidth + 160], 0);

  // Canvas bytes of 255 add 127 to frame rows 46 onwards; the fourth byte stays 0.
  const uint8_t* inked = BackBuffer + ((46 + 0) * kFrameWidth + 156) * 4;
  EXPECT_EQ(inked[0], 127);
  EXPECT_EQ(inked[1], 127);
  EXPECT_EQ(inked[2], 127);
  EXPECT_EQ(inked[3], 0);
  const uint8_t* blank = BackBuffer + (46 * kFrameWidth + 155) * 4;
  EXPECT_EQ(blank[0] | blank[1] | blank[2] | blank[3], 0);
  EXPECT_EQ(BackBuffer[(45 * kFrameWidth + 156) * 4], 0) << "above the canvas";

  // The overlay saturates; at 3 bytes per pixel it covers the same pixels.
  std::memset(BackBuffer, 200, sizeof BackBuffer);
  overlayText();
  EXPECT_EQ(BackBuffer[(46 * kFrameWidth + 156) * 4], 255);
  displayState.modeDepth = 24;
  frameInfo.depth = static_cast<int32_t>(displayState.modeDepth);
  std::memset(BackBuffer, 0, sizeof BackBuffer);
  overlayText();
  EXPECT_EQ(BackBuffer[(46 * kFrameWidth + 156) * 3 + 2], 127);
  EXPECT_EQ(BackBuffer[(46 * kFrameWidth + 155) * 3], 0);

  // The wipe clears the canvas but leaves the mask as it was.
  std::memset(WipeCounters, 0, sizeof WipeCounters);
  for (int32_t& n : WipeCounters) n = 1;
  const uint8_t before = TextMask[156];
  std::memset(TextCanvas, 0, sizeof TextCanvas);
  wipeStep();
  EXPECT_EQ(TextMask[156], before);
}

TEST_F(TextWriterTest, ShadowFollowsTheAnchorAndSubtractsAnEighth) {
  std::memset(TextCanvas, 255, sizeof TextCanvas);
  for (int i = 0; i < kCanvasWidth * kCanvasHeight; ++i) TextCanvas[i * 4 + 3] = 0;
  const struct {
    int anchorX, anchorY;
    int sx, sy;
    int firstRow, lastRow, firstColumn, lastColumn;
  } cases[] = {
      {0, 0, -40, 11, 11, 158, 0, 279},             // first frame: anchor still (0, 0)
      {320, 240, 40, 71, 71, 218, 40, 319},         // second frame: mirror of the light at (0, 0)
      {160, 120, 0, 41, 41, 188, 0, 319},           // light at the centre
      {160, 120 - 4 * 60, 0, -19, 0, 128, 0, 319},  // above the top edge: clipped rows
  };
  for (int depth : {32, 24}) {
    displayState.modeDepth = static_cast<uint32_t>(depth);
    frameInfo.depth = static_cast<int32_t>(displayState.modeDepth);
    const int bytes = depth == 32 ? 4 : 3;
    for (const auto& c : cases) {
      shadowAnchorX = c.anchorX;
      shadowAnchorY = c.anchorY;
      EXPECT_EQ(textShadowX(), c.sx);
      EXPECT_EQ(textShadowY(), c.sy);
      std::memset(BackBuffer, 100, sizeof BackBuffer);
      if (bytes == 4) {
        for (int i = 0; i < kFrameWidth * kFrameHeight; ++i) BackBuffer[i * 4 + 3] = 0;
      }
      drawTextShadow();
      for (int y = 0; y < kFrameHeight; ++y) {
        for (int x = 0; x < kFrameWidth; ++x) {
          const uint8_t* p = BackBuffer + (y * kFrameWidth + x) * bytes;
          const bool inside =
              y >= c.firstRow && y <= c.lastRow && x >= c.firstColumn && x <= c.lastColumn;
          ASSERT_EQ(p[0], inside ? 100 - 31 : 100)
              << depth << " " << c.anchorX << " " << x << "," << y;
          ASSERT_EQ(p[2], p[0]);
          if (bytes == 4) {
            ASSERT_EQ(p[3], 0);
          }
        }
      }
    }
  }
  // Clamped at 0; wholly outside the frame it draws nothing.
  displayState.modeDepth = 32;
  frameInfo.depth = static_cast<int32_t>(displayState.modeDepth);
  shadowAnchorX = 160;
  shadowAnchorY = 120;
  std::memset(BackBuffer, 20, sizeof BackBuffer);
  drawTextShadow();
  EXPECT_EQ(BackBuffer[(41 * kFrameWidth) * 4], 0);
  shadowAnchorX = 160 + 4 * 320;
  std::memset(BackBuffer, 20, sizeof BackBuffer);
  drawTextShadow();
  for (uint8_t b : BackBuffer) ASSERT_EQ(b, 20);
}

TEST_F(TextWriterTest, LinesPastTheCanvasAreClippedNotWrittenOutside) {
  // Five lines and an over-wide line: the text breaks the stored limits; drawing stays inside.
  std::string wide(40, 'W');  // 480 pixels
  useText(wide +
          "\x01"
          "A\x01"
          "A\x01"
          "A\x01"
          "A\x01\x02");
  frames(44);  // 40 + 4 glyphs; the fifth line would start below the canvas
  EXPECT_EQ(textWriterState.lineTop, 152);
  EXPECT_TRUE(canvasSet(0, 0));
  EXPECT_TRUE(canvasSet(319, 0));
}

}  // namespace
