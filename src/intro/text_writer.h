// The text writer: stored pages typed one glyph per frame onto a canvas of their own, held,
// wiped in staggered strips, and added at half strength over a faint shadow.
#pragma once

#include <cstdint>

inline constexpr int kCharsetSize = 53;
inline constexpr int kCanvasWidth = 320;
inline constexpr int kCanvasHeight = 148;
inline constexpr int kCanvasTop = 46;  // frame row of canvas row 0
inline constexpr int kGlyphHeight = 34;
inline constexpr int kLineSpacing = 38;
inline constexpr int kSpaceWidth = 12;
inline constexpr int kHoldFrames = 150;
inline constexpr int kWipeStrips = 20;
inline constexpr int kWipeStripWidth = 16;

// Text page bytes besides the characters of the charset.
inline constexpr uint8_t kTextEnd = 0;
inline constexpr uint8_t kLineEnd = 1;
inline constexpr uint8_t kPageEnd = 2;

// The characters of the text font in the order of their glyphs; the space is listed but never
// looked up.
extern const char Charset[kCharsetSize + 1];
extern const int32_t GlyphWidths[kCharsetSize];

// The stored pages (the embedded text unless a test points it elsewhere). Ends with byte 0.
extern const uint8_t* TextPages;

// 320x148 pixels of blue, green, red, 0 at every display depth.
extern uint8_t TextCanvas[kCanvasWidth * kCanvasHeight * 4];
// 255 where the canvas pixel was not zero at the last rebuild.
extern uint8_t TextMask[kCanvasWidth * kCanvasHeight];

extern const int32_t WipeStarts[kWipeStrips];
extern int32_t WipeCounters[kWipeStrips];

struct TextWriterState {
  int32_t wipeActive = 0;
  int32_t holdFrames = 0;
  int32_t inLine = 0;
  int32_t textPos = 0;
  int32_t lineWidth = 0;
  int32_t lineLeft = 0;
  int32_t lineTop = 0;
  int32_t penX = 0;
};

extern TextWriterState textWriterState;

// Position of a character in Charset, or -1 when it has no glyph.
int32_t charsetIndex(uint8_t c);

// Measures the line starting at textPos and centres it (lineWidth, lineLeft).
void measureLine();

void writeStep();
void wipeStep();
void rebuildTextMask();
void overlayText();
void drawTextShadow();

// Top-left corner of the text shadow in the frame for the current shadow anchor.
int32_t textShadowX();
int32_t textShadowY();
