// The two ways out after start-up: the fatal check of the display set-up and the orderly end.
#include "audio/playback.h"
#include "audio/song_output.h"
#include "display/display_state.h"
#include "music/player.h"
#include "platform/sys.h"
#include "platform/vid.h"
#include "platform/win.h"
#include "shell/shell_state.h"

namespace {

void releaseDisplay() {
  if (displayState.directDraw == nullptr) return;
  if (displayState.primary != nullptr) {
    vidReleaseSurface(displayState.primary);
    displayState.primary = nullptr;
  }
  vidRelease(displayState.directDraw);
  displayState.directDraw = nullptr;
}

}  // namespace

void fatalCheck(int32_t code, const char* message) {
  if (code == 0) return;
  releaseDisplay();
  winHide(shellState.window);
  sysMessageBox(message, kFatalCaption);
  shellState.exitState = -1;
  // A failure: the status says so (the last message's wParam, 0 at set-up, would report success).
  sysExitProcess(kFatalExitCode);
}

void shutDown() {
  displayState.fillEffects = FillEffects{};
  if (displayState.primary != nullptr) {
    vidColourFill(displayState.primary, displayState.fillEffects.fillColour);
  }
  if (shellState.noSound != 1) {
    stopPlayback();
    closeSong();
  }
  winHide(shellState.window);
  releaseDisplay();
  sysExitProcess(static_cast<uint32_t>(shellState.message.wParam));
}
