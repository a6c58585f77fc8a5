// Process entry in the browser. The page's script calls webStart once, webFrame from each
// animation-frame callback (with its timestamp) and webPullSound from its audio callback; input
// arrives through webKey, webMouse and webActivate. The end of the run unwinds back to the page's
// call.
#include <emscripten.h>

#include "audio/playback.h"
#include "display/info_bar.h"
#include "platform/web/web_backend.h"
#include "shell/shell_state.h"

namespace {

// Passes of the main loop one animation frame may take before it gives the browser back its
// time: messages come first, then the frame.
constexpr int kPassesPerAnimationFrame = 64;

}  // namespace

extern "C" {

// The start-up: options, window, display, music (its output starts at the first pull).
EMSCRIPTEN_KEEPALIVE void webStart() {
  web::runThreadAsSteps(mixingThread, mixingStep);
  startIntroProcess();
}

// One animation frame: main-loop passes until the refresh was presented (with the frames the
// animation's schedule says are due at it, 60 for each second of the timestamps) or the loop
// waits for input (inactive). timestampMicros is requestAnimationFrame's timestamp in whole
// microseconds modulo 2^32; 0 (a call outside an animation frame) composes exactly one frame.
// frameLimit is the most frames the call may compose (0: no limit). 1 when a new frame was
// presented.
EMSCRIPTEN_KEEPALIVE int webFrame(uint32_t timestampMicros, uint32_t frameLimit) {
  web::setRefresh(timestampMicros, frameLimit);
  for (int i = 0; i < kPassesPerAnimationFrame; ++i) {
    switch (runMainLoopPass()) {
      case LoopPass::kMessage:
        continue;
      case LoopPass::kFrame:
        return 1;
      case LoopPass::kWaited:
      case LoopPass::kNotDue:
        return 0;
    }
  }
  return 0;
}

// Frames composed since the start.
EMSCRIPTEN_KEEPALIVE uint32_t webComposedFrames() {
  return web::framesComposed();
}

// The info bar's state for the page's status: rows shown (0 to 10), or -1 while it is off.
EMSCRIPTEN_KEEPALIVE int webInfoBarRows() {
  return infoBar.barOn == 1 ? infoBar.slideRows : -1;
}

// frames of sound as 16-bit samples (channels interleaved), or null when nothing plays.
EMSCRIPTEN_KEEPALIVE const int16_t* webPullSound(uint32_t frames) {
  return web::pullSound(frames);
}

EMSCRIPTEN_KEEPALIVE uint32_t webSoundChannels() {
  return web::soundChannels();
}

// A key pressed: its Win32 virtual-key code, and whether it is a system key (with Alt, Alt
// itself, F10).
EMSCRIPTEN_KEEPALIVE void webKey(uint32_t virtualKey, int systemKey) {
  web::post(systemKey != 0 ? WM_SYSKEYDOWN : WM_KEYDOWN, virtualKey);
  // Alt-F4 is the system's close command, so that -nok still leaves a way out where the
  // browser hands the keys to the page.
  if (systemKey != 0 && virtualKey == VK_F4) web::post(WM_SYSCOMMAND, SC_CLOSE);
}

// A mouse button (0 left, 2 right) pressed (down 1) or released (down 0).
EMSCRIPTEN_KEEPALIVE void webMouse(int button, int down) {
  if (button == 0) web::post(down != 0 ? WM_LBUTTONDOWN : WM_LBUTTONUP, 0);
  if (button == 2) web::post(down != 0 ? WM_RBUTTONDOWN : WM_RBUTTONUP, 0);
}

// The page shown (1) or hidden (0).
EMSCRIPTEN_KEEPALIVE void webActivate(int active) {
  web::post(WM_ACTIVATEAPP, active != 0 ? 1 : 0);
}

}  // extern "C"
