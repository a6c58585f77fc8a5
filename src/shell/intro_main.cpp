// Process entry, the option scan, the shared start-up and frame, the main loop and the
// frame-rate measurement.
#include <cstring>

#include "audio/playback.h"
#include "audio/song_output.h"
#include "display/display_state.h"
#include "display/info_bar.h"
#include "display/info_font.h"
#include "display/number_format.h"
#include "embedded/embedded_assets.h"
#include "intro/composer.h"
#include "intro/frame.h"
#include "music/player.h"
#include "platform/sys.h"
#include "platform/vid.h"
#include "platform/win.h"
#include "shell/intro_song.h"
#include "shell/shell_state.h"

ShellState shellState;

void resetShellState() {
  shellState = ShellState{};
}

namespace {

constexpr int kCommandLineScanLimit = 512;

bool startsWith(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

}  // namespace

void scanOptions() {
  const char* line = sysCommandLine();
  if (line == nullptr || line[0] == '\0') return;
  // The search starts at the second character (past an opening quote) and looks at no more
  // than 512 characters; it never runs past the terminator.
  const char* quote = nullptr;
  for (int i = 1; i <= kCommandLineScanLimit && line[i] != '\0'; ++i) {
    if (line[i] == '"') {
      quote = line + i;
      break;
    }
  }
  if (quote == nullptr) return;
  // Skip the quote and the one separator after it; a quote that ends the line has no
  // separator and no option behind it.
  if (quote[1] == '\0') return;
  const char* option = quote + 2;
  if (startsWith(option, "-?") || startsWith(option, "-h")) {
    sysMessageBox(kHelpText, kWindowClassName);
    sysExitProcess(static_cast<uint32_t>(shellState.message.wParam));
  } else if (startsWith(option, "-nos")) {
    shellState.noSound = 1;
  } else if (startsWith(option, "-nok")) {
    shellState.noKeys = 1;
  }
}

void runIntro() {
  startIntroProcess();
  runMainLoop();
}

void startIntroProcess() {
  shellState.instance = sysModuleHandle();
  scanOptions();
  startIntro();
}

namespace {

// The window class, and the window shown.
void createIntroWindow() {
  WindowClass windowClass;
  windowClass.procedure = windowProc;
  windowClass.instance = shellState.instance;
  windowClass.iconResource = kIconResource;
  windowClass.className = kWindowClassName;
  winRegisterClass(windowClass);

  shellState.window = winCreateWindow(kWindowClassName, kWindowTitle, shellState.instance);
  winShow(shellState.window);
  winUpdate(shellState.window);
}

// The player's tables, then the embedded song with its output stream; a song that does not
// open leaves the intro silent.
void openIntroSong() {
  buildPlayerTables();
  openSong(kSongXm, kSongXmSize, nullptr, shellState.window, kIntroOutputRate, kIntroOpenOptions,
           kIntroAmplification);
}

}  // namespace

void startIntro() {
  createIntroWindow();
  setUpDisplay();
  if (shellState.noSound != 1) openIntroSong();
  initIntro(displayState.modeDepth);
  setUpInfoBarGeometry(frameInfo.depth, frameInfo.visibleWidth, frameInfo.pitchWidth);
  expandInfoFont();
  sysRaiseThreadPriority();
  if (shellState.noSound != 1) startPlayback();
}

void composeIntroFrame() {
  const uint32_t statusNumber = composeFrame();
  shellState.frameCount += 1;
  if (infoBar.barOn == 1) drawInfoBar(statusNumber);
}

void runIntroFrame() {
  composeIntroFrame();
  measureRate();
  presentFrame();
}

void runMainLoop() {
  for (;;) runMainLoopPass();
}

LoopPass runMainLoopPass() {
  if (winPeekMessage(&shellState.message)) {
    if (winGetMessage(&shellState.message) == 0) {
      sysExitProcess(static_cast<uint32_t>(shellState.message.wParam));
    }
    winTranslateMessage(&shellState.message);
    winDispatchMessage(&shellState.message);
    return LoopPass::kMessage;
  }
  if (shellState.active != 1) {
    winWaitMessage();
    return LoopPass::kWaited;
  }
  // The display says how many frames are due before its next refresh: targetRate for each
  // second of wall time, so none on some refreshes of a fast display and more than one on a slow
  // one. They are composed in turn (the exit hook's final frame is the last), and the refresh
  // presents the last one, or the one on screen again when none was due.
  const uint32_t due = vidFramesDue(displayState.directDraw, shellState.targetRate);
  for (uint32_t i = 0; i < due && shellState.exitState != -1; ++i) composeIntroFrame();
  measureRate();
  presentFrame();
  if (shellState.exitState == -1) shutDown();
  return due > 0 ? LoopPass::kFrame : LoopPass::kNotDue;
}

void measureRate() {
  const uint32_t now = sysMilliseconds();
  const uint32_t elapsed = now - shellState.lastMeasureTime;
  if (elapsed < 1000) return;
  shellState.lastMeasureTime = now;
  // Frames composed per second (not refreshes presented): the figure the status line shows.
  const uint32_t rate = shellState.frameCount * 1000u / elapsed;
  formatDigits(rate + 1);
  shellState.frameCount = 0;
}
