// Small helpers for the layers' saturating byte blends. With SSE2 four 4-byte pixels (or
// sixteen 3-byte ones) are blended at once; every routine also has a plain byte-by-byte form
// with the same result, which alone is built without SSE2 or with VABRIX_NO_SIMD.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) && !defined(VABRIX_NO_SIMD)
#include <emmintrin.h>
#define VABRIX_PIXEL_SIMD 1
#else
#define VABRIX_PIXEL_SIMD 0
#endif

inline uint8_t addSaturated(uint8_t a, uint32_t b) {
  const uint32_t sum = a + b;
  return static_cast<uint8_t>(sum > 255 ? 255 : sum);
}

inline uint8_t subtractSaturated(uint8_t a, uint32_t b) {
  return static_cast<uint8_t>(a > b ? a - b : 0);
}

inline int64_t magnitude(int64_t v) {
  return v < 0 ? -v : v;
}

#if VABRIX_PIXEL_SIMD
// The blue, green and red bytes of four 4-byte pixels; the fourth byte of each is left out.
inline __m128i colourBytes4() {
  return _mm_set1_epi32(0x00FFFFFF);
}

// Four mask bytes (non-zero: set) widened to the colour bytes of four 4-byte pixels.
inline __m128i pixelMask4(const uint8_t* mask) {
  int32_t bits;
  std::memcpy(&bits, mask, sizeof bits);
  __m128i m = _mm_cvtsi32_si128(bits);
  m = _mm_unpacklo_epi8(m, m);
  m = _mm_unpacklo_epi16(m, m);
  const __m128i clear = _mm_cmpeq_epi8(m, _mm_setzero_si128());
  return _mm_andnot_si128(clear, colourBytes4());
}

// Each byte shifted right by 1 (or 3), as bytes.
inline __m128i halfBytes(__m128i v) {
  return _mm_and_si128(_mm_srli_epi16(v, 1), _mm_set1_epi8(0x7F));
}
inline __m128i eighthBytes(__m128i v) {
  return _mm_and_si128(_mm_srli_epi16(v, 3), _mm_set1_epi8(0x1F));
}

inline __m128i load16(const uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline void store16(uint8_t* p, __m128i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

// Sixteen mask bytes (non-zero: set) widened to four bytes each: four vectors of four pixels,
// every byte of a set pixel 0xFF.
struct PixelMasks16 {
  __m128i v[4];
};
inline PixelMasks16 pixelMasks16(const uint8_t* mask) {
  const __m128i set = _mm_xor_si128(
      _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(mask)), _mm_setzero_si128()),
      _mm_set1_epi8(-1));
  const __m128i low = _mm_unpacklo_epi8(set, set);
  const __m128i high = _mm_unpackhi_epi8(set, set);
  return {{_mm_unpacklo_epi16(low, low), _mm_unpackhi_epi16(low, low),
           _mm_unpacklo_epi16(high, high), _mm_unpackhi_epi16(high, high)}};
}

// The masks of eight 3-byte pixels, indexed by eight mask bits (bit k: pixel k set): 24 bytes,
// 0xFF for each byte of a set pixel, then 8 zero bytes.
inline constexpr std::array<std::array<uint8_t, 32>, 256> kPixelMasks3x8 = [] {
  std::array<std::array<uint8_t, 32>, 256> table{};
  for (int bits = 0; bits < 256; ++bits) {
    for (int b = 0; b < 24; ++b) {
      table[static_cast<size_t>(bits)][static_cast<size_t>(b)] =
          (bits >> (b / 3) & 1) != 0 ? 0xFF : 0;
    }
  }
  return table;
}();

