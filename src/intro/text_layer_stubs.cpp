// Stand-ins for the text writer, sweep, sprite and glow layers and the info bar's font and
// drawing, which are built next; each draws nothing.
#include "display/info_bar.h"
#include "display/info_font.h"
#include "intro/embedded_assets.h"
#include "intro/layers.h"

InfoBar infoBar = [] {
  InfoBar bar;
  bar.scrollText = reinterpret_cast<const char*>(kScrollText);
  return bar;
}();

void drawSweep() {}
void runTextWriter() {}
void drawSprite() {}
void drawGlowStrip() {}
void expandInfoFont() {}
int32_t glyphNumber(char) {
  return 0;
}
void drawInfoBar() {}
