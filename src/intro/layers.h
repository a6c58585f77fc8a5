// The intro's precalculations and layers, in the order the composer calls them.
#pragma once

// Start-up conversions and tables.
void decodeSweepAndFont();
void decodeSpriteAndRelief();
void decodeFlares();
void buildReliefMaps();
void buildPaletteSequence();
void buildMultiplyTable();

// Layers, steps 2 to 8 of a frame.
void drawRelief();
void drawSweep();
void runTextWriter();
void drawMirrorFlares();
void drawTrailFlares();
void drawSprite();
void drawGlowStrip();
