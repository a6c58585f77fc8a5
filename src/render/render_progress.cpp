// vabrix-render's progress bar.
#include "render/render_progress.h"

#include <unistd.h>

#include <cstdio>

// The terminal check is static, so it runs once, on the first call.
void showProgress(const char* what, uint64_t done, uint64_t total) {
  static const bool terminal = isatty(2) != 0;
  if (!terminal || total == 0) return;
  const int width = 40;
  // Example: 3 of 8 draws 3*40/8 = 15 hashes and 25 spaces of padding, and shows 3*100/8 = 37%.
  const int filled = static_cast<int>(done * width / total);
  std::fprintf(stderr, "\r%-8s [%.*s%*s] %3d%%", what, filled,
               "########################################", width - filled, "",
               static_cast<int>(done * 100 / total));
  if (done >= total) std::fputc('\n', stderr);
  std::fflush(stderr);
}
