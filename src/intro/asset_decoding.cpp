// Start-up conversion of the stored pictures into the frame's pixel layout, the relief bitmaps,
// the relief's palette sequence and the multiply table.
#include "intro/asset_decoding.h"

#include <cstring>

#include "embedded/embedded_assets.h"
#include "intro/frame.h"
#include "intro/intro_data.h"
#include "intro/layers.h"

// Sized for 4 bytes per pixel so either frame depth fits. The mask holds one byte per pixel.
uint8_t SweepPixels[kSweepWidth * kSweepHeight * 4];
uint8_t SweepMask[kSweepWidth * kSweepHeight];
uint8_t FlarePixels[3][kFlareSize * kFlareSize * 4];
uint8_t FontPixels[kFontWidth * kFontHeight * 4];
// Sprite frames are always stored at 3 bytes per pixel, whatever the frame depth.
uint8_t SpritePixels[kSpriteFrameCount * kSpriteWidth * kSpriteHeight * 3];
uint8_t ReliefBitmaps[kReliefFrameCount * kReliefBitmapBytes];
uint8_t PaletteSequence[(kPaletteCount + 1) * 256 * 4];
// Entry [a][b] is a x b / 256 rounded down, so row 255 never maps a byte to itself: 255 x 200 >> 8
// = 199.
uint8_t MultiplyTable[256][256];

namespace {

constexpr int kReliefColumns = 320;
constexpr int kReliefRows = 240;
// 320 / 8 = 40 bytes per bitmap row, so 240 rows give the 9600 bytes of one bitmap.
constexpr int kReliefRowBytes = kReliefColumns / 8;
constexpr uint8_t kEndOfColumn = 255;
// Palette indices of the font and sprite pictures select one of 16 entries; the index is
// masked so that a stray byte can never read past the 48-byte palette.
constexpr uint8_t kSmallPaletteMask = 15;

}  // namespace

void convertPixels16(const uint8_t* words, size_t count, int32_t bytesPerPixel, uint8_t* pixels,
                     uint8_t* mask) {
  for (size_t i = 0; i < count; ++i) {
    // The low byte comes first. Example: w = 0x001F gives blue 248 with green and red 0, and w =
    // 0x7FFF gives 248 in all three.
    const uint32_t w = static_cast<uint32_t>(words[2 * i]) | (uint32_t{words[2 * i + 1]} << 8);
    const uint8_t blue = static_cast<uint8_t>((w & 31) << 3);
    const uint8_t green = static_cast<uint8_t>(((w >> 5) & 31) << 3);
    const uint8_t red = static_cast<uint8_t>(((w >> 10) & 31) << 3);
    uint8_t* out = pixels + i * static_cast<size_t>(bytesPerPixel);
    out[0] = blue;
    out[1] = green;
    out[2] = red;
    if (bytesPerPixel == 4) out[3] = 0;
    if (mask != nullptr) mask[i] = (blue | green | red) != 0 ? 1 : 0;
  }
}

void convertTgaFile(const uint8_t* file, uint32_t fileSize, int32_t width, int32_t height,
                    int32_t bytesPerPixel, uint8_t* pixels, uint8_t* mask) {
  // The embedded trailing zero byte is outside fileSize, so it is never read as pixel data.
  if (fileSize <= kTgaHeaderBytes) return;
  size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  // Only whole 16-bit pixels count. Example: a file of 18 + 101 bytes yields 50 pixels of a
  // 4096-pixel flare.
  const size_t available = (fileSize - kTgaHeaderBytes) / 2;
  if (available < count) count = available;
  convertPixels16(file + kTgaHeaderBytes, count, bytesPerPixel, pixels, mask);
}

void convertFontPicture(const uint8_t* indices, size_t count, const uint8_t* palette,
                        uint8_t* pixels) {
  for (size_t i = 0; i < count; ++i) {
    // The stored components run 0 to 63, so x 4 spreads them over 0 to 252.
    const uint8_t* entry = palette + 3 * (indices[i] & kSmallPaletteMask);
    uint8_t* out = pixels + 4 * i;
    out[0] = static_cast<uint8_t>(entry[0] * 4);
    out[1] = static_cast<uint8_t>(entry[1] * 4);
    out[2] = static_cast<uint8_t>(entry[2] * 4);
    out[3] = 0;
  }
}

void convertSpriteFrames(const uint8_t* indices, size_t count, const uint8_t* palette,
                         uint8_t* pixels) {
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* entry = palette + 3 * (indices[i] & kSmallPaletteMask);  // red, green, blue
    uint8_t* out = pixels + 3 * i;
    // Only blue is scaled (doubled): the sprite is drawn dim and tinted toward blue.
    out[0] = static_cast<uint8_t>(entry[2] * 2);
    // Green and red keep the palette's 0 to 63 range. Only the order is swapped to blue, green,
    // red.
    out[1] = entry[1];
    out[2] = entry[0];
  }
}

