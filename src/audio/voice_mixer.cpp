// The eight mixing routines, generated from one template over the three choices and the
// instruction set: plain C++, SSE2 (four output frames at a time) and AVX2 (eight at a time).
#include "audio/voice_mixer.h"

#include <cstring>

#if VABRIX_MIX_SSE2
#include <emmintrin.h>
#endif
#if VABRIX_MIX_AVX2
#include <immintrin.h>
#endif

namespace {

enum class Isa { kScalar, kSse2, kAvx2 };

// Brings a sample value index at or past the end back into the sample: a looping sample moves back
// by the loop length as often as needed (a step longer than the loop passes the end by more than
// one loop); a one-shot sample has ended. Returns false when the voice has ended.
inline bool foldIntoLoop(uint64_t& index, uint64_t end, uint64_t loopLength) {
  if (loopLength == 0) return false;
  const uint64_t loopStart = end - loopLength;
  index -= loopLength;  // the common case: once
  if (index >= end) index = loopStart + (index - loopStart) % loopLength;
  return true;
}

// The vector forms take whole blocks of output frames inside one stretch (no end within it).
// Their volumes are "narrow" when both are below 2^14: then a sample value and its
// interpolation term fit
// 16-bit lanes and one multiply-add gives s0 x v + d x 2v = s x v exactly; wider volumes take
// full 32-bit products, wrapping like the plain form's.
constexpr uint32_t kNarrowVolumeLimit = 0x4000;
// The vector forms keep per-lane sample value indices in 32 bits and advance them by a block's
// step, whose integer part must fit 32 bits: steps of 2^24 sample values and more take the
// plain form.
constexpr uint32_t kVectorStepLimit = 0x1000000;

#if VABRIX_MIX_SSE2

// Per lane, floor(delta x w / 2^32) for a signed delta and 0 <= w < 2^31.
inline __m128i mulHighSigned(__m128i delta, __m128i w) {
  const __m128i even = _mm_mul_epu32(delta, w);
  const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(delta, 32), _mm_srli_epi64(w, 32));
  const __m128i highDwords = _mm_set_epi32(-1, 0, -1, 0);
  const __m128i high = _mm_or_si128(_mm_srli_epi64(even, 32), _mm_and_si128(odd, highDwords));
  // The unsigned product of a negative delta holds 2^32 x w too much.
  return _mm_sub_epi32(high, _mm_and_si128(_mm_srai_epi32(delta, 31), w));
}

// Per lane, the low 32 bits of a x v, v being the same in every lane.
inline __m128i mulLow(__m128i a, __m128i v) {
  const __m128i even = _mm_mul_epu32(a, v);
  const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), v);
  return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                            _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
}

