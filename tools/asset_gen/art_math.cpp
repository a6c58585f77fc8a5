/*
 * Implements the generator's deterministic maths using only +, -, *, /, sqrt and floor. Sine works
 * in turns: the angle is folded into a quarter turn either side of zero, and then a short Taylor
 * series is summed, because that series is only accurate for |x| <= pi/2. The angle of a point is
 * built from arctangent, which uses two half-angle steps and then a series on a ratio from 0 to 1.
 * The file also holds clamping, blending and rounding helpers, an xorshift32 generator and
 * component-wise Rgb arithmetic.
 */
#include "art_math.h"

#include <cmath>

namespace art {

namespace {

// sin(x) for |x| <= pi/2 by its Taylor series (error below 1e-12).
double sinSeries(double x) {
  const double x2 = x * x;
  double term = x;
  double sum = x;
  for (int n = 1; n <= 8; ++n) {
    // Each term is the previous one times -x^2/((2n)(2n+1)), so the sum runs x - x^3/3! + x^5/5!
    // ... up to x^17/17!.
    term = -term * x2 / static_cast<double>((2 * n) * (2 * n + 1));
    sum += term;
  }
  return sum;
}

// atan(z) for 0 <= z <= 1: two half-angle steps, then the series.
double atanUnit(double z) {
  // Each step uses atan(z) = 2 atan(z/(1+sqrt(1+z^2))). Two steps quarter the angle, and the sum
  // is multiplied by 4 at the end. For z = 1 the angle pi/4 becomes pi/16.
  for (int i = 0; i < 2; ++i) z = z / (1.0 + std::sqrt(1.0 + z * z));
  const double z2 = z * z;
  double term = z;
  double sum = z;
  // Sums z - z^3/3 + z^5/5 ... up to z^17/17 on the reduced z.
  for (int n = 1; n <= 8; ++n) {
    term = -term * z2;
    sum += term / static_cast<double>(2 * n + 1);
  }
  return sum * 4.0;
}

}  // namespace

double sinTurns(double turns) {
  double t = turns - std::floor(turns);  // 0 <= t < 1
  // Example: turns = -0.1 gives t = 0.9 after floor, and 0.9 becomes -0.1 here.
  if (t > 0.5) t -= 1.0;                 // -0.5 < t <= 0.5
  // Example: t = 0.4 becomes 0.1, since sin(0.4 turn) = sin(0.1 turn).
  if (t > 0.25) t = 0.5 - t;             // sin(pi - x) = sin(x)
  if (t < -0.25) t = -0.5 - t;
  return sinSeries(t * 2.0 * kPi);
}

double cosTurns(double turns) {
  // cos(x) = sin(x + quarter turn).
  return sinTurns(turns + 0.25);
}

double angleTurns(double y, double x) {
  const double ax = std::fabs(x);
  const double ay = std::fabs(y);
  if (ax == 0.0 && ay == 0.0) return 0.0;
  // Keeps atanUnit's input in 0..1. When |y| <= |x| it takes atan(ay/ax), otherwise pi/2 -
  // atan(ax/ay). With x = 0 and y != 0 it takes the second branch and gives pi/2.
  double a = ay <= ax ? atanUnit(ay / ax) : kPi / 2.0 - atanUnit(ax / ay);
  if (x < 0.0) a = kPi - a;
  // Mirrors the first-quadrant angle. Example: x = -1, y = -1 gives pi/4, then 3pi/4, then 5pi/4,
  // which is 0.625 turns.
  if (y < 0.0) a = 2.0 * kPi - a;
  const double turns = a / (2.0 * kPi);
  // A tiny negative y can round a to 2pi, so a result of 1 is folded back to 0 to keep 0 <= turns
  // < 1.
  return turns >= 1.0 ? 0.0 : turns;
}

double clamp01(double v) {
  return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v);
}

double mix(double a, double b, double t) {
  return a + (b - a) * t;
}

double smoothstep(double edge0, double edge1, double v) {
  const double t = clamp01((v - edge0) / (edge1 - edge0));
  return t * t * (3.0 - 2.0 * t);
}

int quantize(double v, int hi) {
  // Rounds half up: 2.5 gives 3 and -0.5 gives 0.
  const double r = std::floor(v + 0.5);
  if (r <= 0.0) return 0;
  if (r >= hi) return hi;
  return static_cast<int>(r);
}

uint32_t Rng::next() {
  uint32_t x = state_;
  // xorshift32 with shifts 13, 17 and 5. A nonzero state never becomes zero, and the constructor
  // never stores zero.
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  state_ = x;
  return x;
}

double Rng::unit() {
  // Keeps the top 24 bits and divides by 2^24.
  return static_cast<double>(next() >> 8) / 16777216.0;
}

int Rng::below(int n) {
  // Multiplies and keeps the high 32 bits to map into 0..n-1 without a modulo. Example: next() =
  // 2^31 and n = 10 give 5.
  return static_cast<int>((static_cast<uint64_t>(next()) * n) >> 32);
}

Rgb operator+(Rgb a, Rgb b) {
  return {a.r + b.r, a.g + b.g, a.b + b.b};
}
Rgb operator*(Rgb a, double s) {
  return {a.r * s, a.g * s, a.b * s};
}
Rgb mixRgb(Rgb a, Rgb b, double t) {
  return {mix(a.r, b.r, t), mix(a.g, b.g, t), mix(a.b, b.b, t)};
}

}  // namespace art
