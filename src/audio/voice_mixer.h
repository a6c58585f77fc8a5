// The voice mixer: renders one voice (a Channel) for a run of output frames into the mix
// accumulator. Eight routines, one per combination of three choices made once per run:
//   bit 0 (kMixStereo)      two values per frame (left, right), else one;
//   bit 1 (kMixStore)       the run overwrites the accumulator, else it adds to it;
//   bit 2 (kMixInterpolate) linear interpolation between neighbouring frames (steps below 1.0),
//                           else the frame at the position, fraction ignored.
// Every run starts at the accumulator's first value. A one-shot sample that reaches its end
// clears the voice's active bit and ends the run (a store routine zeroes the rest of the run);
// a looping sample wraps into its loop.
#pragma once

#include <cstdint>

#include "music/module.h"

inline constexpr uint32_t kMixStereo = 1;
inline constexpr uint32_t kMixStore = 2;
inline constexpr uint32_t kMixInterpolate = 4;

// Renders frames (at least 1) of the voice into module.mixAccumulator.
using MixRoutine = void (*)(Channel& voice, uint32_t frames);

// The eight routines, indexed by the three bits above.
extern const MixRoutine mixVoice[8];
