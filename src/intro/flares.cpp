// Light flares: scaled, saturating adds of 64x64 pictures into the frame.
#include "intro/flares.h"

#include <cstddef>

#include "intro/frame.h"
#include "intro/intro_data.h"
#include "intro/layers.h"
#include "intro/motion_paths.h"
#include "intro/pixel_blend.h"

TrailFlare trailFlares[kTrailFlareCount] = {kInitialTrailFlares[0], kInitialTrailFlares[1],
                                            kInitialTrailFlares[2]};
int32_t shadowAnchorX = 0;
int32_t shadowAnchorY = 0;

namespace {

constexpr int kHalfFlare = kFlareSize / 2;

// One axis of the clipping: where drawing starts in the frame and in the picture, and how many
// pixels it covers. False when the square misses the frame on this axis.
struct Span {
  int32_t frameStart;
  int32_t pictureStart;
  int32_t length;
};

bool clipSpan(int64_t start, int32_t frameSize, Span& span) {
  if (start <= -kFlareSize || start >= frameSize) return false;
  const int32_t s = static_cast<int32_t>(start);
  if (s < 0) {
    span = {0, -s, kFlareSize + s};
  } else if (s > frameSize - kFlareSize) {
    span = {s, 0, frameSize - s};
  } else {
    span = {s, 0, kFlareSize};
  }
  return true;
}

#if VABRIX_PIXEL_SIMD
// Sixteen bytes each scaled by strength / 256 (rounded down), exactly the multiply table's
// entries: a product of two bytes fits 16 bits.
inline __m128i scaleBytes(__m128i bytes, __m128i strength) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i low = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(bytes, zero), strength), 8);
  const __m128i high = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(bytes, zero), strength), 8);
  return _mm_packus_epi16(low, high);
}
#endif

template <int BytesPerPixel>
void addRows(const Span& columns, const Span& rows, const uint8_t* picture, int32_t strength) {
  const uint8_t* scale = MultiplyTable[strength];
  const int32_t rowBytes = columns.length * BytesPerPixel;
  for (int32_t r = 0; r < rows.length; ++r) {
    uint8_t* out =
        BackBuffer + static_cast<size_t>((rows.frameStart + r) * kFrameWidth + columns.frameStart) *
                         BytesPerPixel;
    const uint8_t* in =
        picture + static_cast<size_t>((rows.pictureStart + r) * kFlareSize + columns.pictureStart) *
                      BytesPerPixel;
    int32_t done = 0;
#if VABRIX_PIXEL_SIMD
    // Four 4-byte pixels or sixteen bytes of 3-byte pixels at a time; at 4 bytes per pixel the
    // fourth byte of each picture pixel is masked out, so the frame's fourth byte gains 0.
    const __m128i factor = _mm_set1_epi16(static_cast<int16_t>(strength));
    const __m128i keep = BytesPerPixel == 4 ? colourBytes4() : _mm_set1_epi8(-1);
    for (; done + 16 <= rowBytes; done += 16) {
      const __m128i scaled = _mm_and_si128(scaleBytes(load16(in + done), factor), keep);
      store16(out + done, _mm_adds_epu8(load16(out + done), scaled));
    }
#endif
    for (; done < rowBytes; done += BytesPerPixel) {
      for (int k = 0; k < 3; ++k) {  // blue, green, red; a fourth byte is left alone
        out[done + k] = addSaturated(out[done + k], scale[in[done + k]]);
      }
    }
  }
}

// Twice the point's distance from the centre column or from the centre row, whichever is
// larger.
int64_t centreDistance(int64_t column, int64_t row) {
  const int64_t horizontal = magnitude(2 * column - kFrameWidth);
  const int64_t vertical = magnitude(2 * row - kFrameHeight);
  return horizontal > vertical ? horizontal : vertical;
}

int32_t limitStrength(int64_t strength) {
  return static_cast<int32_t>(strength > 255 ? 255 : strength);
}

// Draws a flare at the point reflected through the screen centre.
void addMirrorFlare(int64_t column, int64_t row, const uint8_t* picture, int64_t weight) {
  const int32_t strength = limitStrength(weight * centreDistance(column, row));
  addFlare(static_cast<int32_t>(kFrameWidth - column), static_cast<int32_t>(kFrameHeight - row),
           picture, strength);
}

}  // namespace

void addFlare(int32_t centreX, int32_t centreY, const uint8_t* picture, int32_t strength) {
  Span columns;
  Span rows;
  if (!clipSpan(int64_t{centreX} - kHalfFlare, kFrameWidth, columns)) return;
  if (!clipSpan(int64_t{centreY} - kHalfFlare, kFrameHeight, rows)) return;
  // Strengths outside 0 to 255 would select a row outside the multiply table.
  if (strength < 0) strength = 0;
  if (strength > 255) strength = 255;
  if (frameBytesPerPixel() == 4) {
    addRows<4>(columns, rows, picture, strength);
  } else {
    addRows<3>(columns, rows, picture, strength);
  }
}

void drawMirrorFlares() {
  const MotionState& m = motionState;
  addMirrorFlare(m.anchorAX, m.anchorARow / kFrameWidth, FlarePixels[0], 2);
  addMirrorFlare(m.anchorBX, m.anchorBRow / kFrameWidth, FlarePixels[0], 4);
  const int32_t lightRow = m.lightRow / kFrameWidth;
  addMirrorFlare(m.lightX, lightRow, FlarePixels[1], 1);
  // The text shadow follows the light's mirror point.
  shadowAnchorX = kFrameWidth - m.lightX;
  shadowAnchorY = kFrameHeight - lightRow;
}

void drawTrailFlares() {
  for (int r = 0; r < kTrailFlareCount; ++r) {
    addFlare(trailFlares[r].x, trailFlares[r].y, FlarePixels[2], 255 >> r);
  }
  // Each record then moves one step along the light's own paths.
  for (TrailFlare& t : trailFlares) {
    t.x = PathX[t.pathIndexX] + kFrameWidth / 2;
    t.pathIndexX = nextPathIndex(t.pathIndexX, kPathXLength);
    t.y = (PathY[t.pathIndexY] >> 1) + kFrameHeight / 2;
    t.pathIndexY = nextPathIndex(t.pathIndexY, kPathYLength);
  }
}
