#include "support/system_reset.h"

#include "audio/output_stream.h"
#include "audio/song_output.h"
#include "display/display_state.h"
#include "intro/composer.h"
#include "music/module.h"
#include "platform/fake/fake_platform.h"
#include "platform/fake/fake_sound.h"
#include "platform/memory/memory_platform.h"
#include "shell/shell_state.h"

void resetSystem() {
  // A song left open by an earlier test is closed first, which ends its mixing thread.
  closeSong();
  memory::resetSound();
  fake::resetSound();
  fake::reset();
  resetModule();
  resetOutputStream();
  resetShellState();
  resetDisplayState();
  resetIntroState();
}

uint32_t runIntroToExit() {
  try {
    runIntro();
  } catch (const ProcessExit& exit) {
    return exit.code;
  }
}
