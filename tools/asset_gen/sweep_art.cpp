// The sweep: a night panorama 630 pixels wide for the window to pan over. Stars above, a ringed
// planet, two mountain ranges with cyan rims, and a perspective grid running to the horizon.
// Black stays black, so the relief shows through everywhere between the shapes. Picture rows 23
// to 170 lie behind the text writer's lines, so everything there is kept dim and smooth: faint
// stars, a dusky planet, thin rims; the bright grid and horizon lie below the last text line.
#include <algorithm>
#include <cmath>
#include <vector>

#include "asset_set.h"

namespace assetgen {

namespace {

constexpr int kW = 630;
constexpr int kH = 194;
constexpr double kHorizon = 168.0;
// Picture rows behind the text writer's glyphs.
constexpr double kTextTop = 23.0;
constexpr double kTextBottom = 168.0;

// A mountain range's ridge: the highest of a row of peaks with straight flanks, roughened by
// midpoint displacement. Rows for columns 0..kW-1 (smaller is higher).
std::vector<double> ridge(uint32_t seed, int peaks, double top, double bottom, double roughness) {
  art::Rng rng(seed);
  std::vector<double> out(kW, kHorizon);
  for (int i = 0; i < peaks; ++i) {
    const double px = (i + 0.2 + 0.6 * rng.unit()) * kW / peaks;
    const double py = art::mix(top, bottom, rng.unit());
    const double slopeLeft = 0.45 + 0.5 * rng.unit();
    const double slopeRight = 0.45 + 0.5 * rng.unit();
    for (int x = 0; x < kW; ++x) {
      const double dx = x + 0.5 - px;
      const double y = py + (dx < 0 ? -dx * slopeLeft : dx * slopeRight);
      out[x] = std::min(out[x], y);
    }
  }
  constexpr int kSize = 1024;
  std::vector<double> h(kSize + 1, 0.0);
  double amplitude = roughness;
  for (int step = kSize; step > 1; step /= 2) {
    for (int i = step / 2; i < kSize; i += step) {
      h[i] = (h[i - step / 2] + h[i + step / 2]) / 2.0 + (rng.unit() - 0.5) * amplitude;
    }
    amplitude *= 0.6;
  }
  for (int x = 0; x < kW; ++x) out[x] = std::min(out[x] + h[x], kHorizon);
  return out;
}

void addLight(RgbImage& img, int x, int y, const art::Rgb& c) {
  if (x < 0 || y < 0 || x >= kW || y >= kH) return;
  img.at(x, y) = img.at(x, y) + c;
}

void drawStars(RgbImage& img) {
  art::Rng rng(0x5EED57A5u);
  const art::Rgb tints[] = {{0.85, 0.9, 1.0}, {0.55, 0.8, 1.0}, {0.75, 0.6, 1.0}, {1, 1, 1}};
  for (int i = 0; i < 420; ++i) {
    const int x = rng.below(kW);
    const double v = rng.unit();
    const int y = static_cast<int>(v * v * 128.0);  // denser towards the top
    const double bright = 0.25 + 0.55 * rng.unit() * rng.unit();
    const double calm = (y >= kTextTop && y < kTextBottom) ? 0.45 : 1.0;
    const art::Rgb c = tints[rng.below(4)] * (bright * calm);
    addLight(img, x, y, c);
    if (rng.below(14) == 0) {  // a few larger stars with short spikes
      for (int d = 1; d <= 3; ++d) {
        const double f = 0.55 / d;
        addLight(img, x - d, y, c * f);
        addLight(img, x + d, y, c * f);
        addLight(img, x, y - d, c * f);
        addLight(img, x, y + d, c * f);
      }
    }
  }
}

void drawPlanet(RgbImage& img) {
  const double cx = 468.0, cy = 40.0, radius = 29.0;
  const double tilt = 0.28;  // the ring's height over its width
  for (int y = 0; y < 120; ++y) {
    for (int x = 380; x < 560; ++x) {
      const double dx = x + 0.5 - cx;
      const double dy = y + 0.5 - cy;
      const double d = std::sqrt(dx * dx + dy * dy);
      art::Rgb c;
      // The ring: an ellipse band, hidden behind the disc in its upper half.
      const double rx = dx * 0.966 + dy * 0.259;  // tilted by 15 degrees
      const double ry = -dx * 0.259 + dy * 0.966;
      const double e = std::sqrt(rx * rx + (ry / tilt) * (ry / tilt)) / radius;
      const double band = art::smoothstep(1.38, 1.45, e) * (1.0 - art::smoothstep(1.78, 1.86, e));
      const double gapBand =
          1.0 - 0.6 * art::smoothstep(1.55, 1.58, e) * (1.0 - art::smoothstep(1.62, 1.65, e));
      const bool behind = ry < 0.0 && d < radius + 0.5;
      if (d < radius + 1.0) {
        const double edge = 1.0 - art::smoothstep(radius - 0.8, radius + 0.6, d);
        // Lit from the upper left: a soft terminator, faint bands, a cyan rim on the dark side.
        const double nx = dx / radius, ny = dy / radius;
        const double nz = std::sqrt(std::max(0.0, 1.0 - nx * nx - ny * ny));
        const double lit = art::clamp01(-0.55 * nx - 0.45 * ny + 0.7 * nz);
        const double bands = 0.82 + 0.18 * art::sinTurns(ny * 4.2 + nx * 0.4);
        c = art::mixRgb({0.05, 0.02, 0.15}, {0.3, 0.24, 0.52}, lit * bands) * edge;
        const double rim =
            art::smoothstep(0.78, 0.98, d / radius) * art::clamp01(nx * 0.8 + ny * 0.6);
        c = c + art::Rgb{0.06, 0.3, 0.4} * (rim * edge);
      }
      if (band > 0.0 && !behind) {
        const double shade = 0.35 + 0.45 * art::clamp01(0.6 - rx / (radius * 2.0));
        const art::Rgb ringColour = art::Rgb{0.25, 0.42, 0.55} * (band * gapBand * shade);
        // In front of the disc the ring covers it; elsewhere it is added on black.
        c = (d < radius) ? art::mixRgb(c, ringColour, band * 0.85) : c + ringColour;
      }
      img.at(x, y) = img.at(x, y) + c;
    }
  }
}

void drawMountains(RgbImage& img) {
  const std::vector<double> far = ridge(0xFA2u, 9, 84.0, 128.0, 34.0);
  const std::vector<double> near = ridge(0x4EA2u, 6, 120.0, 150.0, 26.0);
  for (int x = 0; x < kW; ++x) {
    for (int y = 0; y < static_cast<int>(kHorizon); ++y) {
      const double py = y + 0.5;
      art::Rgb c;
      bool covered = false;
      // Far range: dim violet haze that thickens towards the horizon.
      if (py > far[x]) {
        const double depth = (py - far[x]) / (kHorizon - far[x] + 1.0);
        covered = true;
        c = art::Rgb{0.16, 0.07, 0.34} * (0.35 + 0.4 * depth);
        c = c + art::Rgb{0.2, 0.17, 0.4} * (1.0 - art::smoothstep(0.0, 1.6, py - far[x]));
      }
      // Near range: darker body, bright cyan rim, covering the far range.
      if (py > near[x]) {
        const double depth = (py - near[x]) / (kHorizon - near[x] + 1.0);
        c = art::Rgb{0.05, 0.03, 0.16} * (0.6 + 0.8 * depth);
        const double rimDistance = py - near[x];
        c = c + art::Rgb{0.18, 0.5, 0.6} * (1.0 - art::smoothstep(0.0, 1.8, rimDistance));
      }
      if (covered) img.at(x, y) = c;  // the ranges hide the stars behind them
    }
  }
}

void drawGrid(RgbImage& img) {
  const double vanishX = 315.0;
  const double depthRows = kH - kHorizon;  // rows from the horizon to the bottom edge
  for (int y = static_cast<int>(kHorizon); y < kH; ++y) {
    const double t = (y + 0.5 - kHorizon) / depthRows;  // 0 at the horizon, 1 at the bottom
    for (int x = 0; x < kW; ++x) {
      double line = 0.0;
      // Rows across: equal steps in depth, so they crowd towards the horizon.
      const double z = 1.0 / t;  // 1 at the bottom
      const double zf = z * 1.6 - std::floor(z * 1.6);
      const double rowWidth = 1.6 * (1.0 / (t * t)) / depthRows;  // depth per pixel row
      const double dRow = std::min(zf, 1.0 - zf) / rowWidth;
      line = std::max(line, 1.0 - art::smoothstep(0.2, 1.0, dRow));
      // Lines along: 36 pixels apart at the bottom edge, meeting at the vanishing point.
      const double u = (x + 0.5 - vanishX) / (t * 36.0);
      const double uf = u - std::floor(u);
      const double dCol = std::min(uf, 1.0 - uf) * t * 36.0;
      line = std::max(line, 1.0 - art::smoothstep(0.25, 1.1, dCol));
      const double fade = art::smoothstep(0.0, 0.5, t);
      const art::Rgb colour = art::mixRgb({0.45, 0.2, 0.85}, {0.2, 0.8, 1.0}, t);
      art::Rgb c = colour * (line * (0.15 + 0.85 * fade));
      // A haze band just above the floor's far end.
      c = c + art::Rgb{0.1, 0.25, 0.45} * (1.0 - art::smoothstep(0.0, 0.12, t));
      img.at(x, y) = img.at(x, y) + c;
    }
  }
  for (int x = 0; x < kW; ++x) {  // the horizon line itself
    img.at(x, static_cast<int>(kHorizon)) =
        img.at(x, static_cast<int>(kHorizon)) + art::Rgb{0.35, 0.75, 0.9};
  }
}

}  // namespace

RgbImage makeSweepPicture() {
  RgbImage img(kW, kH);
  drawStars(img);
  drawPlanet(img);
  drawMountains(img);
  drawGrid(img);
  for (art::Rgb& c : img.pixels) c = {art::clamp01(c.r), art::clamp01(c.g), art::clamp01(c.b)};
  return img;
}

}  // namespace assetgen
