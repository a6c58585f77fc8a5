// The glow strip: a light bar that grows from a short dim dash (frame 0) to a full-width white-hot
// beam (frame 10). Stored bytes per pixel are green, red, blue: the strip adds the third byte to
// the frame's blue, the first to its green and the second to its red.
#include <cmath>

#include "asset_set.h"

namespace assetgen {

std::vector<uint8_t> makeGlowFrames() {
  constexpr int kW = 80, kH = 15, kFrames = 11;
  std::vector<uint8_t> out;
  out.reserve(static_cast<size_t>(kW) * kH * 3 * kFrames);
  for (int f = 0; f < kFrames; ++f) {
    const double t = f / 10.0;
    const double halfLength = 6.0 + 32.0 * t;
    const double strength = 0.2 + 0.8 * t;
    for (int y = 0; y < kH; ++y) {
      const double dy = std::fabs(y + 0.5 - kH / 2.0);
      const double halo = art::clamp01(1.0 - dy / 7.5);
      const double core = art::clamp01(1.0 - dy / (1.2 + 1.3 * t));
      for (int x = 0; x < kW; ++x) {
        const double dx = std::fabs(x + 0.5 - kW / 2.0);
        const double along = 1.0 - art::smoothstep(halfLength - 10.0, halfLength, dx);
        const double centreHeat = 1.0 - art::smoothstep(0.0, halfLength, dx) * 0.5;
        const double h = halo * (0.4 + 0.6 * halo) * along * strength;
        const double c = core * along * strength * centreHeat;
        const art::Rgb colour = art::Rgb{0.2, 0.45, 1.0} * h + art::Rgb{0.8, 0.8, 0.5} * (c * t);
        out.push_back(static_cast<uint8_t>(art::quantize(colour.g * 255.0, 255)));
        out.push_back(static_cast<uint8_t>(art::quantize(colour.r * 255.0, 255)));
        out.push_back(static_cast<uint8_t>(art::quantize(colour.b * 255.0, 255)));
      }
    }
  }
  return out;
}

}  // namespace assetgen
