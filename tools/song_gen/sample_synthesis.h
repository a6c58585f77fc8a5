// Synthesis of the song's six samples with integer arithmetic only, so that every build of the
// generator produces the same bytes: a polynomial sine in fixed point, a xorshift noise source
// with a fixed seed, one-pole filters and decays by integer division.
#pragma once

#include <cstdint>
#include <vector>

namespace songgen {

// Sine of a phase given in 1/2^32 of a turn, as a Q15 value (-32767..32767).
int32_t sineQ15(uint32_t phase);

// The xorshift32 noise source; the same seed gives the same sequence everywhere.
class Noise {
 public:
  explicit Noise(uint32_t seed) : state_(seed) {}
  // The next value, -32768..32767.
  int32_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<int32_t>(state_ >> 16) - 32768;
  }

 private:
  uint32_t state_;
};

// Scales a signal so that its largest magnitude becomes 127 and rounds it to 8-bit values.
std::vector<int16_t> toEightBit(const std::vector<int32_t>& signal);

// The samples, as 8-bit values (-128..127). The kick and snare are drawn at 33452 frames per
// second (the rate at which relative note +24 plays C-4), the hat at 42147 (relative note +28);
// the tonal samples hold whole cycles of 2^k frames, so that C-4 sounds at 261 Hz with relative
// note 36 - 12 x (8 - k).
std::vector<int16_t> kickDrum();   // a sine swept from 170 Hz down to 46 Hz with a noise click
std::vector<int16_t> snareDrum();  // two swept tones under band-limited noise
std::vector<int16_t> hiHat();      // high-passed noise and metal partials: a tick, then a ring
// Twelve cycles of 256 frames whose harmonics darken cycle by cycle; the last cycle loops.
std::vector<int16_t> bassPluck();
// Three band-limited saws of 64-frame period, two detuned by one cycle in 128, over 8192 frames
// (looped ping-pong).
std::vector<int16_t> padEnsemble();
// One 32-frame cycle of a band-limited pulse of 25 per cent duty.
std::vector<int16_t> leadPulse();

inline constexpr uint32_t kBassCycle = 256;
inline constexpr uint32_t kBassCycles = 12;
inline constexpr uint32_t kPadFrames = 8192;
inline constexpr uint32_t kLeadCycle = 32;

}  // namespace songgen
