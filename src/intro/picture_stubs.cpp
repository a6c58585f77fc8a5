// Stand-ins for the picture conversions, the relief and the flares, which are built next.
#include "intro/intro_data.h"
#include "intro/layers.h"

// Storage for the pictures and tables declared in intro_data.h; as globals they start zeroed and
// stay so until a conversion fills them.
uint8_t SweepPixels[kSweepWidth * kSweepHeight * 4];
uint8_t SweepMask[kSweepWidth * kSweepHeight];
uint8_t FlarePixels[3][kFlareSize * kFlareSize * 4];
uint8_t FontPixels[kFontWidth * kFontHeight * 4];
uint8_t SpritePixels[kSpriteFrameCount * kSpriteWidth * kSpriteHeight * 3];
uint8_t ReliefBitmaps[kReliefFrameCount * kReliefBitmapBytes];
uint8_t PaletteSequence[(kPaletteCount + 1) * 256 * 4];
uint8_t MultiplyTable[256][256];
int32_t shadowAnchorX = 0;
int32_t shadowAnchorY = 0;

// Each of these returns without work, so the pictures stay zero and the relief and flare layers
// add nothing to BackBuffer.
void decodeSweepAndFont() {}
void decodeSpriteAndRelief() {}
void decodeFlares() {}
void buildReliefMaps() {}
void buildPaletteSequence() {}
void buildMultiplyTable() {}
void drawRelief() {}
void drawMirrorFlares() {}
void drawTrailFlares() {}
