// Stand-in until the tick engine exists.
#include <cstdio>

#include "render/render_options.h"

int renderTrace(const RenderOptions&) {
  std::fprintf(stderr, "vabrix-render: the row trace is not built yet\n");
  return 1;
}
