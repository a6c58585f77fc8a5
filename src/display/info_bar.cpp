// The info bar: a band in the paper colour sliding in from the top with the status line, and
// one rising from the bottom with the endless credits scroller.
#include "display/info_bar.h"

#include <cstring>

#include "display/display_state.h"
#include "display/info_font.h"
#include "display/number_format.h"
#include "embedded/embedded_assets.h"
#include "intro/frame.h"

InfoBar infoBar{.scrollText = reinterpret_cast<const char*>(kScrollText)};

namespace {

constexpr int32_t kFullRows = kInfoGlyphHeight;
constexpr int32_t kRateDigits = 3;
constexpr int32_t kNumberDigits = 10;
constexpr int kModeTextStart = 6;

// The rate's last three digits, " FPS", the number in ten digits and the terminator.
void refreshStatusText(int32_t cells, uint32_t number) {
  char* const text = infoBar.statusText;
  int32_t at = kModeTextStart + infoBar.modeTextLength;
  for (int i = 0; i < kRateDigits; ++i) text[at++] = DigitBuffer[10 - kRateDigits + i];
  std::memcpy(text + at, " FPS", 4);
  for (int32_t i = 0; i < kNumberDigits; ++i) {
    text[cells - 2 - i] = static_cast<char>('0' + number % 10);
    number /= 10;
  }
  text[cells - 1] = '\0';
}

void fillBand(uint8_t* row, int32_t rows, uint8_t paper) {
  for (int32_t r = 0; r < rows; ++r, row += displayState.rowStride) {
    std::memset(row, paper, static_cast<size_t>(displayState.bandBytes));
  }
}

char scrollCharacter(int32_t& index) {
  char c = infoBar.scrollText[index];
  if (c == '\0') {
    index = 0;
    c = infoBar.scrollText[0];
  }
  return c;
}

}  // namespace

void drawInfoBar(uint32_t statusNumber) {
  const int32_t bytes = displayState.bytesPerPixel;
  if (bytes == 0 || frameInfo.buffer == nullptr) return;
  // The status text holds at most kStatusTextSize cells; a wider bar shows no more of it.
  const int32_t cells = frameInfo.visibleWidth / kInfoGlyphWidth;
  refreshStatusText(cells < kStatusTextSize ? cells : kStatusTextSize, statusNumber);

  if (infoBar.slideDirection == 1) {
    if (infoBar.slideRows < kFullRows) infoBar.slideRows += 1;
  } else if (infoBar.slideRows > 0) {
    infoBar.slideRows -= 1;
  }
  const int32_t rows = infoBar.slideRows;
  if (rows == 0) return;

  uint8_t* const origin = frameInfo.buffer + frameInfo.startOffset;
  uint8_t* const bottom = origin + (frameInfo.height - rows) * displayState.rowStride;
  const uint8_t paper = static_cast<uint8_t>(frameInfo.paperColour);
  fillBand(origin, rows, paper);
  fillBand(bottom, rows, paper);

  // Status line: the lowest `rows` rows of each glyph, coming down from the top edge.
  GlyphBlit blit{nullptr, origin, 0, rows, kInfoGlyphWidth, displayState.rowStride};
  const uint8_t* const lowestRows = ExpandedFont + (kFullRows - rows) * kExpandedFontRowBytes;
  const GlyphBlitter status = statusBlitters[bytes];
  for (const char* c = infoBar.statusText; *c != '\0'; ++c) {
    blit.source = lowestRows + glyphNumber(*c) * kInfoGlyphWidth;
    status(blit);
  }

  // Scroller: the top `rows` rows of each glyph, rising from the bottom edge. The end of the
  // text is followed directly by its beginning.
  if (infoBar.scrollText != nullptr) {
    const int32_t pixel = infoBar.scrollPixel;
    int32_t index = infoBar.scrollIndex;
    blit = GlyphBlit{nullptr, bottom, 0, rows, kInfoGlyphWidth - pixel, displayState.rowStride};
    blit.source = ExpandedFont + glyphNumber(scrollCharacter(index)) * kInfoGlyphWidth + pixel;
    scrollFirstBlitters[bytes](blit);
    const GlyphBlitter full = scrollFullBlitters[bytes];
    for (int32_t i = 1; i < cells; ++i) {
      ++index;
      blit.source = ExpandedFont + glyphNumber(scrollCharacter(index)) * kInfoGlyphWidth;
      full(blit);
    }
    if (pixel > 0) {
      ++index;
      blit.source = ExpandedFont + glyphNumber(scrollCharacter(index)) * kInfoGlyphWidth;
      blit.columns = pixel;
      scrollLastBlitters[bytes](blit);
    }

    if (infoBar.scrollText[infoBar.scrollIndex] == '\0') infoBar.scrollIndex = 0;
  }
  infoBar.scrollPixel += 1;
  if (infoBar.scrollPixel == kInfoGlyphWidth) {
    infoBar.scrollPixel = 0;
    infoBar.scrollIndex += 1;
  }
}
