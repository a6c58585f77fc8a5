// The text writer's font strip: the 53 glyphs side by side at their fixed widths, 34 rows,
// drawn with round pens and 8 x 8 samples per pixel into 16 greys, lighter at the top like
// brushed metal.
#include "asset_checks.h"
#include "asset_set.h"
#include "stroke_glyphs.h"

namespace assetgen {

std::vector<uint8_t> makeFontPalette() {
  std::vector<uint8_t> out;
  for (int i = 0; i < 16; ++i) {
    const uint8_t grey = static_cast<uint8_t>((i * 63 + 7) / 15);
    out.insert(out.end(), {grey, grey, grey});
  }
  return out;
}

std::vector<uint8_t> makeFontPicture() {
  Coverage strip(kFontStripWidth, kFontStripHeight);
  int offset = 0;
  for (int i = 0; i < kCharsetSize; ++i) {
    const int width = kGlyphWidths[i];
    const GlyphBox box{offset + 0.75, 3.0, width - 2.0, 27.0, 1.35};
    Coverage glyph(kFontStripWidth, kFontStripHeight);
    drawGlyph(glyph, kCharset[i], box, 8);
    // Keep every glyph inside its own columns.
    for (int y = 0; y < kFontStripHeight; ++y) {
      for (int x = offset; x < offset + width; ++x) strip.at(x, y) = glyph.at(x, y);
    }
    offset += width;
  }
  std::vector<uint8_t> out(static_cast<size_t>(kFontStripWidth) * kFontStripHeight);
  for (int y = 0; y < kFontStripHeight; ++y) {
    const double shade = 1.0 - 0.3 * art::smoothstep(12.0, 31.0, y + 0.5);
    for (int x = 0; x < kFontStripWidth; ++x) {
      out[static_cast<size_t>(y) * kFontStripWidth + x] =
          static_cast<uint8_t>(art::quantize(strip.at(x, y) * shade * 15.0, 15));
    }
  }
  return out;
}

}  // namespace assetgen
