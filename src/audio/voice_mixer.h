// The voice mixer: renders one voice (a Channel) for a run of output frames into the mix
// accumulator. Eight routines, one per combination of three choices made once per run:
//   bit 0 (kMixStereo)      two values per output frame (left, right), else one;
//   bit 1 (kMixStore)       the run overwrites the accumulator, else it adds to it;
//   bit 2 (kMixInterpolate) linear interpolation between neighbouring sample values (steps
//                           below 1.0), else the value at the position, fraction ignored.
// Every run starts at the accumulator's first value. A one-shot sample that reaches its end
// clears the voice's active bit and ends the run (a store routine zeroes the rest of the run);
// a looping sample wraps into its loop.
//
// The routines exist in up to three forms with bit-identical results: the plain C++ form, an
// SSE2 form (wherever the compiler targets SSE2) and an AVX2 form (x86-64, used only when the
// CPU has AVX2). mixVoice holds the fastest form the machine runs, picked once at start-up.
#pragma once

#include <cstdint>

#include "music/module.h"

#if defined(__SSE2__) && !defined(VABRIX_NO_SIMD)
#define VABRIX_MIX_SSE2 1
#if defined(__x86_64__)
#define VABRIX_MIX_AVX2 1
#endif
#endif

inline constexpr uint32_t kMixStereo = 1;
inline constexpr uint32_t kMixStore = 2;
inline constexpr uint32_t kMixInterpolate = 4;

// Renders output frames (at least 1) of the voice into module.mixAccumulator.
using MixRoutine = void (*)(Channel& voice, uint32_t outputFrames);

// The eight routines, indexed by the three bits above.
extern const MixRoutine mixVoice[8];

// The forms of the routines, for the tests and benchmarks that compare them.
extern const MixRoutine mixVoiceScalar[8];
#if VABRIX_MIX_SSE2
extern const MixRoutine mixVoiceSse2[8];
#endif
#if VABRIX_MIX_AVX2
extern const MixRoutine mixVoiceAvx2[8];
#endif
// True when the CPU runs the AVX2 form.
bool mixerCpuHasAvx2();
// "avx2", "sse2" or "scalar": the form mixVoice uses.
const char* mixVoiceForm();
