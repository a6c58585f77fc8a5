// The embedded text pages, credits and glow frames keep the limits the layers rely on; nothing
// checks them while the intro runs.
#include <gtest/gtest.h>

#include <cstring>

#include "display/info_font.h"
#include "embedded/embedded_assets.h"
#include "intro/intro_data.h"
#include "intro/text_writer.h"

namespace {

// Walks the page text byte by byte, tracking the pages closed so far, the lines on the current
// page and the pixel width of the open line. Each line must fit kCanvasWidth, and a page may hold
// at most four lines.
TEST(TextAssetsTest, PagesUseOnlyKnownBytesAndFitTheCanvas) {
  ASSERT_GT(kTextPagesSize, 0u);
  ASSERT_EQ(kTextPages[kTextPagesSize - 1], kTextEnd) << "the text ends with byte 0";
  int pages = 0;
  int linesOnPage = 0;
  int lineWidth = 0;
  bool lineOpen = false;
  // Stops before the last byte, which was already checked to be kTextEnd, so any earlier zero byte
  // fails.
  for (uint32_t i = 0; i + 1 < kTextPagesSize; ++i) {
    const uint8_t c = kTextPages[i];
    ASSERT_NE(c, kTextEnd) << "byte 0 before the end, at " << i;
    if (c == kLineEnd) {
      ++linesOnPage;
      ASSERT_LE(linesOnPage, 4) << "page " << pages << " has a fifth line";
      ASSERT_LE(lineWidth, kCanvasWidth) << "line at byte " << i << " is too wide";
      lineWidth = 0;
      lineOpen = false;
    } else if (c == kPageEnd) {
      // A page end must directly follow a line end; otherwise the last line of that page would
      // never be closed.
      ASSERT_FALSE(lineOpen) << "page end at " << i << " inside a line";
      ++pages;
      linesOnPage = 0;
    } else if (c == ' ') {
      lineWidth += kSpaceWidth;
      lineOpen = true;
    } else {
      const int32_t glyph = charsetIndex(c);
      // A negative index means the byte is not in Charset, so it has no width to add.
      ASSERT_GE(glyph, 0) << "byte " << int(c) << " at " << i << " has no glyph";
      lineWidth += GlyphWidths[glyph];
      lineOpen = true;
    }
  }
  // The byte before the terminator must close a page, so no partial page trails the text.
  EXPECT_EQ(kTextPages[kTextPagesSize - 2], kPageEnd) << "the last page is complete";
  EXPECT_GE(pages, 1);
}

TEST(TextAssetsTest, CreditsAre530CharactersOfTheInfoFontWithBlankEnds) {
  ASSERT_EQ(kScrollTextSize, 530u);
  EXPECT_EQ(kScrollText[530], 0) << "followed by the zero byte";
  for (uint32_t i = 0; i < kScrollTextSize; ++i) {
    const char c = static_cast<char>(kScrollText[i]);
    // The '\0' check is needed because strchr also matches the string's own terminator, so a zero
    // byte would otherwise pass.
    ASSERT_TRUE(c != '\0' && std::strchr(InfoCharset, c) != nullptr)
        << "character " << int(kScrollText[i]) << " at " << i << " is not in the info font";
  }
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(kScrollText[i], ' ') << i;
  for (uint32_t i = 530 - 8; i < 530; ++i) EXPECT_EQ(kScrollText[i], ' ') << i;
}

TEST(TextAssetsTest, GlowFramesHoldElevenFramesOf80By15Pixels) {
  // Every frame is packed at 3 bytes per pixel with no padding between frames.
  EXPECT_EQ(kGlowFramesSize, static_cast<uint32_t>(kGlowFrameCount * kGlowWidth * kGlowHeight * 3));
}

}  // namespace
