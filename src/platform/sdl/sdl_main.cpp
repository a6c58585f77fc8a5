// Process entry on SDL platforms: builds the command line as Windows gives it (the program
// path in double quotes, then the arguments) and runs the loader.
#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <string>

#include "shell/shell_state.h"

namespace sdl {
std::string& commandLine();
}

int main(int argc, char** argv) {
  SDL_SetMainReady();
  std::string& line = sdl::commandLine();
  line.clear();
  line.push_back('"');
  line.append(argc > 0 ? argv[0] : "vabrix-intro");
  line.push_back('"');
  for (int i = 1; i < argc; ++i) {
    line.push_back(' ');
    line.append(argv[i]);
  }
  runIntro();
}
