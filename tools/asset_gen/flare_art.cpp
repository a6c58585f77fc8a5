// The flare pieces, 64 x 64 on black, each gone well before the picture's edge:
// 1 a soft violet-blue glow, 2 a thin ring fringed cyan inside and violet outside,
// 3 a small white star with a long horizontal streak.
#include <cmath>

#include "asset_set.h"

namespace assetgen {

namespace {

double falloff(double d, double reach) {
  const double t = art::clamp01(1.0 - d / reach);
  return t * t;
}

art::Rgb glowPixel(double dx, double dy) {
  const double d = std::sqrt(dx * dx + dy * dy);
  const double soft = falloff(d, 27.0) * falloff(d, 27.0);
  const double core = falloff(d, 9.0);
  return art::Rgb{0.3, 0.25, 0.8} * soft * 0.8 + art::Rgb{0.15, 0.18, 0.22} * core;
}

art::Rgb ringPixel(double dx, double dy) {
  const double d = std::sqrt(dx * dx + dy * dy);
  auto band = [d](double centre, double halfWidth) {
    const double t = art::clamp01(1.0 - std::fabs(d - centre) / halfWidth);
    return t * t * (3.0 - 2.0 * t);
  };
  art::Rgb c = art::Rgb{0.05, 0.36, 0.45} * band(19.0, 2.0) +
               art::Rgb{0.18, 0.27, 0.55} * band(21.0, 1.8) +
               art::Rgb{0.32, 0.1, 0.46} * band(23.0, 1.8);
  c = c + art::Rgb{0.06, 0.08, 0.18} * falloff(d, 21.0);  // a faint veil inside the ring
  return c;
}

art::Rgb starPixel(double dx, double dy) {
  const double d = std::sqrt(dx * dx + dy * dy);
  const double ax = std::fabs(dx), ay = std::fabs(dy);
  const double core = falloff(d, 6.5);
  const double halo = falloff(d, 16.0) * 0.35;
  const double horizontal = falloff(ax, 22.0) / (1.0 + ay * ay * 1.4);
  const double vertical = falloff(ay, 15.0) / (1.0 + ax * ax * 1.2) * 0.7;
  const double du = std::fabs(dx - dy) * 0.7071, dv = std::fabs(dx + dy) * 0.7071;
  const double diagonal =
      (falloff(dv, 9.0) / (1.0 + du * du * 2.0) + falloff(du, 9.0) / (1.0 + dv * dv * 2.0)) * 0.3;
  return art::Rgb{0.7, 0.75, 0.85} * core +
         art::Rgb{0.3, 0.6, 0.9} * (horizontal * 0.5 + vertical * 0.7) +
         art::Rgb{0.4, 0.45, 1.0} * (halo + diagonal);
}

}  // namespace

RgbImage makeFlarePicture(int which) {
  RgbImage img(64, 64);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      const double dx = x + 0.5 - 32.0;
      const double dy = y + 0.5 - 32.0;
      art::Rgb c =
          which == 1 ? glowPixel(dx, dy) : (which == 2 ? ringPixel(dx, dy) : starPixel(dx, dy));
      // Nothing reaches the outer four pixels of the square.
      const double d = std::sqrt(dx * dx + dy * dy);
      const double edge =
          (1.0 - art::smoothstep(22.0, 28.0, std::max(std::fabs(dx), std::fabs(dy)))) *
          (1.0 - art::smoothstep(26.0, 30.0, d));
      c = c * edge;
      img.at(x, y) = {art::clamp01(c.r), art::clamp01(c.g), art::clamp01(c.b)};
    }
  }
  return img;
}

}  // namespace assetgen
