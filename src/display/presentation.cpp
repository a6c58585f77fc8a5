// Presentation: the finished BackBuffer into the locked primary surface, after the vertical blank.
#include <cstring>

#include "display/display_state.h"
#include "intro/frame.h"
#include "platform/vid.h"

void presentFrame() {
  vidRestore(displayState.primary);
  vidWaitVerticalBlank(displayState.directDraw);
  if (vidLock(displayState.primary, &displayState.surfaceDesc) != 0) return;
  copyBackBuffer();
  vidUnlock(displayState.primary, displayState.surfaceDesc.surface);
}

void copyBackBuffer() {
  const bool fourBytes = displayState.modeDepth == 32;
  const int sourcePixel = fourBytes ? 4 : 3;
  const int sourceRowBytes = kFrameWidth * sourcePixel;
  const intptr_t pitch = displayState.surfaceDesc.pitch;
  uint8_t* const surface = displayState.surfaceDesc.surface;
  const uint8_t* source = BackBuffer;

  if (displayState.modeWidth != 640) {
    for (int row = 0; row < kFrameHeight; ++row, source += sourceRowBytes) {
      std::memcpy(surface + row * pitch, source, static_cast<size_t>(sourceRowBytes));
    }
    return;
  }
  // Doubled: each source pixel twice side by side in row 2r, then row 2r copied to 2r + 1.
  // At 32 bits only blue, green and red are written; the fourth byte keeps what it held.
  const int targetPixel = fourBytes ? 4 : 3;
  const int targetRowBytes = 2 * kFrameWidth * targetPixel;
  for (int row = 0; row < kFrameHeight; ++row, source += sourceRowBytes) {
    uint8_t* even = surface + (2 * row) * pitch;
    const uint8_t* in = source;
    uint8_t* out = even;
    for (int x = 0; x < kFrameWidth; ++x, in += sourcePixel, out += 2 * targetPixel) {
      out[0] = in[0];
      out[1] = in[1];
      out[2] = in[2];
      out[targetPixel + 0] = in[0];
      out[targetPixel + 1] = in[1];
      out[targetPixel + 2] = in[2];
    }
    std::memcpy(even + pitch, even, static_cast<size_t>(targetRowBytes));
  }
}
