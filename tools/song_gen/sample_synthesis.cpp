#include "sample_synthesis.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace songgen {
namespace {

// Frames per second of the drum samples: relative note +24 plays them at this rate on C-4.
constexpr int64_t kDrumRate = 33452;

// The hat is drawn at the rate at which relative note +28 plays C-4, so that its noise reaches
// up to 21 kHz.
constexpr int64_t kHatRate = 42147;

// A phase step of freq Hz at the drum rate (or the given rate), in 1/2^32 of a turn per frame.
constexpr int64_t drumStep(int64_t freq, int64_t rate = kDrumRate) {
  return (freq << 32) / rate;
}

// An exponential decay in Q30 fixed point: every step takes 1/n of the value away, so the value
// falls to 1/e after about n steps.
struct Decay {
  int64_t value;
  int64_t n;
  int64_t step() {
    const int64_t v = value;
    value -= value / n;
    return v;
  }
};

constexpr int64_t kOne = int64_t{1} << 30;

// Q15 signal x Q30 gain, as Q15.
int32_t scale(int32_t q15, int64_t gainQ30) {
  return static_cast<int32_t>((q15 * gainQ30) >> 30);
}

// A gentle saturation of a Q15 value: drive by 3/2, clamp to full scale, then u - u^3/3.
int32_t saturate(int32_t v) {
  int64_t u = std::clamp<int64_t>(int64_t{v} * 3 / 2, -32767, 32767);
  return static_cast<int32_t>(u - (u * u / 32768 * u / 32768) / 3);
}

// Fades the last frames of a one-shot sound linearly to 0, so that it never ends on a step.
void fadeTail(std::vector<int32_t>& s, size_t frames) {
  const size_t n = s.size();
  for (size_t i = n - frames; i < n; ++i) {
    s[i] = static_cast<int32_t>(int64_t{s[i]} * static_cast<int64_t>(n - 1 - i) /
                                static_cast<int64_t>(frames));
  }
}

// A one-pole low-pass whose coefficient is 1/2^shift.
struct LowPass {
  int32_t state = 0;
  int shift;
  int32_t step(int32_t x) {
    state += (x - state) >> shift;
    return state;
  }
};

// Band-limited additive cycle: sum over k of amplitude[k] x sin(k x phase), amplitudes in Q15.
int64_t harmonics(uint32_t phase, const std::vector<int32_t>& amplitudes) {
  int64_t sum = 0;
  for (size_t k = 1; k < amplitudes.size(); ++k) {
    sum += int64_t{amplitudes[k]} * sineQ15(static_cast<uint32_t>(k) * phase);
  }
  return sum;
}

// Saw amplitudes 1/k for harmonics 1..count, rounded off above the corner harmonic.
std::vector<int32_t> sawAmplitudes(int count, int corner) {
  std::vector<int32_t> a(static_cast<size_t>(count) + 1, 0);
  for (int k = 1; k <= count; ++k) {
    a[static_cast<size_t>(k)] = 32768 / k * (corner * corner) / (corner * corner + k * k);
  }
  return a;
}

}  // namespace

int32_t sineQ15(uint32_t phase) {
  const uint32_t quadrant = phase >> 30;
  int64_t x = phase & 0x3FFFFFFF;  // Q30 fraction of a quarter turn
  if (quadrant & 1) x = 0x40000000 - x;
  // sin(pi/2 x) by its odd series up to x^11, coefficients in Q30.
  const int64_t x2 = (x * x) >> 30;
  int64_t p = -3864;
  p = 172272 + ((p * x2) >> 30);
  p = -5026995 + ((p * x2) >> 30);
  p = 85569306 + ((p * x2) >> 30);
  p = -693598668 + ((p * x2) >> 30);
  p = 1686629713 + ((p * x2) >> 30);
  const int64_t s = (p * x) >> 30;
  const int32_t v = static_cast<int32_t>(std::min<int64_t>((s + (1 << 14)) >> 15, 32767));
  return quadrant >= 2 ? -v : v;
}

std::vector<int16_t> toEightBit(const std::vector<int32_t>& signal) {
  int64_t peak = 1;
  for (int32_t v : signal) peak = std::max<int64_t>(peak, std::abs(int64_t{v}));
  std::vector<int16_t> out;
  out.reserve(signal.size());
  for (int32_t v : signal) {
    const int64_t scaled = int64_t{v} * 127;
    const int64_t rounded = (scaled >= 0 ? scaled + peak / 2 : scaled - peak / 2) / peak;
    out.push_back(static_cast<int16_t>(std::clamp<int64_t>(rounded, -127, 127)));
  }
  return out;
}

std::vector<int16_t> kickDrum() {
  constexpr size_t kFrames = 9000;
  std::vector<int32_t> s(kFrames);
  Noise noise(0x4B1C4B1Cu);
  Decay sweep{drumStep(170) - drumStep(46), 940};  // pitch falls to 46 Hz within ~30 ms
  Decay body{kOne, 3700};                          // body decays over ~110 ms after the hold
  Decay click{kOne / 3, 40};
  uint32_t phase = 0;
  for (size_t i = 0; i < kFrames; ++i) {
    const int64_t gain = i < 600 ? kOne : body.step();
    int32_t v = scale(sineQ15(phase), gain);
    const int64_t clickGain = click.step() * static_cast<int64_t>(std::min<size_t>(i, 8)) / 8;
    v += scale(noise.next(), clickGain);
    s[i] = saturate(v);
    phase += static_cast<uint32_t>(drumStep(46) + sweep.step());
  }
  fadeTail(s, 2000);
  return toEightBit(s);
}

