// The info bar's 8x10 font, its expansion into frame colours and the glyph blitters.
#pragma once

#include <cstdint>

inline constexpr int kInfoGlyphCount = 42;
inline constexpr int kInfoGlyphWidth = 8;
inline constexpr int kInfoGlyphHeight = 10;
inline constexpr int kInfoFontBytes = kInfoGlyphCount * kInfoGlyphHeight;            // 420
inline constexpr int kExpandedFontRowBytes = kInfoGlyphCount * kInfoGlyphWidth;      // 336
inline constexpr int kExpandedFontBytes = kExpandedFontRowBytes * kInfoGlyphHeight;  // 3360

// The font's characters in glyph order (glyph 0 is the blank), ended by a zero byte.
extern const char InfoCharset[kInfoGlyphCount + 1];

// Packed glyphs: ten rows of 42 bytes; glyph g row r is byte r x 42 + g, bit 7 leftmost.
extern const uint8_t* const InfoFont;

// The same picture at one byte per pixel in the frame's ink and paper colours: pixel x of
// glyph g in row r is byte r x 336 + g x 8 + x.
extern uint8_t ExpandedFont[kExpandedFontBytes];

// One glyph rectangle to copy: `rows` rows starting at `source` in the expanded font, into the
// frame at `line` + `offset`, rows `rowStride` bytes apart; `columns` for the partial scroller
// glyphs. The status, leading and full-glyph blitters move `offset` on by the bytes covered.
struct GlyphBlit {
  const uint8_t* source;
  uint8_t* line;
  int32_t offset;
  int32_t rows;
  int32_t columns;
  int32_t rowStride;
};

using GlyphBlitter = void (*)(GlyphBlit& blit);

// Each indexed by bytes per pixel, 0 to 4: slot 0 is empty, slot 2 draws nothing.
extern const GlyphBlitter statusBlitters[5];
extern const GlyphBlitter scrollFirstBlitters[5];
extern const GlyphBlitter scrollFullBlitters[5];
extern const GlyphBlitter scrollLastBlitters[5];

// Expands the packed font into one byte per pixel in FrameInfo's ink and paper colours.
void expandInfoFont();

// The glyph number of a character; 0 (blank) for a character outside the set.
int32_t glyphNumber(char c);