inline uint32_t load32(const int16_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// Writes (or adds) four values at out.
template <bool kStore>
inline void put4(int32_t* out, __m128i values) {
  auto* p = reinterpret_cast<__m128i*>(out);
  if constexpr (kStore) {
    _mm_storeu_si128(p, values);
  } else {
    _mm_storeu_si128(p, _mm_add_epi32(_mm_loadu_si128(p), values));
  }
}

// Mixes blocks x 4 output frames from the 32.32 position; returns the position after them. The
// sample value indices come from plain 32-bit arithmetic, the fractions (for the interpolation
// weights) advance in the vector as well.
template <bool kStereo, bool kStore, bool kInterpolate, bool kNarrow>
uint64_t mixBlocksSse2(const int16_t* data, int32_t* out, uint64_t position, uint64_t step,
                       uint32_t blocks, uint32_t leftVolume, uint32_t rightVolume) {
  const auto stepFrac = static_cast<uint32_t>(step);
  __m128i frac = _mm_set_epi32(static_cast<int32_t>(static_cast<uint32_t>(position) + 3 * stepFrac),
                               static_cast<int32_t>(static_cast<uint32_t>(position) + 2 * stepFrac),
                               static_cast<int32_t>(static_cast<uint32_t>(position) + stepFrac),
                               static_cast<int32_t>(static_cast<uint32_t>(position)));
  const __m128i blockFrac = _mm_set1_epi32(static_cast<int32_t>(4 * stepFrac));
  const auto left = static_cast<int32_t>(leftVolume);
  const auto right = static_cast<int32_t>(rightVolume);
  // Narrow multipliers: (v, 2v) word pairs for interpolated (s0, d) pairs, (v, 0) for sample
  // values.
  const __m128i leftPair = _mm_set1_epi32(kInterpolate ? left | (left << 17) : left);
  const __m128i rightPair = _mm_set1_epi32(kInterpolate ? right | (right << 17) : right);
  const __m128i leftWide = _mm_set1_epi32(left);
  const __m128i rightWide = _mm_set1_epi32(right);
  const __m128i lowWords = _mm_set1_epi32(0xFFFF);
  const __m128i differenceWords = _mm_set1_epi32(0x0001FFFF);

  // The sample value index and fraction apart, in 32 bits each: the fraction's carry moves the
  // index.
  auto valueIndex = static_cast<uint32_t>(position >> 32);
  auto fraction = static_cast<uint32_t>(position);
  const auto stepInt = static_cast<uint32_t>(step >> 32);
  const auto advance = [&]() {
    const uint32_t index = valueIndex;
    fraction += stepFrac;
    valueIndex += stepInt + (fraction < stepFrac ? 1 : 0);
    return index;
  };

  for (uint32_t b = 0; b < blocks; ++b) {
    const uint32_t i0 = advance();
    const uint32_t i1 = advance();
    const uint32_t i2 = advance();
    const uint32_t i3 = advance();
    __m128i s;  // the sample values (wide), or (s0, d) word pairs (narrow)
    if constexpr (kInterpolate) {
      // Each lane: s0 in the low word, s1 in the high word.
      const __m128i pairs = _mm_unpacklo_epi64(
          _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int32_t>(load32(data + i0))),
                             _mm_cvtsi32_si128(static_cast<int32_t>(load32(data + i1)))),
          _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int32_t>(load32(data + i2))),
                             _mm_cvtsi32_si128(static_cast<int32_t>(load32(data + i3)))));
      // s1 - s0 in one multiply-add of the pair by (-1, 1).
      const __m128i delta = _mm_madd_epi16(pairs, differenceWords);
      const __m128i d = mulHighSigned(delta, _mm_srli_epi32(frac, 1));
      if constexpr (kNarrow) {
        s = _mm_or_si128(_mm_and_si128(pairs, lowWords), _mm_slli_epi32(d, 16));
      } else {
        const __m128i s0 = _mm_srai_epi32(_mm_slli_epi32(pairs, 16), 16);
        s = _mm_add_epi32(s0, _mm_add_epi32(d, d));
      }
      frac = _mm_add_epi32(frac, blockFrac);
    } else {
      // Each lane: the sample value in the low word, zero (narrow) or its sign (wide) above.
      __m128i words = _mm_setzero_si128();
      words = _mm_insert_epi16(words, data[i0], 0);
      words = _mm_insert_epi16(words, data[i1], 2);
      words = _mm_insert_epi16(words, data[i2], 4);
      words = _mm_insert_epi16(words, data[i3], 6);
      s = kNarrow ? words : _mm_srai_epi32(_mm_slli_epi32(words, 16), 16);
    }

    if constexpr (kStereo) {
      if constexpr (kNarrow) {
        const __m128i low = _mm_unpacklo_epi32(s, s);
        const __m128i high = _mm_unpackhi_epi32(s, s);
        const __m128i pair = _mm_unpacklo_epi64(leftPair, rightPair);
        const __m128i volumes = _mm_shuffle_epi32(pair, _MM_SHUFFLE(2, 0, 2, 0));
        put4<kStore>(out, _mm_madd_epi16(low, volumes));
        put4<kStore>(out + 4, _mm_madd_epi16(high, volumes));
      } else {
        const __m128i l = mulLow(s, leftWide);
        const __m128i r = mulLow(s, rightWide);
        put4<kStore>(out, _mm_unpacklo_epi32(l, r));
        put4<kStore>(out + 4, _mm_unpackhi_epi32(l, r));
      }
      out += 8;
    } else {
      put4<kStore>(out, kNarrow ? _mm_madd_epi16(s, leftPair) : mulLow(s, leftWide));
      out += 4;
    }
  }
  (void)lowWords;
  (void)rightPair;
  (void)rightWide;
  (void)leftWide;
  (void)leftPair;
  (void)differenceWords;
  return (uint64_t{valueIndex} << 32) | fraction;
}

