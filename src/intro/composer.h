// The intro's frame, its description for the display, the motion of the light, and the composer.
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
  int32_t depth = 0;
  uint32_t inkColour = 0;
  uint32_t paperColour = 0;
};

extern FrameInfo frameInfo;

struct MotionState {
  int32_t lightX = 0;
  int32_t lightRow = 0;  // row times 320
  int32_t anchorAX = 0;
  int32_t anchorARow = 0;
  int32_t anchorBX = 0;
  int32_t anchorBRow = 0;
  int32_t pathIndexX = 32;
  int32_t pathIndexY = 32;
};

extern MotionState motionState;
extern int32_t bumpFrame;

inline constexpr int kPathXLength = 410;
inline constexpr int kPathYLength = 200;
extern const int32_t PathX[kPathXLength];
extern const int32_t PathY[kPathYLength];

// Bytes per pixel of the intro's frame for the current display depth: 4 at 32 bits, else 3.
int32_t introBytesPerPixel();

// Fills FrameInfo and runs every precalculation; once, during display set-up.
void initIntro();

// Decodes the pictures and builds the relief maps, palettes and multiply table for
// frameInfo.depth; part of initIntro.
void preparePictures();

// Draws one whole frame into the BackBuffer and advances every animation by one step.
void composeFrame();

// Moves the light and the two flare anchors one step along the motion paths.
void moveLight();
