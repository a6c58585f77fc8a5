// Display set-up: exclusive full screen, the first accepted mode of the table, the mode text,
// the primary surface; and the info bar's byte geometry once the intro has chosen its depth.
#include "display/display_state.h"
#include "display/info_bar.h"
#include "display/number_format.h"
#include "platform/vid.h"
#include "platform/win.h"
#include "shell/shell_state.h"

// The one display record: setUpDisplay fills the mode, display objects, surface description and
// fill effects, and setUpInfoBarGeometry later fills the byte geometry that drawInfoBar reads.
DisplayState displayState;

// Each size is tried at 32 bits before 24, and 320x240 before 640x480.
const ModeEntry kModeTable[5] = {
    {320, 240, 32}, {320, 240, 24}, {640, 480, 32}, {640, 480, 24}, {0, 0, 0},
};

namespace {

constexpr int kModeTextStart = 6;

// All-zero entries for an 8-bit mode's palette.
const uint8_t kPaletteEntries[256 * 4] = {};

// Each entry's values are stored in displayState before the device is asked, so on success the
// accepted mode is what stays recorded. Reaching the width-0 terminator means every entry was
// refused, and fatalCheck is called with a nonzero value and the failure message.
void chooseMode() {
  for (const ModeEntry* entry = kModeTable;; ++entry) {
    if (entry->width == 0) {
      fatalCheck(1, "FATAL: UNABLE TO SET DiSPLAY MODE.");
    }
    displayState.modeWidth = entry->width;
    displayState.modeHeight = entry->height;
    displayState.modeDepth = entry->bitsPerPixel;
    // A result of 0 means the device accepted the mode.
    if (vidSetDisplayMode(displayState.directDraw, displayState.modeWidth, displayState.modeHeight,
                          displayState.modeDepth) == 0) {
      return;
    }
  }
}

// Example: 640x480 at 32 bits writes "640X480X32 " from cell 6, 11 characters. appendNumber keeps
// at most four digits without leading zeros.
void writeModeText() {
  char* const start = infoBar.statusText + kModeTextStart;
  char* out = appendNumber(displayState.modeWidth, start);
  *out++ = 'X';
  out = appendNumber(displayState.modeHeight, out);
  *out++ = 'X';
  out = appendNumber(displayState.modeDepth, out);
  *out++ = ' ';
  // refreshStatusText places the rate right after these characters, so this length must be set
  // before the first drawInfoBar.
  infoBar.modeTextLength = static_cast<int32_t>(out - start);
}

// A depth of 0 leaves bytesPerPixel at 0, which makes drawInfoBar draw nothing.
int32_t bytesPerPixelForDepth(int32_t depth) {
  switch (depth) {
    case 8:
      return 1;
    case 16:
      return 2;
    case 24:
      return 3;
    case 32:
      return 4;
    default:
      return 0;
  }
}

}  // namespace

void setUpDisplay() {
  fatalCheck(vidCreate(&displayState.directDraw), "FATAL: UNABLE TO CREATE DiRECTDRAW OBJECT.");
  fatalCheck(vidSetCooperativeLevel(displayState.directDraw, shellState.window),
             "FATAL: UNABLE TO SET COOPERATiVE LEVEL.");
  chooseMode();
  writeModeText();
  displayState.surfaceDesc = SurfaceDesc{};
  fatalCheck(vidCreatePrimarySurface(displayState.directDraw, &displayState.primary),
             "FATAL: UNABLE TO CREATE PRiMARY SURFACE.");
  displayState.fillEffects = FillEffects{};
  // The default fill colour is 0, which clears the whole primary surface once.
  vidColourFill(displayState.primary, displayState.fillEffects.fillColour);
  // Only an 8-bit mode gets a palette, and its 256 entries are all zero.
  if (displayState.modeDepth == 8) {
    fatalCheck(vidCreatePalette(displayState.directDraw, kPaletteEntries, &displayState.palette),
               "FATAL: UNABLE TO CREATE PALETTE.");
    fatalCheck(vidSetPalette(displayState.primary, displayState.palette),
               "FATAL: UNABLE TO SET PALETTE.");
  }
  winSetFocus(shellState.window);
  winHideCursor();
}

// Example: depth 32 and both widths 320 give 4 bytes per pixel, bandBytes 1280 and rowStride 1280.
void setUpInfoBarGeometry(int32_t frameDepth, int32_t visibleWidth, int32_t pitchWidth) {
  displayState.bytesPerPixel = bytesPerPixelForDepth(frameDepth);
  displayState.bandBytes = displayState.bytesPerPixel * visibleWidth;
  displayState.rowStride = displayState.bytesPerPixel * pitchWidth;
}
