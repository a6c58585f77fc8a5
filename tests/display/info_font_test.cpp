// The info font: packed layout, expansion into frame colours, glyph numbers and the blitters.
#include "display/info_font.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "intro/frame.h"
#include "support/intro_layer_fixtures.h"

namespace {

class InfoFontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetSystem();
    frameInfo.inkColour = 1;
    frameInfo.paperColour = 255;
    expandInfoFont();
  }
  void TearDown() override { resetSystem(); }
};

TEST_F(InfoFontTest, PackedFontHoldsRowRofGlyphGAtRTimes42PlusG) {
  EXPECT_EQ(std::strlen(InfoCharset), 42u);
  const struct {
    int glyph, row, bits;
  } rows[] = {{5, 1, 0xC6},  {5, 8, 0x0E},  {41, 5, 0xFE},
              {37, 4, 0xCE}, {33, 8, 0x64}, {1, 3, 0x6E}};
  for (const auto& r : rows) EXPECT_EQ(InfoFont[r.row * 42 + r.glyph], r.bits) << r.glyph;
  for (int g = 0; g < 42; ++g) {
    EXPECT_EQ(InfoFont[g], 0) << "top row of glyph " << g;
    EXPECT_EQ(InfoFont[9 * 42 + g], 0) << "bottom row of glyph " << g;
  }
}

TEST_F(InfoFontTest, ExpansionUsesInkAndPaperOneBytePerPixel) {
  // The blank glyph: 80 bytes of paper.
  for (int r = 0; r < 10; ++r) {
    for (int x = 0; x < 8; ++x) EXPECT_EQ(ExpandedFont[r * 336 + x], 255);
  }
  // "-" (glyph 41), row 5 = 0xFE: seven inked pixels and one of paper.
  const uint8_t* minus = ExpandedFont + 5 * 336 + 41 * 8;
  EXPECT_EQ(std::vector<uint8_t>(minus, minus + 8),
            (std::vector<uint8_t>{1, 1, 1, 1, 1, 1, 1, 255}));
  // Other colours: only their low byte is used.
  frameInfo.inkColour = 0x1234;
  frameInfo.paperColour = 0x5600;
  expandInfoFont();
  EXPECT_EQ(ExpandedFont[5 * 336 + 41 * 8], 0x34);
  EXPECT_EQ(ExpandedFont[5 * 336 + 41 * 8 + 7], 0x00);
}

TEST_F(InfoFontTest, GlyphNumberIsThePositionInTheSetAndBlankOutsideIt) {
  const struct {
    char c;
    int glyph;
  } cases[] = {{' ', 0},  {'0', 1},  {'9', 10}, {'A', 11}, {'Z', 36}, {'@', 37}, {'.', 38},
               {':', 39}, {'/', 40}, {'-', 41}, {'a', 0},  {',', 0},  {'\0', 0}, {'\xFF', 0}};
  for (const auto& c : cases) EXPECT_EQ(glyphNumber(c.c), c.glyph) << c.c;
}

TEST_F(InfoFontTest, BlittersCopyByPixelSizeAndAdvanceTheirOffset) {
  const uint8_t* source = ExpandedFont + 41 * 8;  // "-": ink only in row 5
  for (int bytes : {1, 3, 4}) {
    std::vector<uint8_t> frame(40 * 10 * bytes, 7);
    const int stride = 40 * bytes;
    GlyphBlit blit{source, frame.data(), 0, 10, 8, stride};
    statusBlitters[bytes](blit);
    EXPECT_EQ(blit.offset, 8 * bytes);
    // Row 5, pixel 0 is ink in every colour byte; pixel 7 is paper; a fourth byte is kept.
    const uint8_t* p = frame.data() + 5 * stride;
    for (int b = 0; b < (bytes == 4 ? 3 : bytes); ++b) EXPECT_EQ(p[b], 1) << bytes;
    EXPECT_EQ(p[7 * bytes], 255);
    if (bytes == 4) {
      EXPECT_EQ(p[3], 7);
    }
    EXPECT_EQ(p[8 * bytes], 7) << "nothing right of the glyph";

    blit.columns = 3;  // a leading partial glyph: only 3 columns, offset set to them
    blit.offset = 99;
    scrollFirstBlitters[bytes](blit);
    EXPECT_EQ(blit.offset, 3 * bytes);
    scrollFullBlitters[bytes](blit);
    EXPECT_EQ(blit.offset, 11 * bytes);
    blit.columns = 2;
    std::fill(frame.begin(), frame.end(), 7);
    scrollLastBlitters[bytes](blit);
    EXPECT_EQ(blit.offset, 11 * bytes) << "the trailing glyph ends the line";
    EXPECT_EQ(frame[5 * stride + 11 * bytes], 1);
    EXPECT_EQ(frame[5 * stride + 13 * bytes], 7) << "only two columns";
  }
  // Slot 0 is empty; slot 2 copies nothing and leaves the offset.
  EXPECT_EQ(statusBlitters[0], nullptr);
  std::vector<uint8_t> frame(40 * 10 * 2, 7);
  GlyphBlit blit{source, frame.data(), 4, 10, 8, 80};
  for (const GlyphBlitter* table :
       {statusBlitters, scrollFirstBlitters, scrollFullBlitters, scrollLastBlitters}) {
    table[2](blit);
    EXPECT_EQ(blit.offset, 4);
  }
  for (uint8_t b : frame) ASSERT_EQ(b, 7);
}

}  // namespace
