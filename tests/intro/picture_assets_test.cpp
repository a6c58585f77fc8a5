// The limits that the embedded pictures must keep, checked once over the assets themselves:
// the converters rely on them and nothing checks them while frames run.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "embedded/embedded_assets.h"
#include "intro/intro_data.h"

namespace {

// Reads a little-endian 16-bit value. It is widened to uint32_t so that le32 can shift it by 16.
// For example, the bytes {0x40, 0x01} give 320.
uint32_t le16(const uint8_t* p) {
  return p[0] | (p[1] << 8);
}
uint32_t le32(const uint8_t* p) {
  return le16(p) | (le16(p + 2) << 16);
}

// Checks an uncompressed 16-bit TGA file: an 18-byte header, two bytes per pixel, then a 26-byte
// footer. For example, a 4 by 2 picture must be exactly 18 + 16 + 26 = 60 bytes.
void expectTga(const char* name, const uint8_t* file, uint32_t size, uint32_t width,
               uint32_t height) {
  SCOPED_TRACE(name);
  // This is an assert rather than an expect, so a wrong size stops the check before the footer
  // pointer below can read outside the file.
  ASSERT_EQ(size, 18 + width * height * 2 + 26);
  EXPECT_EQ(file[0], 0);                                   // identification length
  EXPECT_EQ(file[1], 0);                                   // no colour map
  EXPECT_EQ(file[2], 2);                                   // uncompressed true colour
  for (int i = 3; i < 8; ++i) EXPECT_EQ(file[i], 0) << i;  // the colour-map fields
  // The x and y origins of the picture are both zero.
  EXPECT_EQ(le16(file + 8), 0u);
  EXPECT_EQ(le16(file + 10), 0u);
  EXPECT_EQ(le16(file + 12), width);
  EXPECT_EQ(le16(file + 14), height);
  // Sixteen bits per pixel, and a descriptor of 1: one attribute bit per pixel with both origin
  // flags clear.
  EXPECT_EQ(file[16], 16);
  EXPECT_EQ(file[17], 1);
  // The footer holds a zero extension offset and a zero developer-directory offset, then the
  // signature. The 18 compared bytes include its terminating NUL.
  const uint8_t* footer = file + size - 26;
  EXPECT_EQ(le32(footer), 0u);
  EXPECT_EQ(le32(footer + 4), 0u);
  EXPECT_EQ(0, std::memcmp(footer + 8, "TRUEVISION-XFILE.", 18));
}

TEST(PictureAssets, TgaFilesHaveTheirSizesAndHeaders) {
  expectTga("sweep", kSweepPictureTga, kSweepPictureTgaSize, kSweepWidth, kSweepHeight);
  expectTga("flare 1", kFlarePicture1Tga, kFlarePicture1TgaSize, kFlareSize, kFlareSize);
  expectTga("flare 2", kFlarePicture2Tga, kFlarePicture2TgaSize, kFlareSize, kFlareSize);
  expectTga("flare 3", kFlarePicture3Tga, kFlarePicture3TgaSize, kFlareSize, kFlareSize);
}

// Palettes hold three bytes per entry, each at most 63. 768 is 256 entries and 48 is 16 entries.
// Font and sprite pixels must therefore index below 16.
TEST(PictureAssets, PalettesAreSixBitAndPicturesIndexThem) {
  ASSERT_EQ(kReliefPaletteSize, 768u);
  ASSERT_EQ(kFontPaletteSize, 48u);
  ASSERT_EQ(kSpritePaletteSize, 48u);
  for (uint32_t i = 0; i < kReliefPaletteSize; ++i) ASSERT_LE(kReliefPalette[i], 63) << i;
  for (uint32_t i = 0; i < kFontPaletteSize; ++i) ASSERT_LE(kFontPalette[i], 63) << i;
  for (uint32_t i = 0; i < kSpritePaletteSize; ++i) ASSERT_LE(kSpritePalette[i], 63) << i;

  ASSERT_EQ(kFontPictureSize, static_cast<uint32_t>(kFontWidth * kFontHeight));
  ASSERT_EQ(kSpriteFramesSize,
            static_cast<uint32_t>(kSpriteFrameCount * kSpriteWidth * kSpriteHeight));
  for (uint32_t i = 0; i < kFontPictureSize; ++i) ASSERT_LT(kFontPicture[i], 16) << i;
  for (uint32_t i = 0; i < kSpriteFramesSize; ++i) ASSERT_LT(kSpriteFrames[i], 16) << i;
}

// Empty when the stream describes exactly 16 bitmaps of 320 columns with runs of at least one
// row, within row 239, in increasing order without overlap; else what is wrong.
std::string reliefRunFault(const uint8_t* runs, uint32_t size) {
  // at walks one stream across all 16 × 320 columns. Each column is a list of (first row, row
  // count) pairs ended by 255.
  uint32_t at = 0;
  for (int frame = 0; frame < 16; ++frame) {
    for (int column = 0; column < 320; ++column) {
      // nextFree is the first row not yet covered in this column. It restarts at 0 for each
      // column, so runs are only ordered within a column.
      int nextFree = 0;
      const std::string where =
          " in bitmap " + std::to_string(frame) + " column " + std::to_string(column);
      while (true) {
        if (at >= size) return "the stream ends early" + where;
        if (runs[at] == 255) break;
        if (at + 1 >= size) return "a run is cut off" + where;
        const int first = runs[at];
        const int count = runs[at + 1];
        if (count < 1) return "a run of no rows" + where;
        // For example, first 230 and count 11 give 241, which is past 240.
        if (first + count > 240) return "a run past row 239" + where;
        if (first < nextFree) return "runs out of order or overlapping" + where;
        nextFree = first + count;
        at += 2;
      }
      // Steps over the column's 255 terminator.
      ++at;
    }
  }
  if (at != size) return "bytes after the sixteenth bitmap";
  return "";
}

TEST(PictureAssets, ReliefRunsDescribeSixteenBitmaps) {
  EXPECT_EQ(reliefRunFault(kReliefRuns, kReliefRunsSize), "");

  // The check itself notices each kind of fault.
  const uint8_t zeroLength[] = {10, 0, 255};
  // These are 3-byte streams, so each fault must be found in bitmap 0, column 0, before the
  // early-end check is reached. In the overlap case, 10 + 5 leaves nextFree at 15, and 12 is below
  // it.
  EXPECT_NE(reliefRunFault(zeroLength, 3).find("no rows"), std::string::npos);
  const uint8_t pastEnd[] = {230, 11, 255};
  EXPECT_NE(reliefRunFault(pastEnd, 3).find("past row 239"), std::string::npos);
  const uint8_t overlapping[] = {10, 5, 12, 1, 255};
  EXPECT_NE(reliefRunFault(overlapping, 5).find("overlapping"), std::string::npos);
  // Dropping the final terminator makes the last column run out of bytes.
  EXPECT_NE(reliefRunFault(kReliefRuns, kReliefRunsSize - 1).find("ends early"), std::string::npos);
}

}  // namespace
