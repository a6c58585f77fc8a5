// State shared by the SDL backend's files.
#pragma once

#include <SDL.h>

#include "platform/win_types.h"

namespace sdl {

// Starts SDL's video subsystem once; false when it cannot start.
bool initVideo();

// The one window, or null before it is created.
SDL_Window* window();

// Hands a message straight to the window procedure (a direct send).
intptr_t send(uint32_t message, uintptr_t wParam, intptr_t lParam);

}  // namespace sdl