#endif  // VABRIX_MIX_SSE2

#if VABRIX_MIX_AVX2

#define VABRIX_AVX2 __attribute__((target("avx2")))

// Per lane, floor(delta x w / 2^32) for a signed delta and 0 <= w < 2^31. The odd lanes move
// down by dword shuffles, which run beside the block's shifts and multiplies.
VABRIX_AVX2 inline __m256i mulHighSigned8(__m256i delta, __m256i w) {
  constexpr int kOddDown = _MM_SHUFFLE(3, 3, 1, 1);
  const __m256i even = _mm256_mul_epi32(delta, w);
  const __m256i odd =
      _mm256_mul_epi32(_mm256_shuffle_epi32(delta, kOddDown), _mm256_shuffle_epi32(w, kOddDown));
  return _mm256_blend_epi32(_mm256_shuffle_epi32(even, kOddDown), odd, 0xAA);
}

template <bool kStore>
VABRIX_AVX2 inline void put8(int32_t* out, __m256i values) {
  auto* p = reinterpret_cast<__m256i*>(out);
  if constexpr (kStore) {
    _mm256_storeu_si256(p, values);
  } else {
    _mm256_storeu_si256(p, _mm256_add_epi32(_mm256_loadu_si256(p), values));
  }
}

// Mixes blocks x 8 output frames. Each lane keeps its sample value index and fraction in 32
// bits; a block advances them by eight steps, the fraction's carry moving the index on by one
// more value. The sample values are gathered as 32-bit pairs (the value and the one after it, at
// worst the guard value).
template <bool kStereo, bool kStore, bool kInterpolate, bool kNarrow>
VABRIX_AVX2 uint64_t mixBlocksAvx2(const int16_t* data, int32_t* out, uint64_t position,
                                   uint64_t step, uint32_t blocks, uint32_t leftVolume,
                                   uint32_t rightVolume) {
  alignas(32) uint32_t startIndex[8];
  alignas(32) uint32_t startFrac[8];
  uint64_t lane = position;
  for (int i = 0; i < 8; ++i) {
    startIndex[i] = static_cast<uint32_t>(lane >> 32);
    startFrac[i] = static_cast<uint32_t>(lane);
    lane += step;
  }
  __m256i index = _mm256_load_si256(reinterpret_cast<const __m256i*>(startIndex));
  __m256i frac = _mm256_load_si256(reinterpret_cast<const __m256i*>(startFrac));
  const uint64_t blockStep = step * 8;
  const __m256i blockInt = _mm256_set1_epi32(static_cast<int32_t>(blockStep >> 32));
  const __m256i blockFrac = _mm256_set1_epi32(static_cast<int32_t>(blockStep));
  const __m256i bias = _mm256_set1_epi32(INT32_MIN);
  const __m256i blockFracBiased = _mm256_xor_si256(blockFrac, bias);
  const auto left = static_cast<int32_t>(leftVolume);
  const auto right = static_cast<int32_t>(rightVolume);
  const __m256i leftPair = _mm256_set1_epi32(kInterpolate ? left | (left << 17) : left);
  const __m256i rightPair = _mm256_set1_epi32(kInterpolate ? right | (right << 17) : right);
  const __m256i leftWide = _mm256_set1_epi32(left);
  const __m256i rightWide = _mm256_set1_epi32(right);
  const __m256i stereoPair = _mm256_unpacklo_epi32(leftPair, rightPair);
  const __m256i stereoWide = _mm256_unpacklo_epi32(leftWide, rightWide);
  const __m256i firstFour = _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3);
  const __m256i lastFour = _mm256_setr_epi32(4, 4, 5, 5, 6, 6, 7, 7);
  const __m256i differenceWords = _mm256_set1_epi32(0x0001FFFF);
  const auto* base = reinterpret_cast<const int*>(data);
  const __m256i allLanes = _mm256_set1_epi32(-1);

  for (uint32_t b = 0; b < blocks; ++b) {
    // The gather merges into its destination register. A fresh zero there keeps each block
    // from waiting for the one before; the compiler, seeing a full mask, would drop it, so the
    // mask is hidden from it.
    __m256i mask = allLanes;
    __asm__("" : "+x"(mask));
    const __m256i pairs = _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), base, index, mask, 2);
    __m256i s;
    if constexpr (kInterpolate) {
      // s1 - s0 in one multiply-add of the pair by (-1, 1).
      const __m256i delta = _mm256_madd_epi16(pairs, differenceWords);
      const __m256i d = mulHighSigned8(delta, _mm256_srli_epi32(frac, 1));
      if constexpr (kNarrow) {
        s = _mm256_blend_epi16(pairs, _mm256_slli_epi32(d, 16), 0xAA);
      } else {
        const __m256i s0 = _mm256_srai_epi32(_mm256_slli_epi32(pairs, 16), 16);
        s = _mm256_add_epi32(s0, _mm256_add_epi32(d, d));
      }
    } else {
      // Narrow: the sample value after, in the high word, meets a zero multiplier.
      s = kNarrow ? pairs : _mm256_srai_epi32(_mm256_slli_epi32(pairs, 16), 16);
    }
    frac = _mm256_add_epi32(frac, blockFrac);
    const __m256i carry = _mm256_cmpgt_epi32(blockFracBiased, _mm256_xor_si256(frac, bias));
    index = _mm256_sub_epi32(_mm256_add_epi32(index, blockInt), carry);

    if constexpr (kStereo) {
      // Each sample value twice, then left and right volumes alternating.
      const __m256i low = _mm256_permutevar8x32_epi32(s, firstFour);
      const __m256i high = _mm256_permutevar8x32_epi32(s, lastFour);
      if constexpr (kNarrow) {
        put8<kStore>(out, _mm256_madd_epi16(low, stereoPair));
        put8<kStore>(out + 8, _mm256_madd_epi16(high, stereoPair));
      } else {
        put8<kStore>(out, _mm256_mullo_epi32(low, stereoWide));
        put8<kStore>(out + 8, _mm256_mullo_epi32(high, stereoWide));
      }
      out += 16;
    } else {
      put8<kStore>(out, kNarrow ? _mm256_madd_epi16(s, leftPair) : _mm256_mullo_epi32(s, leftWide));
      out += 8;
    }
  }
  (void)leftPair, (void)leftWide, (void)stereoPair, (void)stereoWide;
  (void)firstFour, (void)lastFour, (void)differenceWords;
  return position + blockStep * blocks;
}

