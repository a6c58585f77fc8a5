// The sprite: a banded torus spinning about a slightly tilted vertical axis, one full turn in
// 36 frames, ray-marched with 3 x 3 samples per pixel. The palette is a ramp from deep blue to
// white as the intro shows it (blue doubled, red and green at a quarter of full scale); edge
// pixels take darker entries, which the additive drawing turns into soft edges.
#include <algorithm>
#include <cmath>

#include "asset_set.h"

namespace assetgen {

namespace {

constexpr int kW = 100;
constexpr int kH = 61;
constexpr int kFrames = 36;
constexpr double kMajor = 1.0;
constexpr double kMinor = 0.36;
constexpr double kPixelsPerUnit = 20.5;

struct Vec {
  double x, y, z;
};

Vec rotX(Vec p, double turns) {
  const double c = art::cosTurns(turns), s = art::sinTurns(turns);
  return {p.x, c * p.y - s * p.z, s * p.y + c * p.z};
}

Vec rotY(Vec p, double turns) {
  const double c = art::cosTurns(turns), s = art::sinTurns(turns);
  return {c * p.x + s * p.z, p.y, -s * p.x + c * p.z};
}

double length(Vec v) {
  return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// The torus lies in its x-z plane around the y axis.
double torusDistance(Vec p) {
  const double q = std::sqrt(p.x * p.x + p.z * p.z) - kMajor;
  return std::sqrt(q * q + p.y * p.y) - kMinor;
}

// The view of the torus in one frame: spun about the vertical axis, tipped towards the viewer.
struct Pose {
  Vec ax, ay, az;  // the object's axes in view space
  Pose(double spin, double tilt) {
    ax = toViewSlow({1, 0, 0}, spin, tilt);
    ay = toViewSlow({0, 1, 0}, spin, tilt);
    az = toViewSlow({0, 0, 1}, spin, tilt);
  }
  static Vec toViewSlow(Vec o, double spin, double tilt) {
    return rotX(rotY(rotX(o, 0.25), spin), tilt);
  }
  Vec toObject(Vec v) const {
    return {v.x * ax.x + v.y * ax.y + v.z * ax.z, v.x * ay.x + v.y * ay.y + v.z * ay.z,
            v.x * az.x + v.y * az.y + v.z * az.z};
  }
  Vec toView(Vec o) const {
    return {o.x * ax.x + o.y * ay.x + o.z * az.x, o.x * ax.y + o.y * ay.y + o.z * az.y,
            o.x * ax.z + o.y * ay.z + o.z * az.z};
  }
};

// Brightness 0..1 of the torus under one view ray, or -1 where the ray misses.
double shadeRay(const Pose& pose, double vx, double vy) {
  Vec p{vx, vy, -3.0};
  for (int i = 0; i < 64; ++i) {
    const double d = torusDistance(pose.toObject(p));
    if (d < 0.0005) break;
    p.z += d;
    if (p.z > 3.0) return -1.0;
  }
  const Vec o = pose.toObject(p);
  if (torusDistance(o) > 0.002) return -1.0;
  const double ring = std::sqrt(o.x * o.x + o.z * o.z);
  const Vec centre{o.x / ring * kMajor, 0.0, o.z / ring * kMajor};
  Vec n{o.x - centre.x, o.y - centre.y, o.z - centre.z};
  const double nl = length(n);
  n = pose.toView({n.x / nl, n.y / nl, n.z / nl});
  const Vec light{-0.48, -0.6, -0.64};  // towards the upper left, in front
  const double ndl = n.x * light.x + n.y * light.y + n.z * light.z;
  const double diffuse = std::max(0.0, ndl);
  // The light mirrored about the normal; the highlight is where it points at the viewer (-z).
  const Vec r{2.0 * ndl * n.x - light.x, 2.0 * ndl * n.y - light.y, 2.0 * ndl * n.z - light.z};
  double specular = art::clamp01(-r.z);
  specular = specular * specular;
  specular = specular * specular;
  specular = specular * specular * specular;
  // Twelve bands around the ring, so the spin shows even where the outline does not change.
  const double around = art::angleTurns(o.z, o.x);
  const double band = 0.5 + 0.5 * art::cosTurns(around * 12.0);
  const double banding = 0.72 + 0.28 * art::smoothstep(0.3, 0.7, band);
  return art::clamp01((0.14 + 0.95 * diffuse) * banding + 0.9 * specular);
}

}  // namespace

std::vector<uint8_t> makeSpritePalette() {
  std::vector<uint8_t> out;
  for (int i = 0; i < 16; ++i) {
    const double t = i / 15.0;
    // Stored red and green show at a quarter of full scale, blue at half: a deep blue ramp
    // that reaches a pale cyan-white at the top.
    const double r = 63.0 * t * t;
    const double g = 63.0 * t * (0.3 + 0.7 * t);
    const double b = i == 0 ? 0.0 : 63.0 * (0.18 + 0.82 * t);
    out.push_back(static_cast<uint8_t>(art::quantize(r, 63)));
    out.push_back(static_cast<uint8_t>(art::quantize(g, 63)));
    out.push_back(static_cast<uint8_t>(art::quantize(b, 63)));
  }
  return out;
}

std::vector<uint8_t> makeSpriteFrames() {
  std::vector<uint8_t> out;
  out.reserve(static_cast<size_t>(kW) * kH * kFrames);
  constexpr int kSamples = 3;
  for (int f = 0; f < kFrames; ++f) {
    const Pose pose{static_cast<double>(f) / kFrames, 0.07};
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        double sum = 0.0;
        int hits = 0;
        for (int sy = 0; sy < kSamples; ++sy) {
          for (int sx = 0; sx < kSamples; ++sx) {
            const double vx = (x + (sx + 0.5) / kSamples - kW / 2.0) / kPixelsPerUnit;
            const double vy = (y + (sy + 0.5) / kSamples - kH / 2.0) / kPixelsPerUnit;
            const double s = shadeRay(pose, vx, vy);
            if (s >= 0.0) {
              sum += s;
              ++hits;
            }
          }
        }
        int index = 0;
        if (hits * 3 >= kSamples * kSamples) {  // at least a third covered
          const double coverage = static_cast<double>(hits) / (kSamples * kSamples);
          index = std::max(1, art::quantize(sum / hits * coverage * 15.0, 15));
        }
        out.push_back(static_cast<uint8_t>(index));
      }
    }
  }
  return out;
}

}  // namespace assetgen
