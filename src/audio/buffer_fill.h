// The buffer fill: renders one half of the looping output buffer, tick-aligned, through the
// voice mixer, and converts the 32-bit mix to the output's value format (16 or 8 bits).
#pragma once

#include <cstdint>

inline constexpr uint32_t kFirstHalf = 0;
inline constexpr uint32_t kSecondHalf = 1;

// Locks the half (kFirstHalf or kSecondHalf), renders it and unlocks it. A lost buffer is
// restored first; a half that cannot be restored or locked is skipped, the song not advanced.
void fillHalf(uint32_t half);

// One accumulator value as a 16-bit output value: shifted right by 10, clipped.
inline int16_t mixTo16Bit(int32_t value) {
  const int32_t shifted = value >> 10;
  return static_cast<int16_t>(shifted > 32767 ? 32767 : shifted < -32768 ? -32768 : shifted);
}

// One accumulator value as an unsigned 8-bit output byte: shifted right by 18, clipped, 128 the
// zero level.
inline uint8_t mixTo8Bit(int32_t value) {
  const int32_t shifted = value >> 18;
  return static_cast<uint8_t>((shifted > 127 ? 127 : shifted < -128 ? -128 : shifted) + 128);
}

// Converts values of the accumulator to 16-bit little-endian output values (mixTo16Bit) or to
// 8-bit output bytes (mixTo8Bit); returns the output position after them.
uint8_t* convertMix16(const int32_t* mix, uint32_t values, uint8_t* out);
uint8_t* convertMix8(const int32_t* mix, uint32_t values, uint8_t* out);

// The routine run after every samplesPerTick output frames: the player's playTick. Tests may put an
// observer here; it is set before playback starts, never while the mixing thread runs.
using TickRoutine = void (*)();
extern TickRoutine fillTickRoutine;
