// Stand-ins for the intro's precalculations and layers and the info bar's drawing, which are
// built next; each draws nothing.
#include "display/info_bar.h"
#include "display/info_font.h"
#include "intro/embedded_assets.h"
#include "intro/layers.h"

InfoBar infoBar = [] {
  InfoBar bar;
  bar.scrollText = reinterpret_cast<const char*>(kScrollText);
  return bar;
}();

void decodeSweepAndFont() {}
void decodeSpriteAndRelief() {}
void decodeFlares() {}
void buildReliefMaps() {}
void buildPaletteSequence() {}
void buildMultiplyTable() {}
void drawRelief() {}
void drawSweep() {}
void runTextWriter() {}
void drawMirrorFlares() {}
void drawTrailFlares() {}
void drawSprite() {}
void drawGlowStrip() {}
void expandInfoFont() {}
int32_t glyphNumber(char) { return 0; }
void drawInfoBar() {}
