// Small helpers for the layers' saturating byte blends. With SSE2 four 4-byte pixels are
// blended at once; every routine also has a plain byte-by-byte form with the same result.
#pragma once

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
#endif
