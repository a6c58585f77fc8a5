// The relief layer: offset maps and light map built once, then per frame one offset, one
// light-map and one palette look-up per pixel in the window of columns around the light.
#include "intro/relief.h"

#include <cstddef>
#include <cstring>

#include "intro/frame.h"
#include "intro/layers.h"
#include "intro/motion_paths.h"
#include "intro/pixel_blend.h"

int32_t ReliefOffsets[kReliefFrameCount][kReliefPixels];
uint8_t LightMap[kLightMapRows * kReliefWidth];
int32_t paletteStep = 0;
int32_t bumpFrame = 0;

namespace {

constexpr uint8_t kRaisedHeight = 63;
constexpr int kBlurPasses = 3;
// Columns at the right edge whose offsets are cleared, so that the values computed there show
// the light map without displacement.
constexpr int kFlatRightColumns = 3;

// The height at linear index i; the rows beyond the top and bottom of the map are zeros.
inline int heightAt(const uint8_t* h, int32_t i) {
  return i >= 0 && i < kReliefPixels ? h[i] : 0;
}

// In place and forward: left and upper neighbours already hold this pass's values.
void blurPass(uint8_t* h) {
  constexpr int w = kReliefWidth;
  for (int32_t i = 0; i < w; ++i) {
    h[i] = static_cast<uint8_t>(
        (heightAt(h, i - 1) + heightAt(h, i + 1) + heightAt(h, i - w) + h[i + w]) >> 2);
  }
  for (int32_t i = w; i < kReliefPixels - w; ++i) {
    h[i] = static_cast<uint8_t>((h[i - 1] + h[i + 1] + h[i - w] + h[i + w]) >> 2);
  }
  for (int32_t i = kReliefPixels - w; i < kReliefPixels; ++i) {
    h[i] =
        static_cast<uint8_t>((h[i - 1] + heightAt(h, i + 1) + h[i - w] + heightAt(h, i + w)) >> 2);
  }
}

inline int32_t slopeOffset(int up, int down, int left, int right) {
  return (up - down) * kReliefWidth + (left - right) * 2;
}

void computeOffsets(const uint8_t* h, int32_t* offsets) {
  constexpr int w = kReliefWidth;
  for (int32_t i = 0; i < w; ++i) {
    offsets[i] = slopeOffset(heightAt(h, i - w), h[i + w], heightAt(h, i - 1), h[i + 1]);
  }
  for (int32_t i = w; i < kReliefPixels - w; ++i) {
    offsets[i] = slopeOffset(h[i - w], h[i + w], h[i - 1], h[i + 1]);
  }
  for (int32_t i = kReliefPixels - w; i < kReliefPixels; ++i) {
    offsets[i] = slopeOffset(h[i - w], heightAt(h, i + w), h[i - 1], heightAt(h, i + 1));
  }
}

template <int BytesPerPixel>
inline void storeEntry(uint8_t* pixel, const uint8_t* entry) {
  if constexpr (BytesPerPixel == 4) {
    std::memcpy(pixel, entry, 4);  // the whole entry: its fourth byte is 0
  } else {
    pixel[0] = entry[0];
    pixel[1] = entry[1];
    pixel[2] = entry[2];
  }
}

// An offset moves a look-up by at most 63 rows, plus one more where its 126 columns carry it
// across a row end.
constexpr int kReachRows = 64;
// Rows whose light-map row (before the offset) lies outside this range would only read the
// zero padding; they show palette entry 0 without reading. Inside it, every look-up lies
// within the padded light map.
constexpr int64_t kFirstReadRow = -(kLightMapPadRows - kReachRows);
constexpr int64_t kLastReadRow = kReliefHeight + kLightMapPadRows - 1 - kReachRows;

// Draws columns [first, end) of every row, each value stored in the pixel that follows.
template <int BytesPerPixel>
void drawReliefWindow(int32_t first, int32_t end, int32_t lightColumn, int64_t lightRow) {
  const uint8_t* palette = PaletteSequence + paletteStep * kPaletteBytes;
  const int32_t* offsets = ReliefOffsets[bumpFrame & (kReliefFrameCount - 1)];
  for (int32_t y = 0; y < kReliefHeight; ++y) {
    // Pixel p = y x 320 + x is shown at p + 1; the value for the pixel after the frame's
    // last one is dropped.
    uint8_t* shown = BackBuffer + static_cast<size_t>(y * kReliefWidth + 1) * BytesPerPixel;
    const int32_t rowEnd = y == kReliefHeight - 1 && end == kReliefWidth ? end - 1 : end;
    if (first >= rowEnd) continue;
    const int64_t mapRow = y - lightRow + kReliefHeight / 2;
    if (mapRow < kFirstReadRow || mapRow > kLastReadRow) {
      for (int32_t x = first; x < rowEnd; ++x) {
        storeEntry<BytesPerPixel>(shown + x * BytesPerPixel, palette);
      }
      continue;
    }
    // Light-map index of column x is base + x + offset: row mapRow, column x - lightX + 160.
    const int32_t base = kLightMapOrigin + static_cast<int32_t>(mapRow) * kReliefWidth +
                         kReliefWidth / 2 - lightColumn;
    const int32_t* rowOffsets = offsets + y * kReliefWidth;
    // All but the row's last value are stored as whole 4-byte entries; at 3 bytes per pixel
    // the extra byte lands in the next pixel, which the next value then overwrites.
    const int32_t last = rowEnd - 1;
    for (int32_t x = first; x < last; ++x) {
      const uint32_t v = LightMap[base + x + rowOffsets[x]];
      std::memcpy(shown + x * BytesPerPixel, palette + 4 * v, 4);
    }
    storeEntry<BytesPerPixel>(shown + last * BytesPerPixel,
                              palette + 4 * LightMap[base + last + rowOffsets[last]]);
  }
}

}  // namespace

