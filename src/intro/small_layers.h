// The sweep, the sprite loop and the glow strip: their motion tables and counters.
#pragma once

#include <cstdint>

inline constexpr int kSweepPathLength = 280;
inline constexpr int kSweepTop = 23;  // frame row of the picture's first row
inline constexpr int kSpriteLeft = 220;
inline constexpr int kSpriteFrameBytes = 100 * 61;  // palette indices per sprite frame
inline constexpr int kGlowLeft = 230;
inline constexpr int kGlowTop = 15;
inline constexpr int kGlowFrameBytes = 80 * 15 * 3;
inline constexpr int kGlowDividerSteps = 4;

// 155 sin(2 pi k / 280), rounded: the sweep window's offset from the picture's centre.
extern const int32_t SweepPath[kSweepPathLength];

// The stored sprite frames (palette indices, 0 transparent) and glow frames (3 bytes per
// pixel): the embedded pictures unless a test points them elsewhere.
extern const uint8_t* SpriteFrames;
extern const uint8_t* GlowFrames;

extern int32_t sweepIndex;
extern uint32_t sweepStatusNumber;  // the sweep offset plus 160, for the info bar's status line
extern int32_t spriteFrame;         // byte offset of the next sprite frame: frame x 6100
extern int32_t glowFrame;           // byte offset of the glow frame shown: frame x 3600
extern int32_t glowDirection;       // 0 counting up, 1 counting down
extern int32_t glowDivider;         // composed frames 0 to 3 within one glow step
