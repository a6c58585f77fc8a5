// State shared by the browser backend's files. The page's script drives the program: it calls
// the exported entry points (web_main.cpp) once at load, once per animation frame and once per
// audio block, and the backend answers the core's calls from what the page has handed it.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

namespace web {

// Puts a message in the window's queue (a post).
void post(uint32_t message, uintptr_t wParam, intptr_t lParam = 0);

// The refresh the page's animation frame is for: requestAnimationFrame's timestamp in whole
// microseconds, modulo 2^32 (0: the call is not an animation frame, and exactly one frame is
// composed), and the most frames the call may compose (0: no limit).
void setRefresh(uint32_t timestampMicros, uint32_t frameLimit);

// Frames the display has asked the intro to compose since the start.
uint32_t framesComposed();

// Hands a message straight to the window procedure (a direct send).
intptr_t send(uint32_t message, uintptr_t wParam, intptr_t lParam);

// The browser has no threads to give: a thread procedure runs as its cooperative step, which
// the sound output calls whenever a notification it waits for is signalled. The step returns
// false once the procedure would have returned.
using ThreadStep = bool (*)();
void runThreadAsSteps(void (*procedure)(), ThreadStep step);

// The page's audio block: pulls frames from the playing buffer into 16-bit samples (channels
// interleaved), signalling notifications and running the mixing step as the play position
// passes them. Null when nothing plays.
const int16_t* pullSound(uint32_t frames);

// Channels of the samples pullSound gives (1 or 2).
uint32_t soundChannels();

}  // namespace web
