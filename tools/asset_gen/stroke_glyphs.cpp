/*
 * Turns each glyph's text into polylines once, then draws a character by placing its polylines in
 * a box as pen segments and covering every pixel sample that lies within the pen radius of a
 * segment. parseStrokes reads the strings, glyphTable caches the result for the 128 ASCII codes,
 * placeSegments maps the 10 by 30 units to pixels, and drawGlyph samples each pixel and tests the
 * samples with insideSegments. Elliptic pens come from dividing every vertical coordinate by
 * penAspect, so the round-pen distance test serves unchanged.
 */
#include "stroke_glyphs.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>

namespace assetgen {

namespace {

// One table entry; y may go past 30 below the base line, as the comma's tail reaches 33.
struct GlyphSource {
  char c;
  const char* strokes;  // "x,y x,y | x,y ..." polylines separated by '|'
};

// Squared-off capitals with 45-degree corners: they stay readable when drawn very narrow.
constexpr GlyphSource kGlyphSources[] = {
    {'A', "0,30 0,4 3,0 7,0 10,4 10,30 | 0,16 10,16"},
    {'B', "0,0 7,0 10,3 10,12 7,15 0,15 | 7,15 10,18 10,27 7,30 0,30 0,0"},
    {'C', "10,4 7,0 3,0 0,3 0,27 3,30 7,30 10,26"},
    {'D', "0,0 6,0 10,4 10,26 6,30 0,30 0,0"},
    {'E', "10,0 0,0 0,30 10,30 | 0,15 7,15"},
    {'F', "10,0 0,0 0,30 | 0,15 7,15"},
    {'G', "10,4 7,0 3,0 0,3 0,27 3,30 10,30 10,16 5,16"},
    {'H', "0,0 0,30 | 10,0 10,30 | 0,15 10,15"},
    {'I', "5,0 5,30"},
    {'J', "10,0 10,27 7,30 3,30 0,27 0,22"},
    {'K', "0,0 0,30 | 10,0 10,3 3,15 0,15 | 3,15 10,27 10,30"},
    {'L', "0,0 0,30 10,30"},
    {'M', "0,30 0,0 5,17 10,0 10,30"},
    {'N', "0,30 0,0 10,30 10,0"},
    {'O', "3,0 7,0 10,3 10,27 7,30 3,30 0,27 0,3 3,0"},
    {'P', "0,30 0,0 7,0 10,3 10,12 7,15 0,15"},
    {'Q', "3,0 7,0 10,3 10,27 7,30 3,30 0,27 0,3 3,0 | 6,23 10,30"},
    {'R', "0,30 0,0 7,0 10,3 10,12 7,15 0,15 | 7,15 10,18 10,30"},
    {'S', "10,3 7,0 3,0 0,3 0,12 3,15 7,15 10,18 10,27 7,30 3,30 0,27"},
    {'T', "0,0 10,0 | 5,0 5,30"},
    {'U', "0,0 0,27 3,30 7,30 10,27 10,0"},
    {'V', "0,0 0,17 5,30 10,17 10,0"},
    {'W', "0,0 0,30 5,13 10,30 10,0"},
    {'X', "0,0 10,30 | 10,0 0,30"},
    {'Y', "0,0 0,10 5,16 10,10 10,0 | 5,16 5,30"},
    {'Z', "0,0 10,0 10,5 0,25 0,30 10,30"},
    {'1', "2,6 7,0 7,30 | 2,30 10,30"},
    {'2', "0,4 3,0 7,0 10,3 10,12 0,25 0,30 10,30"},
    {'3', "0,3 3,0 7,0 10,3 10,12 7,15 3,15 | 7,15 10,18 10,27 7,30 3,30 0,27"},
    {'4', "7,30 7,0 0,20 0,21 10,21"},
    {'5', "10,0 0,0 0,14 7,14 10,17 10,27 7,30 3,30 0,27"},
    {'6', "10,3 7,0 3,0 0,3 0,27 3,30 7,30 10,27 10,17 7,14 0,14"},
    {'7', "0,0 10,0 10,5 4,30"},
    {'8', "3,15 0,12 0,3 3,0 7,0 10,3 10,12 7,15 3,15 0,18 0,27 3,30 7,30 10,27 10,18 7,15"},
    {'9', "0,27 3,30 7,30 10,27 10,3 7,0 3,0 0,3 0,13 3,16 10,16"},
    {'0', "4,0 6,0 10,5 10,25 6,30 4,30 0,25 0,5 4,0"},
    {'+', "5,9 5,23 | 0,16 10,16"},
    {'-', "1,16 9,16"},
    {'/', "0,30 10,0"},
    {'%', "0,1 4,1 4,9 0,9 0,1 | 6,21 10,21 10,29 6,29 6,21 | 10,0 0,30"},
    {'=', "0,11 10,11 | 0,21 10,21"},
    {'!', "5,0 5,21 | 5,28 5,30"},
    {'?', "0,4 3,0 7,0 10,3 10,10 5,15 5,21 | 5,28 5,30"},
    {'.', "5,28 5,30"},
    {',', "5,27 5,30 3,33"},
    {'(', "9,0 4,5 4,25 9,30"},
    {')', "1,0 6,5 6,25 1,30"},
    {'&', "10,30 2,11 2,4 5,0 7,0 10,4 10,9 0,20 0,27 3,30 6,30 10,23"},
    {'\'', "5,0 5,8"},
    {'*', "5,7 5,21 | 0,10 10,18 | 10,10 0,18"},
    {'#', "3,4 3,28 | 7,4 7,28 | 0,11 10,11 | 0,21 10,21"},
    {':', "5,9 5,11 | 5,26 5,28"},
    {'@', "7,20 3,20 3,10 7,10 7,22 10,22 10,3 7,0 3,0 0,3 0,27 3,30 10,30"},
};

// Starts with one open polyline, so text without '|' yields exactly one; each '|' opens another
// and spaces only separate pairs. A pair is read as x, then one skipped character, then y: "0,16
// 10,16" gives one polyline {(0,16), (10,16)}. The text is expected in exactly this form.
std::vector<Polyline> parseStrokes(const char* text) {
  std::vector<Polyline> lines(1);
  const char* p = text;
  while (*p != '\0') {
    if (*p == ' ') {
      ++p;
    } else if (*p == '|') {
      lines.emplace_back();
      ++p;
    } else {
      char* end = nullptr;
      const double x = std::strtod(p, &end);
      p = end + 1;  // the comma
      const double y = std::strtod(p, &end);
      p = end;
      lines.back().push_back({x, y});
    }
  }
  return lines;
}

// Builds the table on the first call, as a function-local static initialised once, and returns the
// same table afterwards; codes without an entry in kGlyphSources, such as the space or lower-case
// letters, keep an empty vector.
const std::array<std::vector<Polyline>, 128>& glyphTable() {
  static const std::array<std::vector<Polyline>, 128> table = [] {
    std::array<std::vector<Polyline>, 128> t;
    for (const GlyphSource& g : kGlyphSources)
      t[static_cast<unsigned char>(g.c)] = parseStrokes(g.strokes);
    return t;
  }();
  return table;
}

// A segment from (x0, y0) along (dx, dy), with its squared length kept for the projection in
// insideSegments; y values are rows divided by penAspect.
struct PixelSegment {
  double x0, y0, dx, dy, length2;
};

// sx puts unit 0 at left + radius and unit 10 at left + width - radius: width 14 and radius 2 give
// sx = 1. Vertically the same holds once multiplied back by penAspect: radius 1, aspect 2 and
// height 34 give ry = 2 and sy = 0.5, so unit 30 lands at top/2 + 16, which is row top + 32 = top
// + height - ry.
std::vector<PixelSegment> placeSegments(char c, const GlyphBox& box) {
  std::vector<PixelSegment> segments;
  // Rows are measured in units of the pen's aspect, so that a round pen in that space is the
  // elliptic pen on the picture.
  const double ry = box.radius * box.penAspect;
  const double sx = (box.width - 2.0 * box.radius) / 10.0;
  const double sy = (box.height - 2.0 * ry) / 30.0 / box.penAspect;
  const double top = box.top / box.penAspect;
  for (const Polyline& line : glyphStrokes(c)) {
    for (size_t i = 0; i < line.size(); ++i) {
      const StrokePoint a = line[i];
      // Each point is joined to the next; the last point is paired with itself, a zero-length
      // segment, so even a one-point polyline draws a round dot.
      const StrokePoint b = line[i + 1 < line.size() ? i + 1 : i];
      const double x0 = box.left + box.radius + a.x * sx;
      const double y0 = top + box.radius + a.y * sy;
      const double x1 = box.left + box.radius + b.x * sx;
      const double y1 = top + box.radius + b.y * sy;
      segments.push_back({x0, y0, x1 - x0, y1 - y0, (x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0)});
    }
  }
  return segments;
}

// t is the point's projection onto the segment, clamped to 0..1 so the ends become round caps; the
// squared distance to that nearest point is compared with radius2. For a zero-length segment t
// stays 0 and the distance is to (x0, y0). Returns at the first segment that covers the point.
bool insideSegments(const std::vector<PixelSegment>& segments, double radius2, double x, double y) {
  for (const PixelSegment& s : segments) {
    const double px = x - s.x0;
    const double py = y - s.y0;
    double t = 0.0;
    if (s.length2 > 0.0) {
      t = (px * s.dx + py * s.dy) / s.length2;
      t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
    }
    const double ex = px - t * s.dx;
    const double ey = py - t * s.dy;
    if (ex * ex + ey * ey <= radius2) return true;
  }
  return false;
}

}  // namespace

// Masking with 127 keeps the index inside the table; a byte above 127 reads the entry of its low
// seven bits.
const std::vector<Polyline>& glyphStrokes(char c) {
  return glyphTable()[static_cast<unsigned char>(c) & 127];
}

void drawGlyph(Coverage& picture, char c, const GlyphBox& box, int samples) {
  const std::vector<PixelSegment> segments = placeSegments(c, box);
  // Characters without strokes, like the space, leave the picture untouched.
  if (segments.empty()) return;
  const double pen = box.radius + box.grow;
  const double radius2 = pen * pen;
  // The scan covers the box plus reach pixels on each side, enough for pens widened by grow; the
  // lower bound scales that margin by penAspect and adds 4 rows, and every bound is clipped to the
  // picture.
  const int reach = static_cast<int>(std::max(box.grow, 0.0)) + 2;
  const int x0 = std::max(0, static_cast<int>(box.left) - reach);
  const int y0 = std::max(0, static_cast<int>(box.top) - reach);
  const int x1 = std::min(picture.width, static_cast<int>(box.left + box.width) + reach + 1);
  const int y1 =
      std::min(picture.height, static_cast<int>(box.top + box.height + reach * box.penAspect) + 4);
  const double step = 1.0 / samples;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      int hits = 0;
      for (int sy = 0; sy < samples; ++sy) {
        for (int sx = 0; sx < samples; ++sx) {
          // Samples sit at the centres of a samples-by-samples grid; dividing y by penAspect
          // brings each one into the space of placeSegments, where the pen is round.
          if (insideSegments(segments, radius2, x + (sx + 0.5) * step,
                             (y + (sy + 0.5) * step) / box.penAspect))
            ++hits;
        }
      }
      // With samples 4 there are 16 samples, and 12 hits give 0.75; keeping the larger of old and
      // new lets overlapping strokes or glyphs never sum past 1.
      const double share = static_cast<double>(hits) / (samples * samples);
      if (share > picture.at(x, y)) picture.at(x, y) = share;
    }
  }
}

}  // namespace assetgen
