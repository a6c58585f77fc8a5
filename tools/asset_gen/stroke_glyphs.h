// One set of stroke-drawn capitals, digits and signs, shared by the text font, the relief's
// lettering, the sweep picture and the icon: every glyph is a few polylines in a box 10 units
// wide and 30 units tall (0 at the cap line, 30 at the base line), drawn with round pens.
#pragma once

#include <cstddef>
#include <vector>

namespace assetgen {

struct StrokePoint {
  double x, y;
};
using Polyline = std::vector<StrokePoint>;

// The polylines of a character; empty for the space and for characters without a glyph.
const std::vector<Polyline>& glyphStrokes(char c);

// A grey-scale coverage picture, 0 (empty) to 1 (covered).
struct Coverage {
  int width = 0, height = 0;
  std::vector<double> value;
  Coverage(int w, int h) : width(w), height(h), value(static_cast<size_t>(w) * h, 0.0) {}
  double& at(int x, int y) { return value[static_cast<size_t>(y) * width + x]; }
  double at(int x, int y) const { return value[static_cast<size_t>(y) * width + x]; }
};

// Where a glyph goes: the pens' centres span left + radius .. left + width - radius across and
// top + radius .. top + height - radius down (units 0..10 and 0..30), in pixels.
// `grow` widens the pens without moving them (for a margin around the lettering); `penAspect`
// makes the pens elliptic, their vertical radius that many times the horizontal one (bolder
// horizontal strokes in narrow glyphs).
struct GlyphBox {
  double left, top, width, height, radius;
  double grow = 0.0;
  double penAspect = 1.0;
};

// Draws the glyph into the picture with `samples` x `samples` samples per pixel; a pixel's
// coverage becomes the larger of its old value and the glyph's share of it.
void drawGlyph(Coverage& picture, char c, const GlyphBox& box, int samples);

}  // namespace assetgen