#endif  // VABRIX_MIX_AVX2

// Mixes the output frames of a stretch that a vector form can take (whole blocks); returns how
// many.
template <Isa kIsa, bool kStereo, bool kStore, bool kInterpolate>
inline uint32_t mixVectorBlocks(const int16_t* data, int32_t*& out, uint64_t& position,
                                uint64_t step, uint32_t outputFrames, bool narrow,
                                uint32_t leftVolume, uint32_t rightVolume) {
#if VABRIX_MIX_AVX2
  if constexpr (kIsa == Isa::kAvx2) {
    const uint32_t blocks = outputFrames / 8;
    if (blocks > 0) {
      position = narrow ? mixBlocksAvx2<kStereo, kStore, kInterpolate, true>(
                              data, out, position, step, blocks, leftVolume, rightVolume)
                        : mixBlocksAvx2<kStereo, kStore, kInterpolate, false>(
                              data, out, position, step, blocks, leftVolume, rightVolume);
      out += blocks * 8 * (kStereo ? 2 : 1);
    }
    uint32_t done = blocks * 8;
    // Four of the last few output frames in the SSE2 form.
    if (outputFrames - done >= 4) {
      position = narrow ? mixBlocksSse2<kStereo, kStore, kInterpolate, true>(
                              data, out, position, step, 1, leftVolume, rightVolume)
                        : mixBlocksSse2<kStereo, kStore, kInterpolate, false>(
                              data, out, position, step, 1, leftVolume, rightVolume);
      out += 4 * (kStereo ? 2 : 1);
      done += 4;
    }
    return done;
  }
#endif
#if VABRIX_MIX_SSE2
  if constexpr (kIsa == Isa::kSse2) {
    const uint32_t blocks = outputFrames / 4;
    if (blocks == 0) return 0;
    position = narrow ? mixBlocksSse2<kStereo, kStore, kInterpolate, true>(
                            data, out, position, step, blocks, leftVolume, rightVolume)
                      : mixBlocksSse2<kStereo, kStore, kInterpolate, false>(
                            data, out, position, step, blocks, leftVolume, rightVolume);
    out += blocks * 4 * (kStereo ? 2 : 1);
    return blocks * 4;
  }
#endif
  (void)data, (void)out, (void)position, (void)step, (void)outputFrames, (void)narrow;
  (void)leftVolume, (void)rightVolume;
  return 0;
}

