// The animation's schedule: frames due at each refresh for a fixed frame rate.
#include "platform/animation_schedule.h"

namespace {

constexpr int64_t kNanosPerMicro = 1000;
constexpr uint64_t kNanosPerSecond = 1'000'000'000;
// The grid moves an eighth of a refresh's distance towards it; a learnt period moves by 1/128 of
// that distance for each period it spans (a critically damped tracker of phase and rate).
constexpr int64_t kPhaseShift = 3;
constexpr int64_t kRateDivisor = 128;

// Starts (again) at the refresh at `at`: its frame is the schedule's first.
uint32_t begin(AnimationSchedule& s, int64_t at, uint32_t framesPerSecond) {
  s.restarts += s.started ? 1 : 0;
  s.started = true;
  s.framesPerSecond = framesPerSecond;
  s.gridNanos = at;
  s.originNanos = at;
  s.aligning = true;
  s.clockNanos = 0;
  s.framesDue = 1;
  s.framesTotal += 1;
  return 1;
}

uint64_t clampPeriod(int64_t period) {
  if (period < static_cast<int64_t>(kMinLearntPeriodNanos)) return kMinLearntPeriodNanos;
  if (period > static_cast<int64_t>(kMaxLearntPeriodNanos)) return kMaxLearntPeriodNanos;
  return static_cast<uint64_t>(period);
}

}  // namespace

AnimationSchedule animationScheduleFor(int32_t refreshHz) {
  AnimationSchedule s;
  if (refreshHz >= 20 && refreshHz <= 500) {
    s.periodNanos = kNanosPerSecond / static_cast<uint64_t>(refreshHz);
  }
  return s;
}

uint32_t animationFramesDue(AnimationSchedule& s, uint64_t refreshMicros,
                            uint32_t framesPerSecond) {
  const int64_t at = static_cast<int64_t>(refreshMicros) * kNanosPerMicro;
  if (framesPerSecond == 0) return 0;
  if (!s.started || framesPerSecond != s.framesPerSecond) return begin(s, at, framesPerSecond);

  const int64_t elapsed = at - s.gridNanos;
  // A refresh more than a second after the last (a long stall, a hidden page) begins again
  // before anything is counted, and so does one more than a refresh before it (a clock that
  // went back).
  // A period not reported is first taken from the first two refreshes' distance, then from the
  // next two's (the first distance may include the time the first frame took).
  if (s.periodNanos == 0 || s.periodProvisional) {
    s.periodNanos = clampPeriod(elapsed);
    s.periodProvisional = s.aligning;
  }
  const int64_t period = static_cast<int64_t>(s.periodNanos);
  if (elapsed > static_cast<int64_t>(kNanosPerSecond) || elapsed < -period) {
    return begin(s, at, framesPerSecond);
  }

  // Whole periods from the grid's last point to this refresh, the nearest number. The refresh
  // after a (re)start is the next one, unless it lies more than two and a half periods on: the
  // time a schedule starts at is often not a refresh (a backend's first frame, or its first after
  // a stall), so the grid takes its phase from the second.
  int64_t periods = elapsed + period / 2 >= 0 ? (elapsed + period / 2) / period : 0;
  if (s.aligning && periods >= 1 && periods <= 2) {
    periods = 1;
    s.gridNanos = at - period;
    s.originNanos = s.gridNanos;
  }
  if (periods >= 1) s.aligning = false;
  s.gridNanos += periods * period;
  s.clockNanos += static_cast<uint64_t>(periods * period);
  const int64_t off = at - s.gridNanos;
  s.gridNanos += off >> kPhaseShift;
  if (periods > 0) s.periodNanos = clampPeriod(period + off / (kRateDivisor * periods));
  // The clock stays within a period of the wall time since the schedule began: where the
  // refreshes are too irregular for the grid, whole periods are dropped or added.
  const int64_t drift = static_cast<int64_t>(s.clockNanos) - (at - s.originNanos);
  if (drift > period || drift < -period) {
    s.clockNanos =
        static_cast<uint64_t>(static_cast<int64_t>(s.clockNanos) - drift / period * period);
  }

  // Frames whose due time is nearer to this refresh than to the next one.
  const uint64_t due =
      (s.clockNanos + static_cast<uint64_t>(period / 2)) * framesPerSecond / kNanosPerSecond + 1;
  uint64_t count = due > s.framesDue ? due - s.framesDue : 0;
  s.framesDue += count;
  // After a stall only the last few frames are composed: the rest are left out.
  if (count > kMaxCatchUpFrames) {
    s.framesSkipped += count - kMaxCatchUpFrames;
    count = kMaxCatchUpFrames;
  }
  s.framesTotal += count;
  return static_cast<uint32_t>(count);
}
