// The text writer's font strip: the 53 glyphs side by side at their fixed widths, 34 rows,
// drawn with bold elliptic pens and 8 x 8 samples per pixel into 16 greys. The text is added at
// half strength over the lit pictures, so the strokes are as bold as the narrow boxes allow,
// their insides stay at full white and the anti-aliased rim is kept to about one pixel.
#include "asset_checks.h"
#include "asset_set.h"
#include "stroke_glyphs.h"

namespace assetgen {

namespace {

// The glyphs' box in the 34 rows and the pen: 1.3 pixels across, 1.95 up and down.
constexpr double kTop = 4.0;
constexpr double kHeight = 25.0;
constexpr double kPenRadius = 1.3;
constexpr double kPenAspect = 1.5;

}  // namespace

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
    GlyphBox box{offset + 0.6, kTop, width - 1.7, kHeight, kPenRadius};
    box.penAspect = kPenAspect;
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
    for (int x = 0; x < kFontStripWidth; ++x) {
      // A steep ramp: half-covered pixels are already bright, faint fringes drop out.
      const double v = art::smoothstep(0.12, 0.7, strip.at(x, y));
      out[static_cast<size_t>(y) * kFontStripWidth + x] =
          static_cast<uint8_t>(art::quantize(v * 15.0, 15));
    }
  }
  return out;
}

}  // namespace assetgen
