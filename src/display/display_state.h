// The display's global record: the chosen mode, the display objects and the info bar's byte
// geometry.
#pragma once

#include <cstdint>

#include "platform/vid.h"

struct ModeEntry {
  uint16_t width;
  uint16_t height;
  uint16_t bitsPerPixel;
};

// Tried in order; the entry with width 0 ends the table.
extern const ModeEntry kModeTable[5];

struct FillEffects {
  uint32_t size = 100;
  uint32_t fillColour = 0;
};

struct DisplayState {
  uint32_t modeWidth = 0;
  uint32_t modeHeight = 0;
  uint32_t modeDepth = 0;
  VideoDevice* directDraw = nullptr;
  VideoSurface* primary = nullptr;
  SurfaceDesc surfaceDesc{};
  FillEffects fillEffects{};
  VideoPalette* palette = nullptr;
  int32_t bytesPerPixel = 0;  // of the intro's frame: 1, 2, 3, 4, or 0 for an unsupported depth
  int32_t rowStride = 0;      // bytes from one frame row to the next
  int32_t bandBytes = 0;      // bytes per info-bar band row
};

extern DisplayState displayState;

// Tests: the display's records (display state, info bar, expanded font, digit buffer) back to
// their initial state.
void resetDisplayState();

// Takes the display: display object, cooperative level, the first accepted mode of kModeTable,
// the mode text, the cleared primary surface (and an 8-bit mode's palette), focus and a hidden
// pointer. Ends the process with a message box on failure.
void setUpDisplay();

// The info bar's byte geometry (bytesPerPixel, bandBytes, rowStride) from the intro's frame: its
// depth and its widths in pixels.
void setUpInfoBarGeometry(int32_t frameDepth, int32_t visibleWidth, int32_t pitchWidth);

// Shows the finished BackBuffer: restore, vertical blank, lock, copy, unlock.
void presentFrame();

// Copies the BackBuffer into the locked surface, one to one or doubled for 640-wide modes.
void copyBackBuffer();
