#include "support/intro_layer_fixtures.h"

#include <cstring>

#include "display/display_state.h"
#include "display/info_font.h"
#include "embedded/embedded_assets.h"
#include "intro/intro_data.h"
#include "intro/small_layers.h"
#include "intro/text_writer.h"
#include "platform/fake/fake_platform.h"
#include "shell/shell_state.h"
#include "support/intro_picture_reset.h"
#include "support/system_reset.h"

void resetIntroLayers() {
  resetSystem();
  textWriterState = TextWriterState{};
  TextPages = kTextPages;
  std::memset(TextCanvas, 0, sizeof TextCanvas);
  std::memset(TextMask, 0, sizeof TextMask);
  std::memcpy(WipeCounters, WipeStarts, sizeof WipeCounters);
  sweepIndex = 0;
  spriteFrame = 0;
  glowFrame = 0;
  glowDirection = 0;
  glowDivider = 0;
  SpriteFrames = kSpriteFrames;
  GlowFrames = kGlowFrames;
  std::memset(expandedFont, 0, sizeof expandedFont);
  resetIntroPictures();
}

void setUpFakeDisplay(uint32_t width, uint32_t height, uint32_t depth) {
  fake::state().acceptedModes = {{width, height, depth}};
  shellState.noSound = 1;
  startIntro();
}

uint64_t hashBytes(const uint8_t* data, uint64_t size) {
  uint64_t hash = 0xcbf29ce484222325ull;
  for (uint64_t i = 0; i < size; ++i) {
    hash ^= data[i];
    hash *= 0x100000001b3ull;
  }
  return hash;
}