void buildReliefOffsets(const uint8_t* bitmap, uint8_t* heights, int32_t* offsets) {
  for (int32_t i = 0; i < kReliefPixels; ++i) {
    const bool raised = (bitmap[i / 8] & (0x80 >> (i % 8))) != 0;
    heights[i] = raised ? kRaisedHeight : 0;
  }
  for (int pass = 0; pass < kBlurPasses; ++pass) blurPass(heights);
  computeOffsets(heights, offsets);
  // The right edge is flattened; the left edge is not.
  for (int32_t row = 0; row < kReliefHeight; ++row) {
    int32_t* rowEnd = offsets + (row + 1) * kReliefWidth;
    for (int c = 1; c <= kFlatRightColumns; ++c) rowEnd[-c] = 0;
  }
}

void buildLightMap() {
  std::memset(LightMap, 0, sizeof LightMap);
  uint8_t* computed = LightMap + kLightMapOrigin;
  for (int32_t j = 0; j < kReliefHeight; ++j) {
    for (int32_t x = 0; x < kReliefWidth; ++x) {
      const uint32_t dx = static_cast<uint32_t>((160 - x) * (160 - x));
      const uint32_t dy = static_cast<uint32_t>((120 - j) * (120 - j));
      const uint32_t brightness = 20000u / (dx + dy + 120u);
      computed[j * kReliefWidth + x] = static_cast<uint8_t>(brightness > 127 ? 127 : brightness);
    }
  }
}

void buildReliefMaps() {
  // The height map of one frame at a time lives in the (not yet used) BackBuffer.
  for (int k = 0; k < kReliefFrameCount; ++k) {
    buildReliefOffsets(ReliefBitmaps + k * kReliefBitmapBytes, BackBuffer, ReliefOffsets[k]);
  }
  buildLightMap();
}

void drawRelief() {
  const int64_t lightColumn = motionState.lightX;
  const int64_t lightRow = motionState.lightRow / kReliefWidth;

  // Twice the light's distance from the centre column or row, whichever is larger.
  int64_t distance = magnitude(2 * lightColumn - kReliefWidth);
  const int64_t vertical = magnitude(2 * lightRow - kReliefHeight);
  if (vertical > distance) distance = vertical;
  if (distance > 255) distance = 255;
  paletteStep = static_cast<int32_t>(distance / 6);

  // Only columns within 160 of the light: beyond them the light map is zero anyway.
  const int64_t first = lightColumn - kReliefWidth / 2 > 0 ? lightColumn - kReliefWidth / 2 : 0;
  const int64_t end =
      lightColumn + kReliefWidth / 2 < kReliefWidth ? lightColumn + kReliefWidth / 2 : kReliefWidth;
  if (first >= end) return;

  if (frameBytesPerPixel() == 4) {
    drawReliefWindow<4>(static_cast<int32_t>(first), static_cast<int32_t>(end),
                        static_cast<int32_t>(lightColumn), lightRow);
  } else {
    drawReliefWindow<3>(static_cast<int32_t>(first), static_cast<int32_t>(end),
                        static_cast<int32_t>(lightColumn), lightRow);
  }
}
