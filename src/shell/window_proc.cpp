// The window procedure: the only way user input enters the system.
#include "display/info_bar.h"
#include "platform/win.h"
#include "shell/shell_state.h"

namespace {

// SPACE: switches the info bar by its current slide direction and rows.
void switchInfoBar() {
  // Direction 1: rows 0 toggles barOn, rows 10 turns the direction to -1; any other direction:
  // rows 0 turns it to 1; other combinations change nothing.
  if (infoBar.slideDirection == 1) {
    if (infoBar.slideRows == 0) {
      infoBar.barOn = infoBar.barOn == 0 ? 1 : 0;
    } else if (infoBar.slideRows == 10) {
      infoBar.slideDirection = -1;
    }
  } else if (infoBar.slideRows == 0) {
    infoBar.slideDirection = 1;
  }
}

void handleKey(uintptr_t key) {
  if (shellState.noKeys == 1) return;
  // Once any exit state is set, keys are ignored, so a second ESC does not run notifyExit again.
  if (shellState.exitState != 0) return;
  if (key == VK_ESCAPE) {
    shellState.exitState = 1;
    notifyExit();
  } else if (key == VK_SPACE) {
    switchInfoBar();
  }
}

void handleButtonRelease(int32_t state) {
  if (shellState.noKeys == 1) return;
  // No exit-state check here: a release overwrites an earlier state, e.g. ESC's 1 becomes 3 after
  // a right release.
  shellState.exitState = state;
  if (shellState.mouseExitNotify == 1) notifyExit();
}

}  // namespace

void notifyExit() {
  if (infoBar.barOn != 0) infoBar.slideDirection = 0;
  shellState.paused = 0;
}

intptr_t windowProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  switch (message) {
    case WM_ACTIVATEAPP:
      shellState.active = static_cast<int32_t>(wParam);
      winSetFocus(shellState.window);
      winHideCursor();
      return 0;
    case WM_SYSKEYDOWN:
      return 0;
    case WM_KEYDOWN:
      handleKey(wParam);
      return 0;
    case WM_LBUTTONUP:
      handleButtonRelease(2);
      return 0;
    case WM_RBUTTONUP:
      handleButtonRelease(3);
      return 0;
    case WM_PAINT:
      winPaint(shellState.window);
      return 0;
    case WM_DESTROY:
      // shutDown never returns, so control never falls into WM_SYSCOMMAND.
      shutDown();
    case WM_SYSCOMMAND:
      // Only the key-menu command is swallowed; every other system command goes to the default
      // procedure.
      if ((wParam & 0xFFFF) == SC_KEYMENU) return 0;
      return winDefaultProc(window, message, wParam, lParam);
    default:
      return winDefaultProc(window, message, wParam, lParam);
  }
}
