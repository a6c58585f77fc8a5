#include "support/system_reset.h"

#include <cstring>

#include "audio/output_stream.h"
#include "audio/song_output.h"
#include "display/display_state.h"
#include "display/info_bar.h"
#include "display/number_format.h"
#include "embedded/embedded_assets.h"
#include "intro/frame.h"
#include "intro/motion_paths.h"
#include "intro/relief.h"
#include "music/module.h"
#include "music/player.h"
#include "platform/fake/fake_platform.h"
#include "platform/fake/fake_sound.h"
#include "shell/shell_state.h"

void resetSystem() {
  // A song left open by an earlier test is closed first, which ends its mixing thread.
  closeSong();
  fake::resetSound();
  fake::reset();
  static const Module freshModule{};
  module = freshModule;
  outputStream = OutputStream{};
  shellState = ShellState{};
  displayState = DisplayState{};
  infoBar = InfoBar{};
  infoBar.scrollText = reinterpret_cast<const char*>(kScrollText);
  frameInfo = FrameInfo{};
  motionState = MotionState{};
  bumpFrame = 0;
  std::memset(BackBuffer, 0, sizeof BackBuffer);
  std::memset(digitBuffer, '0', sizeof digitBuffer);
}

uint32_t runIntroToExit() {
  try {
    runIntro();
  } catch (const ProcessExit& exit) {
    return exit.code;
  }
}
