// Stand-in until the intro's layers exist.
#include <cstdio>

#include "render/render_options.h"

int renderFrames(const RenderOptions&) {
  std::fprintf(stderr, "vabrix-render: frame rendering is not built yet\n");
  return 1;
}

int renderVideo(const RenderOptions&) {
  std::fprintf(stderr, "vabrix-render: video rendering is not built yet\n");
  return 1;
}
