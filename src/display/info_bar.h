// The info bar: a status line sliding in from the top and a credits scroller rising from the
// bottom.
#pragma once

#include <cstdint>

#include "vabrix_version.h"

inline constexpr int kStatusTextSize = 64;
// The status line keeps cells 1 to 4 for "V" and the version; the display mode starts at 6.
static_assert(sizeof(VABRIX_VERSION) == 4, "the version must be three characters, like 1.8");

struct InfoBar {
  int32_t barOn = 0;
  int32_t slideRows = 0;       // rows each band shows now, 0 to 10
  int32_t slideDirection = 1;  // 1 sliding in or held in; 0 or -1 sliding out or held out
  char statusText[kStatusTextSize] =
      " V" VABRIX_VERSION "                                                          ";
  int32_t modeTextLength = 0;
  const char* scrollText = nullptr;  // the credits, ended by a zero byte
  int32_t scrollIndex = 0;
  int32_t scrollPixel = 0;
};

extern InfoBar infoBar;

// Draws the bar into the frame that FrameInfo describes, the status line ending in the intro's
// number (composeFrame's result); called while barOn is 1.
void drawInfoBar(uint32_t statusNumber);
