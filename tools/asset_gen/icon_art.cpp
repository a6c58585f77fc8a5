// The window icon: a bold V in cyan-to-white on a rounded violet-blue tile.
#include <cmath>

#include "asset_set.h"
#include "stroke_glyphs.h"

namespace assetgen {

// All design coordinates live in a 32-unit square and s scales them to the requested size; at size
// 64, s = 2 and the V's box starts at pixel 10, 9 with a pen of 6.4.
std::vector<uint8_t> makeIconRgba(int size) {
  const double s = size / 32.0;
  Coverage letter(size, size);
  drawGlyph(letter, 'V', GlyphBox{5.0 * s, 4.5 * s, 22.0 * s, 23.0 * s, 3.2 * s}, 8);
  std::vector<uint8_t> out;
  constexpr int kSamples = 4;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // Tile coverage: a square with corners rounded by a quarter of its side.
      int inside = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          const double px = (x + (sx + 0.5) / kSamples) / s;
          const double py = (y + (sy + 0.5) / kSamples) / s;
          // The tile is every point within 7.5 units of the square 8.5..23.5, so it spans 1..31
          // with corners of radius 7.5; at size 32 the corner sample (0.125, 0.125) lies about
          // 11.8 units from (8.5, 8.5) and counts as outside.
          const double cx = std::min(std::max(px, 8.5), 23.5);
          const double cy = std::min(std::max(py, 8.5), 23.5);
          const double dx = px - cx, dy = py - cy;
          if (dx * dx + dy * dy <= 7.5 * 7.5) ++inside;
        }
      }
      const double alpha = static_cast<double>(inside) / (kSamples * kSamples);
      const double v = (y + 0.5) / size;
      art::Rgb tile = art::mixRgb({0.16, 0.08, 0.42}, {0.03, 0.02, 0.12}, v);
      const art::Rgb ink =
          art::mixRgb({1.0, 1.0, 1.0}, {0.15, 0.75, 1.0}, art::smoothstep(0.1, 0.85, v));
      // The letter's coverage blends the ink over the tile colour, while alpha comes from the 16
      // tile samples alone.
      const art::Rgb c = art::mixRgb(tile, ink, letter.at(x, y));
      out.push_back(static_cast<uint8_t>(art::quantize(c.r * 255.0, 255)));
      out.push_back(static_cast<uint8_t>(art::quantize(c.g * 255.0, 255)));
      out.push_back(static_cast<uint8_t>(art::quantize(c.b * 255.0, 255)));
      out.push_back(static_cast<uint8_t>(art::quantize(alpha * 255.0, 255)));
    }
  }
  return out;
}

}  // namespace assetgen
