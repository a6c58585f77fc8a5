// Stand-in until the audio output exists.
#include <cstdio>

#include "render/render_options.h"

int renderSong(const RenderOptions&) {
  std::fprintf(stderr, "vabrix-render: song rendering is not built yet\n");
  return 1;
}
