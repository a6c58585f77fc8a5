// The frame composer: the intro's start-up precalculation and its per-frame sequence of layers.
#pragma once

#include <cstdint>

// The relief picture shown, 0 to 15; advanced once per composed frame.
extern int32_t bumpFrame;

// Fills FrameInfo for the display's depth in bits per pixel (a 16-bit display is drawn as a
// 24-bit one) and runs every precalculation; once, during start-up after the display is set up.
void initIntro(uint32_t displayDepth);

// Decodes the pictures and builds the relief maps, palettes and multiply table for
// frameInfo.depth; part of initIntro.
void preparePictures();

// Tests: every global record of the intro back to its initial state (resetIntroState), or only
// the converted pictures, tables, relief maps and flare records (resetIntroPictures).
void resetIntroState();
void resetIntroPictures();

// Draws one whole frame into the BackBuffer and advances every animation by one step; returns
// the number the intro publishes for the status line (the sweep's offset plus 160).
uint32_t composeFrame();
