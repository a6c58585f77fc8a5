// The intro's converted pictures and tables, shared between its layers. All are fixed-size
// globals, zero until the start-up conversions fill them, read-only afterwards.
#pragma once

#include <cstdint>

inline constexpr int kSweepWidth = 630;
inline constexpr int kSweepHeight = 194;
inline constexpr int kFlareSize = 64;
inline constexpr int kFontWidth = 528;
inline constexpr int kFontHeight = 34;
inline constexpr int kSpriteWidth = 100;
inline constexpr int kSpriteHeight = 61;
inline constexpr int kSpriteFrameCount = 36;
inline constexpr int kGlowWidth = 80;
inline constexpr int kGlowHeight = 15;
inline constexpr int kGlowFrameCount = 11;
inline constexpr int kReliefFrameCount = 16;
inline constexpr int kReliefBitmapBytes = 9600;
inline constexpr int kPaletteCount = 255;
inline constexpr int kPaletteBytes = 256 * 4;

// Frame pixels (3 or 4 bytes by display depth; reserved for 4).
extern uint8_t SweepPixels[kSweepWidth * kSweepHeight * 4];
extern uint8_t SweepMask[kSweepWidth * kSweepHeight];
extern uint8_t FlarePixels[3][kFlareSize * kFlareSize * 4];
// Always 4 bytes per pixel.
extern uint8_t FontPixels[kFontWidth * kFontHeight * 4];
// Always 3 bytes per pixel.
extern uint8_t SpritePixels[kSpriteFrameCount * kSpriteWidth * kSpriteHeight * 3];
extern uint8_t ReliefBitmaps[kReliefFrameCount * kReliefBitmapBytes];
// 255 palettes of 256 entries (blue, green, red, 0), then the target palette.
extern uint8_t PaletteSequence[(kPaletteCount + 1) * 256 * 4];
// Palette 0 of the sequence, and the palette the sequence moves toward, right after the last.
inline uint8_t* const BasePalette = PaletteSequence;
inline uint8_t* const TargetPalette = PaletteSequence + kPaletteCount * kPaletteBytes;
extern uint8_t MultiplyTable[256][256];

// The light's mirror point as the mirror flares recorded it in the previous frame.
extern int32_t shadowAnchorX;
extern int32_t shadowAnchorY;