// The position is kept as one 64-bit value, sample value index and fraction (32.32), so each
// output frame advances it with one addition. A run is cut into stretches that end where the
// position reaches the sample's end, so the per-output-frame loop has no end test: a stretch is
// ceil(distance to the end / step) output frames, and the end is handled once after it. A vector
// form takes the stretch's whole blocks, the plain loop the few output frames after them.
template <Isa kIsa, bool kStereo, bool kStore, bool kInterpolate>
void mixRun(Channel& voice, uint32_t outputFrames) {
  const Sample& sample = *voice.sample;
  const int16_t* const data = sample.start;
  const uint64_t end = static_cast<uint64_t>(sample.end - data);
  // A looping sample whose loop would be empty cannot wrap; it ends like a one-shot sample.
  const uint64_t loopLength =
      (sample.flags & SampleFlag::kLooped) != 0 && sample.loopLength <= end ? sample.loopLength : 0;
  const int32_t leftVolume = static_cast<int32_t>(voice.leftVolume);
  const int32_t rightVolume = static_cast<int32_t>(voice.rightVolume);
  // Steps of 2^31 sample values and more (far beyond any pitch) are held below it, so that a
  // position before the end plus one step stays within 64 bits (sample data is below 2^31
  // sample values).
  const uint32_t stepInt = voice.stepInt < 0x80000000u ? voice.stepInt : 0x7FFFFFFFu;
  const uint64_t step = (uint64_t{stepInt} << 32) | voice.stepFrac;
  const uint64_t endPosition = end << 32;
  int32_t* out = module.mixAccumulator;
  const bool vector = kIsa != Isa::kScalar && stepInt < kVectorStepLimit;
  const bool narrow =
      voice.leftVolume < kNarrowVolumeLimit && (!kStereo || voice.rightVolume < kNarrowVolumeLimit);

  uint64_t index = static_cast<uint64_t>(voice.position - data);
  // A position handed over at or past the end is brought back before anything is read.
  bool ended = index >= end && !foldIntoLoop(index, end, loopLength);
  uint64_t position = (index << 32) | voice.positionFrac;

  uint32_t left = outputFrames;
  while (!ended && left > 0) {
    uint32_t stretch = left;
    if (step != 0) {
      const uint64_t distance = endPosition - position;
      const uint64_t toEnd = distance / step + (distance % step != 0 ? 1 : 0);
      if (toEnd < stretch) stretch = static_cast<uint32_t>(toEnd);
    }
    const uint32_t done = vector ? mixVectorBlocks<kIsa, kStereo, kStore, kInterpolate>(
                                       data, out, position, step, stretch, narrow, voice.leftVolume,
                                       voice.rightVolume)
                                 : 0;
#pragma GCC unroll 4
    for (uint32_t i = done; i < stretch; ++i) {
      const uint64_t valueIndex = position >> 32;
      int32_t value = data[valueIndex];
      if constexpr (kInterpolate) {
        // The next sample value is the guard value when this one is the last playable one.
        const int64_t delta = int64_t{data[valueIndex + 1]} - value;
        const int64_t weight = static_cast<uint32_t>(position) >> 1;
        value += static_cast<int32_t>((delta * weight) >> 32) * 2;
      }
      const int32_t leftValue = value * leftVolume;
      if constexpr (kStore) {
        out[0] = leftValue;
        if constexpr (kStereo) out[1] = value * rightVolume;
      } else {
        // Unsigned addition: a sum beyond 32 bits (only with amplifications far above the
        // intro's and many voices) wraps instead of being undefined.
        out[0] =
            static_cast<int32_t>(static_cast<uint32_t>(out[0]) + static_cast<uint32_t>(leftValue));
        if constexpr (kStereo) {
          out[1] = static_cast<int32_t>(static_cast<uint32_t>(out[1]) +
                                        static_cast<uint32_t>(value * rightVolume));
        }
      }
      out += kStereo ? 2 : 1;
      position += step;
    }
    left -= stretch;
    if (position >= endPosition) {
      index = position >> 32;
      if (foldIntoLoop(index, end, loopLength)) {
        position = (index << 32) | static_cast<uint32_t>(position);
      } else {
        ended = true;
      }
    }
  }

  if (ended) {
    voice.flags &= static_cast<uint8_t>(~ChannelFlag::kActive);
    if constexpr (kStore) {
      const uint32_t rest = left * (kStereo ? 2 : 1);
      for (uint32_t i = 0; i < rest; ++i) out[i] = 0;
    }
    return;
  }
  voice.position = data + (position >> 32);
  voice.positionFrac = static_cast<uint32_t>(position);
}