std::vector<int16_t> snareDrum() {
  constexpr size_t kFrames = 8000;
  std::vector<int32_t> s(kFrames);
  Noise noise(0x5A4E5A4Eu);
  Decay sweep1{drumStep(240) - drumStep(180), 600};
  Decay sweep2{drumStep(400) - drumStep(330), 600};
  Decay tone1{kOne * 6 / 10, 1500};
  Decay tone2{kOne * 35 / 100, 900};
  Decay rattle{kOne * 8 / 10, 2400};
  LowPass low{0, 3};
  LowPass smooth{0, 1};
  uint32_t phase1 = 0;
  uint32_t phase2 = 0;
  for (size_t i = 0; i < kFrames; ++i) {
    const int32_t n = noise.next();
    const int32_t high = n - low.step(n);
    const int32_t band = smooth.step(high);
    const int64_t attack = static_cast<int64_t>(std::min<size_t>(i, 30));
    int32_t v = scale(sineQ15(phase1), tone1.step()) + scale(sineQ15(phase2), tone2.step());
    v += static_cast<int32_t>(scale(band, rattle.step()) * attack / 30);
    s[i] = saturate(v);
    phase1 += static_cast<uint32_t>(drumStep(180) + sweep1.step());
    phase2 += static_cast<uint32_t>(drumStep(330) + sweep2.step());
  }
  fadeTail(s, 1500);
  return toEightBit(s);
}

std::vector<int16_t> hiHat() {
  constexpr size_t kFrames = 15000;
  std::vector<int32_t> s(kFrames);
  Noise noise(0x48A748A7u);
  LowPass first{0, 1};
  LowPass second{0, 1};
  // A fast initial drop for the tick, then a long, quiet sizzle that lets the hat ring.
  Decay tick{kOne / 2, 700};
  Decay ring{kOne / 2, 4300};
  // Six square partials at unrelated pitches give the noise a metallic shimmer.
  constexpr int64_t kPartials[6] = {5230, 6470, 7910, 9160, 10830, 13690};
  std::array<uint32_t, 6> phases{};
  for (size_t i = 0; i < kFrames; ++i) {
    const int32_t n = noise.next();
    int32_t metal = 0;
    for (size_t k = 0; k < phases.size(); ++k) {
      metal += (phases[k] & 0x80000000u) != 0 ? -2600 : 2600;
      phases[k] += static_cast<uint32_t>(drumStep(kPartials[k], kHatRate));
    }
    const int32_t mixed = n * 3 / 4 + metal;
    const int32_t h1 = mixed - first.step(mixed);
    const int32_t h2 = h1 - second.step(h1);
    const int64_t attack = static_cast<int64_t>(std::min<size_t>(i, 10));
    const int64_t gain = tick.step() + ring.step();
    s[i] = static_cast<int32_t>(scale(h2, gain) * attack / 10);
  }
  fadeTail(s, 4000);
  return toEightBit(s);
}

std::vector<int16_t> bassPluck() {
  std::vector<int32_t> s(kBassCycle * kBassCycles);
  for (uint32_t c = 0; c < kBassCycles; ++c) {
    // The corner harmonic falls from 28 to 6 over the cycles: a bright pluck settling into a
    // round tone, which the loop holds.
    std::vector<int32_t> a = sawAmplitudes(48, static_cast<int>(28 - 2 * c));
    a[1] = a[1] * 3 / 2;
    for (uint32_t i = 0; i < kBassCycle; ++i) {
      s[c * kBassCycle + i] = static_cast<int32_t>(harmonics(i << 24, a) >> 15);
    }
  }
  return toEightBit(s);
}

std::vector<int16_t> padEnsemble() {
  std::vector<int32_t> s(kPadFrames);
  // Up to harmonic 30 of the 64-frame period (below the sample's own Nyquist limit of 32), with
  // a soft roll-off from harmonic 24: the pad keeps its air above 10 kHz on the higher notes.
  const std::vector<int32_t> a = sawAmplitudes(30, 24);
  // Steps in 1/2^32 turn per frame: a period of 64 frames, and 128 cycles against 127 and 129.
  constexpr uint32_t kCentre = 1u << 26;
  constexpr uint32_t kFlat = (1u << 19) * 127;
  constexpr uint32_t kSharp = (1u << 19) * 129;
  for (uint32_t i = 0; i < kPadFrames; ++i) {
    const int64_t centre = harmonics(i * kCentre, a);
    const int64_t sides = harmonics(i * kFlat, a) + harmonics(i * kSharp, a);
    s[i] = static_cast<int32_t>((centre * 10 + sides * 7) / 10 >> 15);
  }
  return toEightBit(s);
}

std::vector<int16_t> leadPulse() {
  std::vector<int32_t> s(kLeadCycle);
  std::vector<int32_t> a(11, 0);
  for (int k = 1; k <= 10; ++k) {
    // A pulse of duty d has harmonics |sin(pi k d)| / k; d = 1/4 is 1/8 turn per harmonic.
    const int32_t pulse = std::abs(sineQ15(static_cast<uint32_t>(k) << 29));
    a[static_cast<size_t>(k)] = pulse / k * 144 / (144 + k * k);
  }
  for (uint32_t i = 0; i < kLeadCycle; ++i) {
    s[i] = static_cast<int32_t>(harmonics(i << 27, a) >> 15);
  }
  return toEightBit(s);
}

}  // namespace songgen
