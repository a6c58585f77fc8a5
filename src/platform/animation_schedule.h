// The animation's schedule: how many frames the intro composes before each refresh of the
// display, so that it composes a fixed number of frames (the shell's target rate, 60) for each
// second of wall time whatever the display's refresh rate. Pure integer code with no clock of its
// own: a backend hands it the time of each refresh, a test a made-up one.
//
// The frames due by a refresh are the steps of 1/framesPerSecond elapsed since the schedule began,
// counted on the refresh grid rather than on the noisy time a refresh was seen at: each refresh
// advances the schedule's clock by the whole refresh periods it lies from the previous one (the
// nearest whole number), and a frame is due at the refresh nearest its due time (half a refresh of
// bias). So where the refresh rate is a multiple of the frame rate every frame stays on screen for
// the same number of refreshes (120 Hz: two, 240 Hz: four), a faster display gets no new frame on
// some refreshes (the backend shows the last one again), and a slower one, or a missed refresh,
// gets more than one (the intro composes them and the last is presented). When more than
// kMaxCatchUpFrames are due at once (a stall), only that many are composed and the rest left
// out, and after a stall of more than a second the schedule starts again at that refresh with one
// frame: a stall is never made up for by a burst.
//
// The refresh grid follows the refreshes it is handed (an eighth of each one's distance from it),
// so it keeps the display's phase, and its period follows them too (1/128 of that distance), so
// that a display refreshing a little off the rate it reports (59.94 Hz reported as 59 or 60), or
// one that reports none, still gets 60 frames for each second of wall time. The period starts at
// the reported rate's, or at the first two refreshes' distance.
#pragma once

#include <cstdint>

// The most frames composed for one refresh; more due are left out (at 60 frames a second, a tenth
// of a second: a missed refresh at 20 Hz still catches up in full).
inline constexpr uint32_t kMaxCatchUpFrames = 6;
// Learnt refresh periods stay between these (500 Hz and 20 Hz).
inline constexpr uint64_t kMinLearntPeriodNanos = 2'000'000;
inline constexpr uint64_t kMaxLearntPeriodNanos = 50'000'000;

struct AnimationSchedule {
  uint32_t framesPerSecond = 0;  // the rate the schedule composes at (set by the first call)
  uint64_t periodNanos = 0;      // one refresh as the refreshes show it; 0 until two were seen
  bool started = false;
  int64_t gridNanos = 0;           // the refresh grid's point at the last refresh
  bool aligning = false;           // the next refresh gives the grid its phase
  bool periodProvisional = false;  // the period was taken from the first two refreshes
  uint64_t clockNanos = 0;         // whole refresh periods since the schedule (last) began
  int64_t originNanos =
      0;  // where the grid began: the clock keeps within a period of the time since
  uint64_t framesDue = 0;      // frames handed out since it (last) began, its first one included
  uint64_t framesTotal = 0;    // frames handed out since the schedule was made
  uint64_t framesSkipped = 0;  // frames left out after stalls (beyond kMaxCatchUpFrames)
  uint32_t restarts = 0;       // times the schedule started again (a stall of over a second)
};

// A schedule for a display that reports the given refresh rate; 0 (or a rate outside 20 to
// 500 Hz) when it does not say.
AnimationSchedule animationScheduleFor(int32_t refreshHz);

// The frames to compose before the refresh that starts at `refreshMicros` (any monotonic clock in
// microseconds), at `framesPerSecond` frames for each second of wall time: 1 at the first call,
// then 0 or more. The number of the frame on screen at that refresh is framesTotal - 1.
uint32_t animationFramesDue(AnimationSchedule& schedule, uint64_t refreshMicros,
                            uint32_t framesPerSecond);