#define VABRIX_MIX_TABLE(isa)                                            \
  {                                                                      \
    mixRun<isa, false, false, false>, mixRun<isa, true, false, false>,   \
        mixRun<isa, false, true, false>, mixRun<isa, true, true, false>, \
        mixRun<isa, false, false, true>, mixRun<isa, true, false, true>, \
        mixRun<isa, false, true, true>, mixRun<isa, true, true, true>,   \
  }

}  // namespace

const MixRoutine mixVoiceScalar[8] = VABRIX_MIX_TABLE(Isa::kScalar);
#if VABRIX_MIX_SSE2
const MixRoutine mixVoiceSse2[8] = VABRIX_MIX_TABLE(Isa::kSse2);
#endif
#if VABRIX_MIX_AVX2
const MixRoutine mixVoiceAvx2[8] = VABRIX_MIX_TABLE(Isa::kAvx2);
#endif

bool mixerCpuHasAvx2() {
#if VABRIX_MIX_AVX2
  __builtin_cpu_init();  // may run before the library's own start-up code
  return __builtin_cpu_supports("avx2") != 0;
#else
  return false;
#endif
}

namespace {

const MixRoutine* bestMixForm() {
#if VABRIX_MIX_AVX2
  if (mixerCpuHasAvx2()) return mixVoiceAvx2;
#endif
#if VABRIX_MIX_SSE2
  return mixVoiceSse2;
#else
  return mixVoiceScalar;
#endif
}

const MixRoutine* const kBestMixForm = bestMixForm();

}  // namespace

// Picked once, when the program starts.
const MixRoutine mixVoice[8] = {kBestMixForm[0], kBestMixForm[1], kBestMixForm[2], kBestMixForm[3],
                                kBestMixForm[4], kBestMixForm[5], kBestMixForm[6], kBestMixForm[7]};

const char* mixVoiceForm() {
  if (mixVoice[0] == mixVoiceScalar[0]) return "scalar";
#if VABRIX_MIX_AVX2
  if (mixVoice[0] == mixVoiceAvx2[0]) return "avx2";
#endif
  return "sse2";
}
