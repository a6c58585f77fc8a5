// Small deterministic maths for the asset generator: every result is made from correctly
// rounded IEEE operations only (+, -, *, /, sqrt, floor), so the bytes do not depend on the
// compiler or its library.
#pragma once

#include <cstdint>

namespace art {

inline constexpr double kPi = 3.14159265358979323846;

// sin and cos of a fraction of a full turn (sinTurns(0.25) is 1).
double sinTurns(double turns);
double cosTurns(double turns);
// The angle of (x, y) in turns, 0 to 1, counter-clockwise from the positive x axis.
double angleTurns(double y, double x);

double clamp01(double v);
double mix(double a, double b, double t);
// 0 below edge0, 1 above edge1, a smooth cubic between.
double smoothstep(double edge0, double edge1, double v);
// Rounds to the nearest integer and limits it to 0..hi.
int quantize(double v, int hi);

// A fixed-seed generator (xorshift32), the same sequence everywhere.
class Rng {
 public:
  explicit Rng(uint32_t seed) : state_(seed != 0 ? seed : 0x9E3779B9u) {}
  uint32_t next();
  // 0 <= value < 1, in steps of 2^-24.
  double unit();
  // 0 <= value < n.
  int below(int n);

 private:
  uint32_t state_;
};

struct Rgb {
  double r = 0, g = 0, b = 0;
};

Rgb operator+(Rgb a, Rgb b);
Rgb operator*(Rgb a, double s);
Rgb mixRgb(Rgb a, Rgb b, double t);

}  // namespace art
