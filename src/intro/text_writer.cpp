// The text writer: pages typed centred, one glyph per frame, held for 150 frames, wiped in 20
// staggered strips; the canvas is added at half strength over a shadow that follows the light.
#include "intro/text_writer.h"

#include <array>
#include <cstring>

#include "embedded/embedded_assets.h"
#include "intro/frame.h"
#include "intro/intro_data.h"
#include "intro/pixel_blend.h"

constexpr char Charset[kCharsetSize + 1] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890+-/%=!?.,()&'*# :";

constexpr int32_t GlyphWidths[kCharsetSize] = {
    10, 10, 8,  9,  10, 9, 9,  10, 5, 7,  11, 8,  11, 9,  9,  9,  9,  10,
    7,  8,  9,  9,  12, 9, 9,  8,  7, 12, 11, 14, 11, 12, 11, 11, 11, 11,
    12, 10, 11, 19, 11, 5, 11, 6,  6, 10, 10, 14, 7,  11, 14, 10, 6,
};

const uint8_t* TextPages = kTextPages;

uint8_t TextCanvas[kCanvasWidth * kCanvasHeight * 4];
uint8_t TextMask[kCanvasWidth * kCanvasHeight];

const int32_t WipeStarts[kWipeStrips] = {1,   -1,  -2,  -3,  -5,  -6,  -7,  -8,  -9,  -10,
                                         -11, -12, -13, -14, -15, -16, -17, -18, -19, -20};
int32_t WipeCounters[kWipeStrips] = {1,   -1,  -2,  -3,  -5,  -6,  -7,  -8,  -9,  -10,
                                     -11, -12, -13, -14, -15, -16, -17, -18, -19, -20};

TextWriterState textWriterState;

namespace {

constexpr int kCanvasRowBytes = kCanvasWidth * 4;
constexpr int kCanvasPixels = kCanvasWidth * kCanvasHeight;
constexpr int kFontRowBytes = kFontWidth * 4;

// First font column of each glyph: the glyphs lie side by side in charset order.
const std::array<int32_t, kCharsetSize> kGlyphColumns = [] {
  std::array<int32_t, kCharsetSize> columns{};
  int32_t x = 0;
  for (int i = 0; i < kCharsetSize; ++i) {
    columns[i] = x;
    x += GlyphWidths[i];
  }
  return columns;
}();

// Charset position by character code; -1 for codes without a glyph.
const std::array<int8_t, 256> kCharsetIndex = [] {
  std::array<int8_t, 256> index{};
  index.fill(-1);
  for (int i = 0; i < kCharsetSize; ++i)
    index[static_cast<uint8_t>(Charset[i])] = static_cast<int8_t>(i);
  return index;
}();

int32_t charWidth(uint8_t c) {
  if (c == ' ') return kSpaceWidth;
  const int32_t i = kCharsetIndex[c];
  return i < 0 ? 0 : GlyphWidths[i];
}

// Copies the glyph's whole box (zero pixels included) onto the canvas at (left, top); parts
// outside the canvas are left out, so text past the page limits cannot write out of bounds.
void copyGlyph(int32_t glyph, int32_t left, int32_t top) {
  const int32_t width = GlyphWidths[glyph];
  const int32_t first = left < 0 ? -left : 0;
  const int32_t last = left + width > kCanvasWidth ? kCanvasWidth - left : width;
  if (last <= first) return;
  const uint8_t* source = FontPixels + (kGlyphColumns[glyph] + first) * 4;
  for (int32_t r = 0; r < kGlyphHeight; ++r, source += kFontRowBytes) {
    const int32_t row = top + r;
    if (row < 0 || row >= kCanvasHeight) continue;
    std::memcpy(TextCanvas + row * kCanvasRowBytes + (left + first) * 4, source,
                static_cast<size_t>(last - first) * 4);
  }
}

uint32_t canvasPixel(int32_t index) {
  uint32_t pixel;
  std::memcpy(&pixel, TextCanvas + index * 4, sizeof pixel);
  return pixel;
}

}  // namespace

int32_t charsetIndex(uint8_t c) {
  return kCharsetIndex[c];
}

void measureLine() {
  TextWriterState& t = textWriterState;
  int32_t width = 0;
  for (int32_t i = t.textPos;; ++i) {
    const uint8_t c = TextPages[i];
    if (c == kTextEnd || c == kLineEnd || c == kPageEnd) break;
    width += charWidth(c);
  }
  t.lineWidth = width;
  t.lineLeft = (kCanvasWidth - width) >> 1;
}

void runTextWriter() {
  TextWriterState& t = textWriterState;
  if (t.wipeActive != 0) {
    t.holdFrames -= 1;
    if (t.holdFrames <= 0) wipeStep();
  }
  writeStep();
  overlayText();
}

void wipeStep() {
  for (int k = 0; k < kWipeStrips; ++k) {
    const int32_t n = WipeCounters[k];
    if (n >= 1 && n <= kWipeStripWidth) {
      uint8_t* pixel = TextCanvas + (k * kWipeStripWidth + n - 1) * 4;
      for (int r = 0; r < kCanvasHeight; ++r, pixel += kCanvasRowBytes) std::memset(pixel, 0, 4);
    }
    if (n <= kWipeStripWidth) WipeCounters[k] = n + 1;
  }
  if (WipeCounters[kWipeStrips - 1] == kWipeStripWidth + 1) {
    std::memcpy(WipeCounters, WipeStarts, sizeof WipeCounters);
    textWriterState.wipeActive = 0;
  }
}