// `at` runs on across columns and bitmaps, because the run lists are read as one sequence.
// Example: bytes 10, 5, 255 for column 0 set bit 0x80 in rows 10 to 14, then move on to column 1.
void unpackReliefRuns(const uint8_t* runs, size_t size, uint8_t* bitmaps) {
  std::memset(bitmaps, 0, static_cast<size_t>(kReliefFrameCount) * kReliefBitmapBytes);
  size_t at = 0;
  for (int frame = 0; frame < kReliefFrameCount; ++frame) {
    uint8_t* bitmap = bitmaps + static_cast<size_t>(frame) * kReliefBitmapBytes;
    for (int column = 0; column < kReliefColumns; ++column) {
      uint8_t* columnByte = bitmap + column / 8;
      // Bit 7 is the leftmost of the eight columns sharing a byte.
      const uint8_t bit = static_cast<uint8_t>(0x80 >> (column % 8));
      while (at < size && runs[at] != kEndOfColumn) {
        if (at + 1 >= size) return;  // a run cut off by the end of the data
        int first = runs[at];
        int end = first + runs[at + 1];
        at += 2;
        // A run reaching past row 239 is cut there, and a first row of 240 or more sets nothing.
        if (end > kReliefRows) end = kReliefRows;
        for (int row = first; row < end; ++row) columnByte[row * kReliefRowBytes] |= bit;
      }
      if (at >= size) return;  // the data ends early: the remaining columns stay empty
      ++at;                    // the column's end byte
    }
  }
}

// Example: entry 100 stored as (10, 20, 30) gives a base of (120, 80, 40, 0) and a target of (80,
// 100, 40, 0).
void buildPaletteSequenceFrom(const uint8_t* reliefPalette) {
  for (int i = 0; i < 256; ++i) {
    const uint8_t* stored = reliefPalette + 3 * i;  // red, green, blue
    uint8_t* base = BasePalette + 4 * i;
    base[0] = static_cast<uint8_t>(stored[2] * 4);
    base[1] = static_cast<uint8_t>(stored[1] * 4);
    base[2] = static_cast<uint8_t>(stored[0] * 4);
    base[3] = 0;
    uint8_t* target = TargetPalette + 4 * i;
    target[0] = static_cast<uint8_t>(stored[1] * 4);
    target[1] = static_cast<uint8_t>(i);
    target[2] = static_cast<uint8_t>(stored[0] * 4);
    target[3] = 0;
  }
  // Each palette moves every colour byte one step toward the target's byte.
  for (int step = 1; step < kPaletteCount; ++step) {
    const uint8_t* previous = PaletteSequence + (step - 1) * kPaletteBytes;
    uint8_t* current = PaletteSequence + step * kPaletteBytes;
    for (int i = 0; i < 256; ++i) {
      for (int k = 0; k < 3; ++k) {
        const uint8_t was = previous[4 * i + k];
        const uint8_t goal = TargetPalette[4 * i + k];
        current[4 * i + k] = was < goal   ? static_cast<uint8_t>(was + 1)
                             : was > goal ? static_cast<uint8_t>(was - 1)
                                          : was;
      }
      // The fourth byte of every step's palette stays 0.
      current[4 * i + 3] = 0;
    }
  }
}

// Both routines depend on frameInfo.depth through frameBytesPerPixel, so initIntro sets the depth
// before it calls preparePictures.
void decodeSweepAndFont() {
  convertFontPicture(kFontPicture, static_cast<size_t>(kFontWidth) * kFontHeight, kFontPalette,
                     FontPixels);
  convertTgaFile(kSweepPictureTga, kSweepPictureTgaSize, kSweepWidth, kSweepHeight,
                 frameBytesPerPixel(), SweepPixels, SweepMask);
}

// Neither conversion depends on the frame depth.
void decodeSpriteAndRelief() {
  convertSpriteFrames(kSpriteFrames,
                      static_cast<size_t>(kSpriteFrameCount) * kSpriteWidth * kSpriteHeight,
                      kSpritePalette, SpritePixels);
  unpackReliefRuns(kReliefRuns, kReliefRunsSize, ReliefBitmaps);
}

// Flares get no mask: addFlare adds them, so their black pixels add nothing.
void decodeFlares() {
  const int32_t bytesPerPixel = frameBytesPerPixel();
  convertTgaFile(kFlarePicture1Tga, kFlarePicture1TgaSize, kFlareSize, kFlareSize, bytesPerPixel,
                 FlarePixels[0], nullptr);
  convertTgaFile(kFlarePicture2Tga, kFlarePicture2TgaSize, kFlareSize, kFlareSize, bytesPerPixel,
                 FlarePixels[1], nullptr);
  convertTgaFile(kFlarePicture3Tga, kFlarePicture3TgaSize, kFlareSize, kFlareSize, bytesPerPixel,
                 FlarePixels[2], nullptr);
}

void buildPaletteSequence() {
  buildPaletteSequenceFrom(kReliefPalette);
}

void buildMultiplyTable() {
  for (uint32_t a = 0; a < 256; ++a) {
    for (uint32_t b = 0; b < 256; ++b) MultiplyTable[a][b] = static_cast<uint8_t>((a * b) >> 8);
  }
}
