// Process entry on Windows: the loader shell takes over at once and never returns.
#include "platform/win32/win32_backend.h"
#include "shell/shell_state.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  runIntro();
}