void writeStep() {
  TextWriterState& t = textWriterState;
  if (t.inLine != 1) {
    if (t.wipeActive != 0) return;
    measureLine();
  }
  for (;;) {
    const uint8_t c = TextPages[t.textPos];
    if (c == ' ') {
      t.penX += kSpaceWidth;
      t.textPos += 1;
    } else if (c == kTextEnd) {
      t.lineTop = 0;
      t.penX = 0;
      t.textPos = 0;
      t.inLine = 0;
      return;
    } else if (c == kLineEnd) {
      // The next line is measured and its first glyph drawn in this same frame.
      t.lineTop += kLineSpacing;
      t.penX = 0;
      t.textPos += 1;
      t.inLine = 0;
      measureLine();
    } else if (c == kPageEnd) {
      t.wipeActive = 1;
      t.lineTop = 0;
      t.penX = 0;
      t.textPos += 1;
      t.holdFrames = kHoldFrames;
      t.inLine = 0;
      return;
    } else {
      // A byte without a glyph takes its frame but draws nothing and has no width.
      const int32_t glyph = kCharsetIndex[c];
      if (glyph >= 0) {
        copyGlyph(glyph, t.lineLeft + t.penX, t.lineTop);
        t.penX += GlyphWidths[glyph];
      }
      t.textPos += 1;
      rebuildTextMask();
      t.inLine = 1;
      return;
    }
  }
}

void rebuildTextMask() {
  for (int32_t i = 0; i < kCanvasPixels; ++i) TextMask[i] = canvasPixel(i) != 0 ? 255 : 0;
}

namespace {

// The canvas's colour bytes as 3-byte pixels, packed once per frame at 24 bits for the shadow
// and the overlay.
uint8_t canvasPixels3[kCanvasPixels * 3];
static_assert(kCanvasPixels % 16 == 0, "the canvas packs in whole groups of sixteen pixels");

void packCanvas3() {
#if VABRIX_PIXEL_SIMD
  for (int32_t i = 0; i + 16 <= kCanvasPixels; i += 16) {
    const uint8_t* c = TextCanvas + i * 4;
    const Pixels3x16 p = packPixels3x16(load16(c), load16(c + 16), load16(c + 32), load16(c + 48));
    for (int k = 0; k < 3; ++k) store16(canvasPixels3 + i * 3 + 16 * k, p.v[k]);
  }
#else
  for (int32_t i = 0; i < kCanvasPixels; ++i)
    std::memcpy(canvasPixels3 + i * 3, TextCanvas + i * 4, 3);
#endif
}

}  // namespace

void overlayText() {
  drawTextShadow();
  uint8_t* frame = BackBuffer + kCanvasTop * kFrameWidth * frameBytesPerPixel();
  if (frameBytesPerPixel() == 4) {
    addHalfMasked<4>(frame, TextCanvas, TextMask, kCanvasPixels);
  } else {
    // The canvas in 3-byte pixels was packed by the shadow just drawn.
    addHalfMasked<3>(frame, canvasPixels3, TextMask, kCanvasPixels);
  }
}

int32_t textShadowX() {
  return (shadowAnchorX - kCanvasWidth / 2) >> 2;
}
int32_t textShadowY() {
  return ((shadowAnchorY - kCanvasHeight / 2) >> 2) + 30;
}

// The shadow subtracts one eighth of the canvas where the canvas is not zero. It is drawn at
// 3 bytes per pixel as well, with the same placement and strength, so that the text looks the
// same at every depth.
void drawTextShadow() {
  if (frameBytesPerPixel() == 3) packCanvas3();
  const int32_t sx = textShadowX();
  const int32_t sy = textShadowY();
  if (sx >= kFrameWidth || sy >= kFrameHeight || sx + kCanvasWidth <= 0 ||
      sy + kCanvasHeight <= 0) {
    return;
  }
  const int32_t frameX = sx > 0 ? sx : 0;
  const int32_t canvasX = sx < 0 ? -sx : 0;
  const int32_t columns = kCanvasWidth - (sx < 0 ? -sx : sx);
  const int32_t frameY = sy > 0 ? sy : 0;
  const int32_t canvasY = sy < 0 ? -sy : 0;
  int32_t rows;
  if (sy >= 0) {
    rows = kFrameHeight - sy < kCanvasHeight ? kFrameHeight - sy : kCanvasHeight;
  } else {
    rows = kCanvasHeight + sy < kFrameHeight ? kCanvasHeight + sy : kFrameHeight;
  }

  const int32_t bytes = frameBytesPerPixel();
  for (int32_t r = 0; r < rows; ++r) {
    const uint8_t* canvas = TextCanvas + (canvasY + r) * kCanvasRowBytes + canvasX * 4;
    uint8_t* frame = BackBuffer + ((frameY + r) * kFrameWidth + frameX) * bytes;
    int32_t x = 0;
#if VABRIX_PIXEL_SIMD
    if (bytes == 4) {
      for (; x + 4 <= columns; x += 4) {
        const __m128i sub = _mm_and_si128(eighthBytes(load16(canvas + x * 4)), colourBytes4());
        store16(frame + x * 4, _mm_subs_epu8(load16(frame + x * 4), sub));
      }
    } else {
      const uint8_t* packed = canvasPixels3 + ((canvasY + r) * kCanvasWidth + canvasX) * 3;
      for (; x + 16 <= columns; x += 16) {
        for (int k = 0; k < 3; ++k) {
          const __m128i sub = eighthBytes(load16(packed + x * 3 + 16 * k));
          store16(frame + x * 3 + 16 * k, _mm_subs_epu8(load16(frame + x * 3 + 16 * k), sub));
        }
      }
    }
#endif
    for (; x < columns; ++x) {
      const uint8_t* c = canvas + x * 4;
      uint8_t* f = frame + x * bytes;
      for (int b = 0; b < 3; ++b) f[b] = subtractSaturated(f[b], c[b] >> 3);
    }
  }
}
