// The relief: the word VABRIX in tall bold letters, ringed by a clear margin, over a field of
// three spiral ridges that turn outwards through the 16 frames and join up again after frame 15.
#include <cmath>

#include "asset_checks.h"
#include "asset_set.h"
#include "stroke_glyphs.h"

namespace assetgen {

namespace {

constexpr int kW = kReliefWidth;
constexpr int kH = kReliefHeight;

struct Lettering {
  Coverage letters{kW, kH};
  Coverage margin{kW, kH};
  Coverage groove{kW, kH};
};

Lettering drawLettering() {
  Lettering l;
  const char* word = "VABRIX";
  const double height = 118.0;
  const double top = 61.0;
  const double radius = 7.5;
  const double gap = 11.0;
  double total = 0.0;
  for (const char* c = word; *c != '\0'; ++c)
    total += (*c == 'I' ? 17.0 : 41.0) + (c[1] ? gap : 0.0);
  double left = std::floor((kW - total) / 2.0);
  for (const char* c = word; *c != '\0'; ++c) {
    const double width = *c == 'I' ? 17.0 : 41.0;
    GlyphBox box{left, top, width, height, radius};
    drawGlyph(l.letters, *c, box, 2);
    box.grow = 6.0;
    drawGlyph(l.margin, *c, box, 1);
    box.grow = 1.5 - radius;  // a thin pen along the strokes' centre lines
    drawGlyph(l.groove, *c, box, 2);
    left += width + gap;
  }
  return l;
}

}  // namespace

std::vector<ReliefBitmap> makeReliefBitmaps() {
  const Lettering l = drawLettering();
  // The field's pattern in turns at every pixel, before the frame's shift.
  std::vector<double> phase(static_cast<size_t>(kW) * kH);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const double dx = x - 159.5;
      const double dy = (y - 119.5) * 1.15;
      const double r = std::sqrt(dx * dx + dy * dy);
      phase[static_cast<size_t>(y) * kW + x] = r / 17.0 - 3.0 * art::angleTurns(dy, dx);
    }
  }
  std::vector<ReliefBitmap> bitmaps;
  for (int frame = 0; frame < kReliefFrames; ++frame) {
    ReliefBitmap bits(static_cast<size_t>(kW) * kH, 0);
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        const size_t i = static_cast<size_t>(y) * kW + x;
        uint8_t set = 0;
        if (l.letters.at(x, y) >= 0.5) {
          set = l.groove.at(x, y) >= 0.5 ? 0 : 1;
        } else if (l.margin.at(x, y) < 0.5) {
          const double p = phase[i] - frame / 16.0;
          set = (p - std::floor(p)) < 0.4 ? 1 : 0;
        }
        // A raised frame line around the screen, one ridge in from the edge.
        if ((x >= 4 && x < 7) || (x >= kW - 7 && x < kW - 4) || (y >= 4 && y < 7) ||
            (y >= kH - 7 && y < kH - 4)) {
          if (x >= 4 && x < kW - 4 && y >= 4 && y < kH - 4) set = 1;
        }
        bits[i] = set;
      }
    }
    bitmaps.push_back(std::move(bits));
  }
  return bitmaps;
}

std::vector<uint8_t> encodeReliefRuns(const std::vector<ReliefBitmap>& bitmaps) {
  std::vector<uint8_t> out;
  for (const ReliefBitmap& bits : bitmaps) {
    for (int x = 0; x < kW; ++x) {
      int y = 0;
      while (y < kH) {
        if (bits[static_cast<size_t>(y) * kW + x] == 0) {
          ++y;
          continue;
        }
        const int first = y;
        while (y < kH && bits[static_cast<size_t>(y) * kW + x] != 0) ++y;
        out.push_back(static_cast<uint8_t>(first));
        out.push_back(static_cast<uint8_t>(y - first));
      }
      out.push_back(255);
    }
  }
  return out;
}

std::vector<uint8_t> makeReliefPalette() {
  // Light values 0 to 127 select entries 0 to 127: black, indigo, violet, to a vivid deep blue.
  // The light passes behind the text all the time and the text is added at half strength, so the
  // ramp is saturated rather than bright: blue carries little brightness, so its grey value never
  // passes 40 (the palette shift away from the centre adds at most 30 more), the relief's edges
  // show as shifts of colour, and the grey text added over any of it stands far out. The cyan
  // and white of the picture come from the sweep's rims and grid and from the flares.
  struct Stop {
    int index;
    art::Rgb colour;  // 0..63
  };
  const Stop stops[] = {{0, {0, 0, 0}},    {4, {3, 0, 9}},    {14, {9, 1, 24}},  {35, {15, 1, 40}},
                        {70, {13, 2, 52}}, {100, {8, 3, 60}}, {127, {9, 5, 63}}, {255, {9, 5, 63}}};
  std::vector<uint8_t> out;
  for (int i = 0; i < 256; ++i) {
    int s = 0;
    while (stops[s + 1].index < i) ++s;
    const Stop& a = stops[s];
    const Stop& b = stops[s + 1];
    const double t = static_cast<double>(i - a.index) / (b.index - a.index);
    const art::Rgb c = art::mixRgb(a.colour, b.colour, t);
    out.push_back(static_cast<uint8_t>(art::quantize(c.r, 63)));
    out.push_back(static_cast<uint8_t>(art::quantize(c.g, 63)));
    out.push_back(static_cast<uint8_t>(art::quantize(c.b, 63)));
  }
  return out;
}

}  // namespace assetgen
