// Fixtures for the audio output's tests: hand-built samples and voices, a mix accumulator, a
// reset of the player's record and the fake sound output.
#pragma once

#include <cstdint>
#include <vector>

#include "music/module.h"

namespace audio_test {

// Brings the player's record, the fill's tick routine and the fake sound output back to their
// state at program start. Only while no mixing thread runs.
void resetAudio();

// A converted sample as the mixer reads it: the frames, then the guard frame (the loop's first
// frame for a looped sample, else a copy of the last frame).
struct TestSample {
  std::vector<int16_t> frames;  // playable frames and the guard frame
  Sample record{};

  // loopStart < 0: a one-shot sample.
  TestSample(std::vector<int16_t> values, int loopStart = -1);
  TestSample(const TestSample&) = delete;
  TestSample& operator=(const TestSample&) = delete;
  const int16_t* at(uint32_t frame) const { return frames.data() + frame; }
};

// A voice at the sample's frame, with the step in 32.32 (integer part, fraction) and volumes.
Channel makeVoice(const TestSample& sample, uint32_t frame, uint32_t stepInt, uint32_t stepFrac,
                  uint32_t leftVolume, uint32_t rightVolume = 0, uint32_t frac = 0);

// A mix accumulator of `values` values filled with `fill`, installed in the module.
struct Accumulator {
  std::vector<int32_t> values;
  Accumulator(uint32_t count, int32_t fill);
  ~Accumulator();
};

}  // namespace audio_test
