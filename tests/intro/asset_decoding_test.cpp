// Conversion of the stored pictures, the relief run lists, the palette sequence and the
// multiply table.
#include "intro/asset_decoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <tuple>
#include <utility>
#include <vector>

#include "display/display_state.h"
#include "embedded/embedded_assets.h"
#include "intro/composer.h"
#include "intro/frame.h"
#include "intro/intro_data.h"
#include "intro/layers.h"
#include "support/system_reset.h"

namespace {

// Each test starts from reset system state and reset intro pictures, so buffers decoded by one
// test do not carry into the next.
class AssetDecoding : public ::testing::Test {
 protected:
  void SetUp() override {
    resetSystem();
    resetIntroPictures();
  }
};

struct PixelCase {
  uint16_t word;
  std::array<uint8_t, 3> bgr;
  uint8_t mask;
};

// Each little-endian word holds blue in bits 0 to 4, green in bits 5 to 9 and red in bits 10 to
// 14, each times 8. For 0x2D4A that gives 10, 10 and 11, so 80, 80 and 88. The mask is 0 only
// where those fifteen bits are all zero, as in 0x8000 and 0x0000.
TEST_F(AssetDecoding, SixteenBitPixelsBecomeFramePixelsAndMask) {
  const PixelCase cases[] = {
      {0x7FFF, {248, 248, 248}, 1}, {0x8000, {0, 0, 0}, 0},    {0x001F, {248, 0, 0}, 1},
      {0x03E0, {0, 248, 0}, 1},     {0x7C00, {0, 0, 248}, 1},  {0x8421, {8, 8, 8}, 1},
      {0x0000, {0, 0, 0}, 0},       {0x2D4A, {80, 80, 88}, 1},
  };
  constexpr size_t n = std::size(cases);
  std::vector<uint8_t> words;
  for (const PixelCase& c : cases) {
    // The low byte goes first, the order in which the converter reads each word.
    words.push_back(static_cast<uint8_t>(c.word & 0xFF));
    words.push_back(static_cast<uint8_t>(c.word >> 8));
  }
  for (int bytesPerPixel : {4, 3}) {
    SCOPED_TRACE(bytesPerPixel);
    // The buffer has four spare bytes filled with 0xAA, so a write past pixel n shows up.
    std::vector<uint8_t> pixels(n * 4 + 4, 0xAA);
    std::vector<uint8_t> mask(n, 0xAA);
    convertPixels16(words.data(), n, bytesPerPixel, pixels.data(), mask.data());
    for (size_t i = 0; i < n; ++i) {
      SCOPED_TRACE(cases[i].word);
      const uint8_t* p = pixels.data() + i * bytesPerPixel;
      EXPECT_EQ(p[0], cases[i].bgr[0]);
      EXPECT_EQ(p[1], cases[i].bgr[1]);
      EXPECT_EQ(p[2], cases[i].bgr[2]);
      if (bytesPerPixel == 4) {
        EXPECT_EQ(p[3], 0);
      }
      EXPECT_EQ(mask[i], cases[i].mask);
    }
    // Packed with no gap, nothing written after the last pixel.
    EXPECT_EQ(pixels[n * bytesPerPixel], 0xAA);
  }
}

TEST_F(AssetDecoding, PicturesFollowTheDisplayDepth) {
  // 32 bits: four bytes per pixel, the fourth 0; 24 and 16 bits: the same colours packed into
  // three bytes, nothing written past them.
  std::vector<uint8_t> sweep32, flares32;
  // The 32-bit pass runs first and records its output. The 24- and 16-bit passes are compared
  // against it, so the order of this list matters.
  for (uint32_t depth : {32u, 24u, 16u}) {
    SCOPED_TRACE(depth);
    resetSystem();
    displayState.modeDepth = depth;
    // Both depth fields are set alike before decoding.
    frameInfo.depth = static_cast<int32_t>(displayState.modeDepth);
    std::memset(SweepPixels, 0xAA, sizeof SweepPixels);
    std::memset(FlarePixels, 0xAA, sizeof FlarePixels);
    decodeSweepAndFont();
    decodeFlares();
    const size_t sweepCount = kSweepWidth * kSweepHeight;
    const size_t flareCount = kFlareSize * kFlareSize;
    if (depth == 32) {
      for (size_t i = 0; i < sweepCount; ++i) ASSERT_EQ(SweepPixels[4 * i + 3], 0) << i;
      for (int f = 0; f < 3; ++f) {
        for (size_t i = 0; i < flareCount; ++i) ASSERT_EQ(FlarePixels[f][4 * i + 3], 0) << i;
      }
      sweep32.assign(SweepPixels, SweepPixels + sizeof SweepPixels);
      flares32.assign(&FlarePixels[0][0], &FlarePixels[0][0] + sizeof FlarePixels);
      continue;
    }
    // Below 32 bits, pixel i starts at byte 3i and must equal bytes 4i to 4i + 2 of the 32-bit
    // result.
    for (size_t i = 0; i < sweepCount; ++i) {
      ASSERT_EQ(0, std::memcmp(&SweepPixels[3 * i], &sweep32[4 * i], 3)) << i;
    }
    // Byte 3 * sweepCount is the first byte past the packed pixels and must keep its 0xAA fill.
    EXPECT_EQ(SweepPixels[3 * sweepCount], 0xAA);
    for (int f = 0; f < 3; ++f) {
      for (size_t i = 0; i < flareCount; ++i) {
        // flares32 holds the three 32-bit flare pictures back to back, so picture f starts at f *
        // sizeof FlarePixels[0].
        ASSERT_EQ(
            0, std::memcmp(&FlarePixels[f][3 * i], &flares32[f * sizeof FlarePixels[0] + 4 * i], 3))
            << i;
      }
      EXPECT_EQ(FlarePixels[f][3 * flareCount], 0xAA);
    }
  }
}

// Each flare file's pixels start after an 18-byte header. Pixel i is the word at bytes 18 + 2i and
// 19 + 2i, decoded with the same five-bit channels times 8. The indices chosen are the first
// pixel, two inner ones and the last of 4096.
TEST_F(AssetDecoding, FlaresAreReadFromTheirOwnFilesAfterTheHeader) {
  displayState.modeDepth = 32;
  frameInfo.depth = static_cast<int32_t>(displayState.modeDepth);
  decodeFlares();
  const uint8_t* files[] = {kFlarePicture1Tga, kFlarePicture2Tga, kFlarePicture3Tga};
  for (int f = 0; f < 3; ++f) {
    for (int i : {0, 31 * 64 + 31, 32 * 64 + 40, 4095}) {
      const uint32_t w = files[f][18 + 2 * i] | (files[f][19 + 2 * i] << 8);
      EXPECT_EQ(FlarePixels[f][4 * i + 0], (w & 31) * 8) << f << " " << i;
      EXPECT_EQ(FlarePixels[f][4 * i + 1], ((w >> 5) & 31) * 8) << f << " " << i;
      EXPECT_EQ(FlarePixels[f][4 * i + 2], ((w >> 10) & 31) * 8) << f << " " << i;
    }
  }
}

// Only three pixels follow the header while the call asks for 2 x 2, so the fourth pixel's bytes
// keep 0xAA. A null mask is passed here.
TEST_F(AssetDecoding, ShortTgaDataLeavesTheRestUntouched) {
  std::vector<uint8_t> file(18 + 3 * 2, 0);
  file[18] = 0x1F;                   // pixel 0: blue
  file[21] = 0x7C;                   // pixel 1: red
  file[22] = 0xE0, file[23] = 0x03;  // pixel 2: green
  std::vector<uint8_t> pixels(4 * 4, 0xAA);
  convertTgaFile(file.data(), static_cast<uint32_t>(file.size()), 2, 2, 4, pixels.data(), nullptr);
  const std::vector<uint8_t> expected = {248, 0,   0, 0, 0,    0,    248,  0,
                                         0,   248, 0, 0, 0xAA, 0xAA, 0xAA, 0xAA};
  EXPECT_EQ(pixels, expected);
}

// Each index picks three palette bytes, which are multiplied by 4 and written in the same order
// into a four-byte pixel ending in 0. Index 2 with (10, 20, 63) gives 40, 80, 252, 0, and index 15
// with (1, 2, 3) gives 4, 8, 12, 0.
TEST_F(AssetDecoding, FontPixelsAreFourTimesThePaletteAtEveryDepth) {
  std::array<uint8_t, 48> palette{};
  palette[3 * 2 + 0] = 10, palette[3 * 2 + 1] = 20, palette[3 * 2 + 2] = 63;
  palette[3 * 15 + 0] = 1, palette[3 * 15 + 1] = 2, palette[3 * 15 + 2] = 3;
  const uint8_t indices[] = {2, 0, 15};
  std::array<uint8_t, 12> pixels;
  pixels.fill(0xAA);
  convertFontPicture(indices, 3, palette.data(), pixels.data());
  const std::array<uint8_t, 12> expected = {40, 80, 252, 0, 0, 0, 0, 0, 4, 8, 12, 0};
  EXPECT_EQ(pixels, expected);

  // The embedded font is converted the same way whatever the depth.
  for (uint32_t depth : {32u, 24u}) {
    displayState.modeDepth = depth;
    frameInfo.depth = static_cast<int32_t>(displayState.modeDepth);
    decodeSweepAndFont();
    // At both depths the font keeps four-byte pixels ending in 0, unlike the sweep and flare
    // pictures.
    for (int i : {0, 5 * 528 + 3, 20 * 528 + 100, 528 * 34 - 1}) {
      const uint8_t* entry = kFontPalette + 3 * kFontPicture[i];
      EXPECT_EQ(FontPixels[4 * i + 0], entry[0] * 4) << i;
      EXPECT_EQ(FontPixels[4 * i + 1], entry[1] * 4) << i;
      EXPECT_EQ(FontPixels[4 * i + 2], entry[2] * 4) << i;
      EXPECT_EQ(FontPixels[4 * i + 3], 0) << i;
    }
  }
}

// The palette is stored red, green, blue. Each output is three bytes: blue doubled, then green,
// then red. Entry 1 (61, 57, 45) gives 90, 57, 61, and index 0 with blue 7 gives 14, 0, 0.
TEST_F(AssetDecoding, SpritePixelsKeepSixBitRedAndGreenAndDoubleBlue) {
  std::array<uint8_t, 48> palette{};  // red, green, blue
  palette[3 * 1 + 0] = 61, palette[3 * 1 + 1] = 57, palette[3 * 1 + 2] = 45;
  palette[3 * 0 + 2] = 7;  // index 0 (transparent) is converted too
  const uint8_t indices[] = {1, 0};
  std::array<uint8_t, 6> pixels{};
  convertSpriteFrames(indices, 2, palette.data(), pixels.data());
  const std::array<uint8_t, 6> expected = {90, 57, 61, 14, 0, 0};
  EXPECT_EQ(pixels, expected);
}

// A run stream built column by column: runs[frame][column] lists (first row, count) pairs.
std::vector<uint8_t> runStream(
    const std::vector<std::tuple<int, int, std::vector<std::pair<int, int>>>>& columns) {
  // For every column of every relief frame, the stream holds that column's (first row, count) byte
  // pairs and then an end byte of 255. A column with no runs is the end byte alone.
  std::vector<uint8_t> stream;
  for (int frame = 0; frame < kReliefFrameCount; ++frame) {
    for (int column = 0; column < 320; ++column) {
      for (const auto& [f, c, runs] : columns) {
        if (f != frame || c != column) continue;
        for (auto [first, count] : runs) {
          stream.push_back(static_cast<uint8_t>(first));
          stream.push_back(static_cast<uint8_t>(count));
        }
      }
      stream.push_back(255);
    }
  }
  return stream;
}

bool bitAt(const uint8_t* bitmaps, int frame, int column, int row) {
  // Bitmaps lie kReliefBitmapBytes apart with 40 bytes per row. Column c is bit 7 - c % 8 of byte
  // c / 8, so column 0 is the top bit.
  return (bitmaps[frame * kReliefBitmapBytes + row * 40 + column / 8] >> (7 - column % 8)) & 1;
}

std::vector<int> rowsSetIn(const uint8_t* bitmaps, int frame, int column) {
  std::vector<int> rows;
  for (int row = 0; row < 240; ++row) {
    if (bitAt(bitmaps, frame, column, row)) rows.push_back(row);
  }
  return rows;
}

int bitsSet(const uint8_t* bitmaps) {
  int n = 0;
  for (int i = 0; i < kReliefFrameCount * kReliefBitmapBytes; ++i) {
    // Summing the set bits over all bitmaps gives the total number of rows set across every
    // column.
    n += __builtin_popcount(bitmaps[i]);
  }
  return n;
}

TEST_F(AssetDecoding, RunListsSetTheirColumnsRows) {
  const auto stream = runStream({
      {0, 0, {{0, 240}}},            // a whole column
      {0, 2, {{10, 3}, {100, 1}}},   // two runs
      {0, 9, {{239, 1}}},            // the last row only
      {5, 319, {{0, 1}, {238, 2}}},  // the last column of a later bitmap
      {15, 200, {{50, 10}}},         // the last bitmap
  });
  // The 0xFF fill shows that the unpacker clears every bitmap before setting any runs.
  std::vector<uint8_t> bitmaps(kReliefFrameCount * kReliefBitmapBytes, 0xFF);  // cleared first
  unpackReliefRuns(stream.data(), stream.size(), bitmaps.data());

  std::vector<int> all(240);
  for (int r = 0; r < 240; ++r) all[r] = r;
  EXPECT_EQ(rowsSetIn(bitmaps.data(), 0, 0), all);
  EXPECT_TRUE(rowsSetIn(bitmaps.data(), 0, 1).empty());  // the end byte alone: empty
  EXPECT_EQ(rowsSetIn(bitmaps.data(), 0, 2), (std::vector<int>{10, 11, 12, 100}));
  EXPECT_EQ(rowsSetIn(bitmaps.data(), 0, 9), (std::vector<int>{239}));
  EXPECT_EQ(rowsSetIn(bitmaps.data(), 5, 319), (std::vector<int>{0, 238, 239}));
  EXPECT_EQ(rowsSetIn(bitmaps.data(), 15, 200).size(), 10u);
  EXPECT_TRUE(bitAt(bitmaps.data(), 15, 200, 50));
  EXPECT_TRUE(bitAt(bitmaps.data(), 15, 200, 59));
  // Column 0 gives 240 bits, column 2 gives 4, column 9 gives 1, column 319 of bitmap 5 gives 3
  // and bitmap 15 gives 10.
  EXPECT_EQ(bitsSet(bitmaps.data()), 240 + 4 + 1 + 3 + 10);
  // Most significant bit first: column 0 is bit 7 of the row's first byte.
  EXPECT_EQ(bitmaps[0], 0x80);
  // Column 9 is byte 1 of its row, bit 7 - 1 = 6, hence 0x40 at 239 * 40 + 1.
  EXPECT_EQ(bitmaps[239 * 40 + 1], 0x40);  // column 9, row 239
  // Column 319 of row 0 in bitmap 5 is byte 39, its lowest bit.
  EXPECT_EQ(bitmaps[5 * kReliefBitmapBytes + 39], 0x01);
}

TEST_F(AssetDecoding, BrokenRunListsStayWithinTheBitmaps) {
  // A run past row 239 is cut at the bitmap's last row, a stream that ends early leaves the
  // remaining columns empty, and a stream cut inside a run stops there.
  auto stream = runStream({{15, 319, {{230, 200}}}});
  // Sixteen spare bytes after the last bitmap catch any write past the end.
  std::vector<uint8_t> bitmaps(kReliefFrameCount * kReliefBitmapBytes + 16, 0);
  unpackReliefRuns(stream.data(), stream.size(), bitmaps.data());
  // The run starts at row 230 with count 200 and is cut to rows 230 to 239, ten rows.
  EXPECT_EQ(rowsSetIn(bitmaps.data(), 15, 319).size(), 10u);
  EXPECT_EQ(bitsSet(bitmaps.data()), 10);
  for (int i = kReliefFrameCount * kReliefBitmapBytes; i < static_cast<int>(bitmaps.size()); ++i) {
    EXPECT_EQ(bitmaps[i], 0);
  }

  stream = runStream({{0, 3, {{20, 2}}}, {0, 7, {{40, 1}}}});
  // Columns 0 to 2 take one end byte each, and bytes 3 and 4 are column 3's pair 20, 2. A length
  // of 5 stops before column 3's end byte, so column 7's run is never reached.
  unpackReliefRuns(stream.data(), 5, bitmaps.data());  // ends after column 3's run
  EXPECT_EQ(rowsSetIn(bitmaps.data(), 0, 3), (std::vector<int>{20, 21}));
  EXPECT_EQ(bitsSet(bitmaps.data()), 2);
  // With 4 bytes, the row 20 has no count after it, so no run is set.
  unpackReliefRuns(stream.data(), 4, bitmaps.data());  // ends inside column 3's run
  // The two rows from the previous call are gone as well, which shows each call clears all bitmaps
  // first.
  EXPECT_EQ(bitsSet(bitmaps.data()), 0);
}

TEST_F(AssetDecoding, EmbeddedReliefRunsFillTheBitmaps) {
  std::memset(ReliefBitmaps, 0xFF, sizeof ReliefBitmaps);
  decodeSpriteAndRelief();
  // Decoding the stream by hand gives the same rows in every column of every bitmap.
  size_t at = 0;
  for (int frame = 0; frame < kReliefFrameCount; ++frame) {
    for (int column = 0; column < 320; ++column) {
      std::vector<int> rows;
      // This hand decoder ends a column at an end byte, or when fewer than two bytes remain, and
      // then steps past the end byte. Over all columns it must use exactly kReliefRunsSize bytes.
      while (at + 1 < kReliefRunsSize && kReliefRuns[at] != 255) {
        for (int r = 0; r < kReliefRuns[at + 1]; ++r) rows.push_back(kReliefRuns[at] + r);
        at += 2;
      }
      ++at;
      ASSERT_EQ(rowsSetIn(ReliefBitmaps, frame, column), rows) << frame << " " << column;
    }
  }
  EXPECT_EQ(at, kReliefRunsSize);
}

// Entry [a][v] is (a * v) >> 8. So [255][255] is 65025 >> 8 = 254, [202][255] is 51510 >> 8 = 201,
// [64][100] is 25 and [255][1] is 0. No entry exceeds 254.
TEST_F(AssetDecoding, MultiplyTableScalesByAOver256) {
  buildMultiplyTable();
  EXPECT_EQ(MultiplyTable[255][255], 254);
  for (int v = 0; v < 256; ++v) {
    EXPECT_EQ(MultiplyTable[128][v], v >> 1) << v;
    EXPECT_EQ(MultiplyTable[v][0], 0) << v;
    EXPECT_EQ(MultiplyTable[0][v], 0) << v;
  }
  EXPECT_EQ(MultiplyTable[255][1], 0);
  EXPECT_EQ(MultiplyTable[202][255], 201);
  EXPECT_EQ(MultiplyTable[3][200], 2);  // row a is the first factor: 600 >> 8
  EXPECT_EQ(MultiplyTable[64][100], 25);
  int largest = 0;
  for (auto& row : MultiplyTable) {
    for (uint8_t v : row) largest = std::max<int>(largest, v);
  }
  EXPECT_EQ(largest, 254);
}

struct PaletteCase {
  int palette;
  int entry;
  // The expected entry's blue, green, red and zero byte.
  std::array<uint8_t, 4> bgr0;
};

// The base is the stored colour times 4, in blue, green, red order. The target is (base green,
// entry number, base red). Palette s moves each channel s steps toward the target and stops there.
// For entry 5, palette 3 has blue 40 - 3 = 37 and green 0 + 3 = 3, and blue reaches 0 at palette
// 40.
TEST_F(AssetDecoding, PaletteSequenceMovesOneStepPerPaletteTowardTheTarget) {
  std::array<uint8_t, 768> stored{};  // red, green, blue
  stored[3 * 5 + 0] = 63, stored[3 * 5 + 1] = 0, stored[3 * 5 + 2] = 10;
  stored[3 * 200 + 0] = 0, stored[3 * 200 + 1] = 63, stored[3 * 200 + 2] = 0;
  stored[3 * 255 + 0] = 1, stored[3 * 255 + 1] = 2, stored[3 * 255 + 2] = 3;
  std::memset(PaletteSequence, 0xAA, sizeof PaletteSequence);
  buildPaletteSequenceFrom(stored.data());

  const PaletteCase cases[] = {
      // Entry 5: base (blue 40, green 0, red 252), target (blue 0, green 5, red 252).
      {0, 5, {40, 0, 252, 0}},
      {1, 5, {39, 1, 252, 0}},
      {3, 5, {37, 3, 252, 0}},
      {5, 5, {35, 5, 252, 0}},
      {40, 5, {0, 5, 252, 0}},
      {254, 5, {0, 5, 252, 0}},
      // Entry 200: base (0, 252, 0), target (252, 200, 0).
      {1, 200, {1, 251, 0, 0}},
      {52, 200, {52, 200, 0, 0}},
      {100, 200, {100, 200, 0, 0}},
      {252, 200, {252, 200, 0, 0}},
      {254, 200, {252, 200, 0, 0}},
      // Entry 255: base (12, 8, 4), target (8, 255, 4).
      {0, 255, {12, 8, 4, 0}},
      {2, 255, {10, 10, 4, 0}},
      {254, 255, {8, 255, 4, 0}},
      // A black entry with a black stored colour: its target is black but for its number.
      {0, 0, {0, 0, 0, 0}},
      {254, 0, {0, 0, 0, 0}},
      {254, 1, {0, 1, 0, 0}},
  };
  for (const PaletteCase& c : cases) {
    const uint8_t* entry = PaletteSequence + c.palette * kPaletteBytes + 4 * c.entry;
    EXPECT_EQ((std::array<uint8_t, 4>{entry[0], entry[1], entry[2], entry[3]}), c.bgr0)
        << "palette " << c.palette << " entry " << c.entry;
  }
  // BasePalette is palette 0 and TargetPalette is palette 255, the last of the sequence.
  EXPECT_EQ(BasePalette, PaletteSequence);
  EXPECT_EQ(TargetPalette, PaletteSequence + 255 * 1024);
  const uint8_t target5[] = {0, 5, 252, 0};
  EXPECT_EQ(0, std::memcmp(TargetPalette + 4 * 5, target5, 4));
  const uint8_t target200[] = {252, 200, 0, 0};
  EXPECT_EQ(0, std::memcmp(TargetPalette + 4 * 200, target200, 4));
}

TEST_F(AssetDecoding, EmbeddedPaletteSequenceStepsByAtMostOne) {
  buildPaletteSequence();
  for (int s = 1; s < kPaletteCount; ++s) {
    const uint8_t* previous = PaletteSequence + (s - 1) * kPaletteBytes;
    const uint8_t* current = PaletteSequence + s * kPaletteBytes;
    for (int i = 0; i < 1024; ++i) {
      if (i % 4 == 3) {
        ASSERT_EQ(current[i], 0);
        continue;
      }
      const int base = BasePalette[i];
      const int goal = TargetPalette[i];
      // The expected channel is the goal once s covers the distance; otherwise it is the base
      // moved s steps toward the goal. The check before it requires neighbouring palettes to
      // differ by at most 1.
      const int moved = std::abs(goal - base) <= s ? goal : base + (goal > base ? s : -s);
      ASSERT_LE(std::abs(current[i] - previous[i]), 1) << s << " " << i;
      ASSERT_EQ(current[i], moved) << s << " " << i;
    }
  }
  // Entry 0 is stored black, so it is black in every palette.
  if (kReliefPalette[0] == 0 && kReliefPalette[1] == 0 && kReliefPalette[2] == 0) {
    // A black stored entry 0 has target (0, 0, 0), since its green target is the entry number 0,
    // so it never moves.
    for (int s = 0; s < kPaletteCount; ++s) {
      for (int k = 0; k < 4; ++k) ASSERT_EQ(PaletteSequence[s * kPaletteBytes + k], 0) << s;
    }
  }
}

}  // namespace
