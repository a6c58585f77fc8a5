// The intro's frame: the back buffer every layer draws into and its description for the display.
#pragma once

#include <cstdint>

inline constexpr int kFrameWidth = 320;
inline constexpr int kFrameHeight = 240;
inline constexpr int kBackBufferBytes = kFrameWidth * kFrameHeight * 4;

// The intro's frame: 320x240, rows packed, 4 bytes per pixel at depth 32, else 3.
alignas(16) extern uint8_t BackBuffer[kBackBufferBytes];

struct FrameInfo {
  uint8_t* buffer = nullptr;
  int32_t startOffset = 0;
  int32_t pitchWidth = 0;
  int32_t visibleWidth = 0;
  int32_t height = 0;
  int32_t depth = 0;  // 32 or 24 (a 16-bit display is drawn as 24 bits)
  uint32_t inkColour = 0;
  uint32_t paperColour = 0;
};

extern FrameInfo frameInfo;

// Bytes per pixel of the intro's frame: 4 at depth 32, else 3.
inline int32_t frameBytesPerPixel() {
  return frameInfo.depth == 32 ? 4 : 3;
}