// Sixteen mask bytes (non-zero: set) widened to the 48 bytes of sixteen 3-byte pixels, 0xFF for
// each byte of a set pixel.
inline void pixelMasks3x16(const uint8_t* mask, __m128i out[3]) {
  const __m128i clear =
      _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(mask)), _mm_setzero_si128());
  const auto set = static_cast<uint32_t>(~_mm_movemask_epi8(clear));
  const uint8_t* first = kPixelMasks3x8[set & 0xFF].data();
  const uint8_t* second = kPixelMasks3x8[(set >> 8) & 0xFF].data();
  out[0] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first));
  out[1] =
      _mm_or_si128(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(first + 16)),
                   _mm_slli_si128(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(second)), 8));
  out[2] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(second + 8));
}

// The colour bytes of four 4-byte pixels packed to 3 bytes each: twelve bytes, the top four
// zero. Each 8-byte half packs its two pixels into six bytes, then the upper half moves down.
inline __m128i packPixels3(__m128i v) {
  const __m128i first = _mm_set_epi32(0, 0x00FFFFFF, 0, 0x00FFFFFF);
  const __m128i second = _mm_set_epi32(0x0000FFFF, static_cast<int32_t>(0xFF000000u), 0x0000FFFF,
                                       static_cast<int32_t>(0xFF000000u));
  const __m128i halves =
      _mm_or_si128(_mm_and_si128(v, first), _mm_and_si128(_mm_srli_epi64(v, 8), second));
  const __m128i lowHalf = _mm_set_epi32(0, 0, -1, -1);
  return _mm_or_si128(_mm_and_si128(halves, lowHalf),
                      _mm_srli_si128(_mm_andnot_si128(lowHalf, halves), 2));
}

// Sixteen 4-byte pixels (a, b, c, d: four each) as the 48 bytes of sixteen 3-byte pixels.
struct Pixels3x16 {
  __m128i v[3];
};
inline Pixels3x16 packPixels3x16(__m128i a, __m128i b, __m128i c, __m128i d) {
  const __m128i pa = packPixels3(a);
  const __m128i pb = packPixels3(b);
  const __m128i pc = packPixels3(c);
  const __m128i pd = packPixels3(d);
  return {{_mm_or_si128(pa, _mm_slli_si128(pb, 12)),
           _mm_or_si128(_mm_srli_si128(pb, 4), _mm_slli_si128(pc, 8)),
           _mm_or_si128(_mm_srli_si128(pc, 8), _mm_slli_si128(pd, 4))}};
}
#endif

// The masked half-strength add: half of each colour byte of the picture's pixel is added to the
// frame's, saturating, where the mask byte is not zero. count pixels of Bytes bytes each in the
// frame and in the picture; a fourth byte is left alone.
template <int Bytes>
inline void addHalfMasked(uint8_t* frame, const uint8_t* picture, const uint8_t* mask,
                          int32_t count) {
  int32_t x = 0;
#if VABRIX_PIXEL_SIMD
  if constexpr (Bytes == 4) {
    for (; x + 4 <= count; x += 4) {
      const __m128i add = _mm_and_si128(halfBytes(load16(picture + x * 4)), pixelMask4(mask + x));
      store16(frame + x * 4, _mm_adds_epu8(load16(frame + x * 4), add));
    }
  } else {
    // Sixteen 3-byte pixels at a time, the mask widened by table look-up.
    for (; x + 16 <= count; x += 16) {
      __m128i m[3];
      pixelMasks3x16(mask + x, m);
      for (int k = 0; k < 3; ++k) {
        const __m128i add = _mm_and_si128(halfBytes(load16(picture + x * 3 + 16 * k)), m[k]);
        store16(frame + x * 3 + 16 * k, _mm_adds_epu8(load16(frame + x * 3 + 16 * k), add));
      }
    }
  }
#endif
  for (; x < count; ++x) {
    if (mask[x] == 0) continue;
    const uint8_t* p = picture + x * Bytes;
    uint8_t* f = frame + x * Bytes;
    for (int b = 0; b < 3; ++b) f[b] = addSaturated(f[b], p[b] >> 1);
  }
}
