// The refresh schedule on a simulated clock: a display whose blanks come at a fixed rate, a
// driver call that waits for them (or returns at once, or waits for two), frames that take
// varying time to compose, and a backend that does exactly what the SDL backend (a present that
// may wait) or the Win32 backend (a blank wait of its own, then the copy) does with the schedule
// and with the animation's schedule: before each present it asks how many frames are due at the
// coming refresh and composes them.
#include "platform/frame_pacing.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/animation_schedule.h"

namespace {

enum class Driver {
  WaitsForBlank,      // returns at the first blank after it was called
  ReturnsAtOnce,      // returns after `driverMicros` whatever the display does
  WaitsForTwoBlanks,  // returns at the second blank after it was called
};

enum class Backend {
  PresentWaits,  // the present itself may wait (SDL with vsync)
  OwnBlankWait,  // a blank wait of its own before an immediate copy (DirectDraw)
};

struct PacingCase {
  const char* name;
  Backend backend;
  int32_t reportedHz;     // what the display says (0: unknown)
  uint64_t blankMilliHz;  // how often blanks really come, in thousandths of a hertz
  Driver driver;
  uint64_t driverMicros;   // time a call that returns at once takes
  uint64_t composeMicros;  // the shortest frame composition
  uint64_t composeSpread;  // compositions take up to this much longer
  uint64_t wakeSpread;     // sleeps end up to this much late
  int slowFrame;           // this frame's composition takes slowMicros instead (-1: none)
  uint64_t slowMicros;
  int stallFrame;              // this frame's driver call waits for two more blanks (-1: none)
  uint32_t expectedPerSecond;  // presents (refreshes shown) per second
  uint32_t evenCadence;        // every composed frame stays this many refreshes (0: not checked)
};

void PrintTo(const PacingCase& c, std::ostream* out) {
  *out << c.name;
}

struct SimulatedRun {
  std::vector<uint64_t> shown;     // when each present reached the screen
  std::vector<uint64_t> slept;     // how long the backend slept before it
  std::vector<uint32_t> composed;  // frames composed before it
};

constexpr uint32_t kFramesPerSecond = 60;
constexpr uint64_t kIdleMicros = 200;  // a pass with nothing to compose

constexpr uint64_t kStart = 5'000'000;  // the clock is already running
constexpr uint64_t kSeconds = 6;

// The first blank strictly after `t`: blanks come at k * 10^9 / blankMilliHz from a phase that
// is not a multiple of anything the schedule uses.
uint64_t nextBlank(const PacingCase& c, uint64_t t) {
  constexpr uint64_t kPhase = 1234;
  uint64_t k = (t - kPhase) * c.blankMilliHz / 1'000'000'000u;
  uint64_t blank = kPhase + k * 1'000'000'000u / c.blankMilliHz;
  while (blank <= t) blank = kPhase + ++k * 1'000'000'000u / c.blankMilliHz;
  return blank;
}

uint64_t driverReturn(const PacingCase& c, uint64_t issued, bool stall) {
  uint64_t returned = issued;
  switch (c.driver) {
    case Driver::WaitsForBlank:
      returned = nextBlank(c, issued);
      break;
    case Driver::ReturnsAtOnce:
      returned = issued + c.driverMicros;
      break;
    case Driver::WaitsForTwoBlanks:
      returned = nextBlank(c, nextBlank(c, issued));
      break;
  }
  if (stall) returned = nextBlank(c, nextBlank(c, returned));
  return returned;
}

// Spreads that look random but repeat: frame i gets (i * prime) mod (spread + 1).
uint64_t spread(int frame, uint64_t prime, uint64_t range) {
  return range == 0 ? 0 : static_cast<uint64_t>(frame) * prime % (range + 1);
}

SimulatedRun simulate(const PacingCase& c) {
  FramePacing pacing = framePacingFor(c.reportedHz);
  AnimationSchedule animation = animationScheduleFor(c.reportedHz);
  SimulatedRun run;
  uint64_t now = kStart;
  for (int frame = 0; now < kStart + kSeconds * 1'000'000; ++frame) {
    const uint32_t due =
        animationFramesDue(animation, framePacingUpcomingRefresh(pacing, now), kFramesPerSecond);
    run.composed.push_back(due);
    const uint64_t oneFrame = c.composeMicros + spread(frame, 7919, c.composeSpread);
    now += frame == c.slowFrame ? c.slowMicros : due == 0 ? kIdleMicros : due * oneFrame;
    const bool stall = frame == c.stallFrame;
    uint64_t slept = 0;
    if (c.backend == Backend::PresentWaits) {
      const uint64_t until = framePacingBeforePresent(pacing, now);
      if (until > now) {
        slept = until - now + spread(frame, 104729, c.wakeSpread);
        now += slept;
      }
      const uint64_t issued = now;
      now = driverReturn(c, issued, stall);
      framePacingAfterPresent(pacing, issued, now);
    } else {
      const uint64_t issued = now;
      now = driverReturn(c, issued, stall);
      const uint64_t until = framePacingAfterBlankWait(pacing, issued, now);
      if (until > now) {
        slept = until - now + spread(frame, 104729, c.wakeSpread);
        now += slept;
      }
    }
    run.shown.push_back(now);
    run.slept.push_back(slept);
  }
  return run;
}

uint32_t framesIn(const SimulatedRun& run, uint64_t from, uint64_t to) {
  uint32_t count = 0;
  for (const uint64_t t : run.shown) count += t >= from && t < to ? 1 : 0;
  return count;
}

uint32_t composedIn(const SimulatedRun& run, uint64_t from, uint64_t to) {
  uint32_t count = 0;
  for (size_t i = 0; i < run.shown.size(); ++i) {
    count += run.shown[i] >= from && run.shown[i] < to ? run.composed[i] : 0;
  }
  return count;
}

// The longest and shortest time between two frames shown within [from, to).
void intervalsIn(const SimulatedRun& run, uint64_t from, uint64_t to, uint64_t* shortest,
                 uint64_t* longest) {
  *shortest = ~uint64_t{0};
  *longest = 0;
  for (size_t i = 1; i < run.shown.size(); ++i) {
    if (run.shown[i - 1] < from || run.shown[i] >= to) continue;
    const uint64_t gap = run.shown[i] - run.shown[i - 1];
    if (gap < *shortest) *shortest = gap;
    if (gap > *longest) *longest = gap;
  }
}

class FramePacingTest : public ::testing::TestWithParam<PacingCase> {};

// From the second simulated second on (the first holds the start and any slow frame), every
// second has one present for each refresh of the display, give or take the one that a second's
// edge can cut; no present takes two refreshes where one would do, and no two come within one
// refresh. And every second composes 60 frames, whatever the display's rate.
TEST_P(FramePacingTest, PresentsOncePerRefreshAndComposesSixtyFramesASecond) {
  const PacingCase& c = GetParam();
  const SimulatedRun run = simulate(c);
  const uint64_t blankPeriod = 1'000'000'000u / c.blankMilliHz;
  const uint64_t perFrame = 1'000'000u / c.expectedPerSecond;
  uint32_t total = 0;
  for (uint64_t second = 1; second < kSeconds; ++second) {
    const uint32_t frames =
        framesIn(run, kStart + second * 1'000'000, kStart + (second + 1) * 1'000'000);
    EXPECT_NEAR(frames, c.expectedPerSecond, 1) << "second " << second;
    total += frames;
  }
  EXPECT_NEAR(total, c.expectedPerSecond * (kSeconds - 1), 1);

  uint64_t shortest = 0;
  uint64_t longest = 0;
  intervalsIn(run, kStart + 1'000'000, kStart + kSeconds * 1'000'000, &shortest, &longest);
  EXPECT_LT(longest, perFrame + perFrame / 2) << "a frame waited twice";
  EXPECT_GT(shortest, blankPeriod / 2) << "two frames within one refresh";

  for (uint64_t second = 1; second < kSeconds; ++second) {
    const uint64_t from = kStart + second * 1'000'000;
    EXPECT_NEAR(composedIn(run, from, from + 1'000'000), kFramesPerSecond, 1)
        << "composed in second " << second;
  }
  for (const uint32_t due : run.composed) EXPECT_LE(due, kMaxCatchUpFrames);
}

// Where the display's rate is a multiple of 60, every composed frame stays on screen for the same
// number of refreshes once the schedules have settled (after the first second).
class FramePacingCadenceTest : public FramePacingTest {};

TEST_P(FramePacingCadenceTest, KeepsEachFrameForTheSameNumberOfRefreshes) {
  const PacingCase& c = GetParam();
  const SimulatedRun run = simulate(c);
  uint32_t length = 0;
  int frames = 0;
  bool counting = false;
  for (size_t i = 0; i < run.shown.size(); ++i) {
    if (run.shown[i] < kStart + 1'000'000) continue;
    if (run.composed[i] > 0) {
      if (counting) {
        EXPECT_EQ(length, c.evenCadence) << "the frame before present " << i;
        ++frames;
      }
      EXPECT_EQ(run.composed[i], 1u) << "present " << i;
      counting = true;
      length = 0;
    }
    ++length;
  }
  EXPECT_GT(frames, 200);
}

// name, backend, reported Hz, real milli-Hz, driver, driver us, compose us (per frame), compose
// spread, wake spread, slow frame, slow us, stall frame, presents per second, even cadence.
const PacingCase kCases[] = {
    {"PresentWaits60", Backend::PresentWaits, 60, 60000, Driver::WaitsForBlank, 0, 3000, 3000, 1500,
     -1, 0, -1, 60, 1},
    {"PresentReturnsAtOnce60", Backend::PresentWaits, 60, 60000, Driver::ReturnsAtOnce, 3000, 3000,
     4000, 1500, -1, 0, -1, 60, 1},
    // A present that takes more than half a refresh without waiting for anything (a loaded
    // machine): it must not be taken for one that waits.
    {"SlowPresentReturnsAtOnce60", Backend::PresentWaits, 60, 60000, Driver::ReturnsAtOnce, 9500,
     2000, 3000, 1500, -1, 0, -1, 60, 0},
    {"PresentWaitsSlowFrames60", Backend::PresentWaits, 60, 60000, Driver::WaitsForBlank, 0, 10000,
     3000, 1500, -1, 0, -1, 60, 0},
    // Quick and slow frames mixed: after a slow one the present is not seen to wait, and the
    // sleep that follows must end before the blank the present then waits for.
    {"PresentWaitsUnevenFrames60", Backend::PresentWaits, 60, 60000, Driver::WaitsForBlank, 0, 2000,
     11000, 1500, -1, 0, -1, 60, 0},
    {"PresentAtOnceSlowFrames60", Backend::PresentWaits, 60, 60000, Driver::ReturnsAtOnce, 3000,
     9000, 3000, 1500, -1, 0, -1, 60, 0},
    // A driver that waits for two blanks shows a frame every other refresh; the backend adds
    // nothing to that.
    {"PresentWaitsTwoBlanks60", Backend::PresentWaits, 60, 60000, Driver::WaitsForTwoBlanks, 0,
     3000, 3000, 1500, -1, 0, -1, 30, 0},
    // One frame takes a tenth of a second to compose, or one present waits two extra blanks: the
    // schedule starts again and makes up for nothing with a burst.
    {"LateFramePresentAtOnce60", Backend::PresentWaits, 60, 60000, Driver::ReturnsAtOnce, 3000,
     3000, 3000, 1500, 30, 100000, -1, 60, 0},
    {"LateFramePresentWaits60", Backend::PresentWaits, 60, 60000, Driver::WaitsForBlank, 0, 3000,
     3000, 1500, 30, 100000, -1, 60, 0},
    {"PresentStallsTwoBlanks60", Backend::PresentWaits, 60, 60000, Driver::WaitsForBlank, 0, 3000,
     3000, 1500, -1, 0, 30, 60, 0},
    {"PresentAtOnceStallsTwoBlanks60", Backend::PresentWaits, 60, 60000, Driver::ReturnsAtOnce,
     3000, 3000, 3000, 1500, -1, 0, 30, 60, 0},
    {"PresentWaits144", Backend::PresentWaits, 144, 144000, Driver::WaitsForBlank, 0, 2000, 1000,
     500, -1, 0, -1, 144, 0},
    {"PresentAtOnce144", Backend::PresentWaits, 144, 144000, Driver::ReturnsAtOnce, 1000, 2000,
     1000, 500, -1, 0, -1, 144, 0},
    {"PresentWaits50", Backend::PresentWaits, 50, 50000, Driver::WaitsForBlank, 0, 3000, 3000, 1500,
     -1, 0, -1, 50, 0},
    {"PresentAtOnce50", Backend::PresentWaits, 50, 50000, Driver::ReturnsAtOnce, 3000, 3000, 3000,
     1500, -1, 0, -1, 50, 0},
    // The display's blanks come a little faster or slower than it says.
    {"PresentWaitsFastDisplay", Backend::PresentWaits, 60, 60060, Driver::WaitsForBlank, 0, 3000,
     3000, 1500, -1, 0, -1, 60, 0},
    {"PresentWaitsSlowDisplay", Backend::PresentWaits, 60, 59940, Driver::WaitsForBlank, 0, 3000,
     3000, 1500, -1, 0, -1, 60, 0},
    // An unknown rate counts as 60 Hz.
    {"UnknownRatePresentAtOnce", Backend::PresentWaits, 0, 60000, Driver::ReturnsAtOnce, 3000, 3000,
     3000, 1500, -1, 0, -1, 60, 0},
    {"BlankWaitWaits60", Backend::OwnBlankWait, 60, 60000, Driver::WaitsForBlank, 0, 3000, 3000,
     1500, -1, 0, -1, 60, 1},
    {"BlankWaitReturnsAtOnce60", Backend::OwnBlankWait, 60, 60000, Driver::ReturnsAtOnce, 0, 3000,
     3000, 1500, -1, 0, -1, 60, 1},
    {"BlankWaitWaitsSlowFrames60", Backend::OwnBlankWait, 60, 60000, Driver::WaitsForBlank, 0,
     10000, 3000, 1500, -1, 0, -1, 60, 0},
    {"BlankWaitAtOnceSlowFrames60", Backend::OwnBlankWait, 60, 60000, Driver::ReturnsAtOnce, 0,
     12000, 3000, 1500, -1, 0, -1, 60, 0},
    {"BlankWaitTwoBlanks60", Backend::OwnBlankWait, 60, 60000, Driver::WaitsForTwoBlanks, 0, 3000,
     3000, 1500, -1, 0, -1, 30, 0},
    {"BlankWaitLateFrame60", Backend::OwnBlankWait, 60, 60000, Driver::ReturnsAtOnce, 0, 3000, 3000,
     1500, 30, 100000, -1, 60, 0},
    {"BlankWaitStalls60", Backend::OwnBlankWait, 60, 60000, Driver::WaitsForBlank, 0, 3000, 3000,
     1500, -1, 0, 30, 60, 0},
    {"BlankWaitAtOnce144", Backend::OwnBlankWait, 144, 144000, Driver::ReturnsAtOnce, 0, 2000, 1000,
     500, -1, 0, -1, 144, 0},
    {"BlankWaitWaits144", Backend::OwnBlankWait, 144, 144000, Driver::WaitsForBlank, 0, 2000, 1000,
     500, -1, 0, -1, 144, 0},
    {"BlankWaitAtOnce50", Backend::OwnBlankWait, 50, 50000, Driver::ReturnsAtOnce, 0, 3000, 3000,
     1500, -1, 0, -1, 50, 0},
    {"BlankWaitWaits50", Backend::OwnBlankWait, 50, 50000, Driver::WaitsForBlank, 0, 3000, 3000,
     1500, -1, 0, -1, 50, 0},
    // Displays faster than 60 Hz show each composed frame on several refreshes; slower ones
    // compose several frames per refresh.
    {"PresentWaits120", Backend::PresentWaits, 120, 120000, Driver::WaitsForBlank, 0, 2000, 1000,
     500, -1, 0, -1, 120, 2},
    {"PresentAtOnce120", Backend::PresentWaits, 120, 120000, Driver::ReturnsAtOnce, 1000, 2000,
     1000, 500, -1, 0, -1, 120, 2},
    {"BlankWaitWaits120", Backend::OwnBlankWait, 120, 120000, Driver::WaitsForBlank, 0, 2000, 1000,
     500, -1, 0, -1, 120, 2},
    {"BlankWaitAtOnce120", Backend::OwnBlankWait, 120, 120000, Driver::ReturnsAtOnce, 0, 2000, 1000,
     500, -1, 0, -1, 120, 2},
    {"PresentWaits240", Backend::PresentWaits, 240, 240000, Driver::WaitsForBlank, 0, 1500, 500,
     300, -1, 0, -1, 240, 4},
    {"PresentAtOnce240", Backend::PresentWaits, 240, 240000, Driver::ReturnsAtOnce, 500, 1500, 500,
     300, -1, 0, -1, 240, 4},
    {"BlankWaitAtOnce240", Backend::OwnBlankWait, 240, 240000, Driver::ReturnsAtOnce, 0, 1500, 500,
     300, -1, 0, -1, 240, 4},
    {"PresentAtOnce165", Backend::PresentWaits, 165, 165000, Driver::ReturnsAtOnce, 500, 1500, 500,
     300, -1, 0, -1, 165, 0},
    {"PresentWaits75", Backend::PresentWaits, 75, 75000, Driver::WaitsForBlank, 0, 3000, 2000, 1000,
     -1, 0, -1, 75, 0},
    {"PresentWaits24", Backend::PresentWaits, 24, 24000, Driver::WaitsForBlank, 0, 3000, 3000, 1500,
     -1, 0, -1, 24, 0},
    {"BlankWaitAtOnce24", Backend::OwnBlankWait, 24, 24000, Driver::ReturnsAtOnce, 0, 3000, 3000,
     1500, -1, 0, -1, 24, 0},
    // A display that says 60 Hz but refreshes at 59.94 Hz, its driver waiting for the blanks.
    {"PresentWaits59_94", Backend::PresentWaits, 60, 59940, Driver::WaitsForBlank, 0, 3000, 3000,
     1500, -1, 0, -1, 60, 0},
    {"PresentWaitsStalls144", Backend::PresentWaits, 144, 144000, Driver::WaitsForBlank, 0, 2000,
     1000, 500, -1, 0, 30, 144, 0},
    {"BlankWaitLateFrame120", Backend::OwnBlankWait, 120, 120000, Driver::ReturnsAtOnce, 0, 2000,
     1000, 500, 30, 60000, -1, 120, 0},
};

std::string caseName(const ::testing::TestParamInfo<PacingCase>& info) {
  return info.param.name;
}

std::vector<PacingCase> evenCadenceCases() {
  std::vector<PacingCase> kept;
  for (const PacingCase& c : kCases) {
    if (c.evenCadence != 0) kept.push_back(c);
  }
  return kept;
}

INSTANTIATE_TEST_SUITE_P(Displays, FramePacingTest, ::testing::ValuesIn(kCases), caseName);
INSTANTIATE_TEST_SUITE_P(Displays, FramePacingCadenceTest, ::testing::ValuesIn(evenCadenceCases()),
                         caseName);

TEST(FramePacingScheduleTest, StartsAreOnePeriodApartWithTheFractionCarried) {
  FramePacing pacing = framePacingFor(60);
  EXPECT_EQ(framePacingNextRefresh(pacing, 1000), 1000u);
  uint64_t last = 1000;
  for (int i = 1; i <= 60; ++i) {
    const uint64_t start = framePacingNextRefresh(pacing, last);
    EXPECT_GE(start - last, 16666u);
    EXPECT_LE(start - last, 16667u);
    last = start;
  }
  EXPECT_EQ(last, 1000u + 1000000u);  // sixty refreshes make exactly one second
}

TEST(FramePacingScheduleTest, LateByUpToOnePeriodKeepsTheScheduleAndLaterStartsAgain) {
  FramePacing pacing = framePacingFor(50);  // 20 ms
  EXPECT_EQ(framePacingNextRefresh(pacing, 0), 0u);
  // 20 ms is due; at 40 ms the frame is late by one period: the schedule holds.
  EXPECT_EQ(framePacingNextRefresh(pacing, 40000), 20000u);
  // 40 ms is due; at 60001 us the frame is late by more than a period: it starts again.
  EXPECT_EQ(framePacingNextRefresh(pacing, 60001), 60001u);
  EXPECT_EQ(framePacingNextRefresh(pacing, 60500), 80001u);
}

TEST(FramePacingScheduleTest, RatesTheDisplayCannotMeanCountAsSixty) {
  for (const int32_t hz : {0, -5, 1, 19, 501, 100000}) {
    EXPECT_EQ(framePacingFor(hz).refreshHz, 60u) << hz;
  }
  EXPECT_EQ(framePacingFor(20).refreshHz, 20u);
  EXPECT_EQ(framePacingFor(500).refreshHz, 500u);
  EXPECT_EQ(framePacingFor(75).periodMicros, 13333u);
}

TEST(FramePacingScheduleTest, ClockCountsBecomeMicrosecondsWithoutOverflow) {
  EXPECT_EQ(framePacingMicros(3'000'000'000u, 1'000'000'000u), 3'000'000u);
  // A nanosecond counter after 300 days: multiplying first would overflow 64 bits.
  const uint64_t ns = 300ull * 86400 * 1'000'000'000u + 123456789;
  EXPECT_EQ(framePacingMicros(ns, 1'000'000'000u), 300ull * 86400 * 1'000'000 + 123456);
  EXPECT_EQ(framePacingMicros(3579545, 3579545), 1'000'000u);
  EXPECT_EQ(framePacingMicros(12345, 0), 0u);
}

TEST(FramePacingPresentTest, NoSleepBeforeAPresentAfterOneSeenToWait) {
  FramePacing pacing = framePacingFor(60);
  // The first frame: nothing to wait for; its present waits 12 ms for the blank at 1012000.
  EXPECT_EQ(framePacingBeforePresent(pacing, 1000000), 1000000u);
  framePacingAfterPresent(pacing, 1000000, 1012000);
  EXPECT_TRUE(pacing.presentWaited);
  // The present waits again for the next blank: the backend does not sleep as well.
  EXPECT_EQ(framePacingBeforePresent(pacing, 1015000), 1015000u);
  // The schedule's refresh now starts a quarter refresh before the coming blank at 1028666.
  EXPECT_EQ(pacing.refreshStart, 1012000u - 4166 + 16666);
  // A present that returns at once ends that: the next frame sleeps until the schedule.
  framePacingAfterPresent(pacing, 1015000, 1016000);
  EXPECT_FALSE(pacing.presentWaited);
  // (two refreshes of 16666 2/3 us from the anchor, the carried fraction rounding once)
  EXPECT_EQ(framePacingBeforePresent(pacing, 1020000), 1012000u - 4166 + 33333);
}

TEST(FramePacingPresentTest, ASlowPresentIsNotTakenForAWait) {
  FramePacing pacing = framePacingFor(60);
  framePacingBeforePresent(pacing, 1000000);
  framePacingAfterPresent(pacing, 1000000, 1001000);
  // Made straight after a sleep, a 10 ms present may be only slow: it is not seen to wait.
  const uint64_t until = framePacingBeforePresent(pacing, 1005000);
  EXPECT_EQ(until, 1016666u);
  framePacingAfterPresent(pacing, until, until + 10000);
  EXPECT_FALSE(pacing.presentWaited);
}

TEST(FramePacingPresentTest, AWaitTakesHalfARefreshAndComesNoSoonerThanADriverCanWait) {
  FramePacing pacing = framePacingFor(60);
  EXPECT_TRUE(framePacingDriverWaited(pacing, 1000000, 1010000, 0));  // 10 ms
  // 9 ms, but only 10 ms after the last return: a driver waiting for blanks cannot do that.
  EXPECT_FALSE(framePacingDriverWaited(pacing, 1011000, 1020000, 0));
  EXPECT_EQ(pacing.refreshStart, 1010000u);                           // the schedule kept its place
  EXPECT_TRUE(framePacingDriverWaited(pacing, 1027000, 1036000, 0));  // 9 ms, 16 ms apart
  EXPECT_FALSE(framePacingDriverWaited(pacing, 1045000, 1053000, 0));  // 8 ms: under half
  EXPECT_EQ(pacing.refreshStart, 1036000u);
}

TEST(FramePacingBlankWaitTest, SleepsOnlyAfterAWaitThatReturnedEarly) {
  FramePacing pacing = framePacingFor(60);
  // A wait that returns at once (as under Wine): the first frame starts the schedule ...
  EXPECT_EQ(framePacingAfterBlankWait(pacing, 1000000, 1000010), 1000010u);
  // ... and each later one sleeps until the next refresh of it.
  EXPECT_EQ(framePacingAfterBlankWait(pacing, 1004000, 1004010), 1016666u);
  EXPECT_EQ(framePacingAfterBlankWait(pacing, 1020000, 1020010), 1033333u);
  // A wait that blocks until the blank: the copy follows it at once, and the schedule starts
  // the refresh there.
  EXPECT_EQ(framePacingAfterBlankWait(pacing, 1036000, 1050000), 1050000u);
  EXPECT_EQ(pacing.refreshStart, 1050000u);
  // Then one that returns at once again sleeps until one refresh after that blank.
  EXPECT_EQ(framePacingAfterBlankWait(pacing, 1053000, 1053010), 1066666u);
}

TEST(FramePacingTraceTest, OneLinePerRefreshWithTheFiveNumbers) {
  char line[kFrameTraceLineMax];
  EXPECT_EQ(framePacingTraceLine(line, 0, 0, 0, 0, 0), 10);
  EXPECT_STREQ(line, "0 0 0 0 0\n");
  framePacingTraceLine(line, 4294967295u, 18446744073709551615u, 16667, 120, 18446744073709551615u);
  EXPECT_STREQ(line, "4294967295 18446744073709551615 16667 120 18446744073709551615\n");
  EXPECT_STREQ(kFrameTraceHeader, "# refresh time_us slept_us driver_us shown\n");
}

TEST(FramePacingScheduleTest, TheUpcomingRefreshIsTheNextOneWithoutMovingTheSchedule) {
  FramePacing pacing = framePacingFor(60);
  EXPECT_EQ(framePacingUpcomingRefresh(pacing, 1000), 1000u);  // not started: now
  framePacingNextRefresh(pacing, 1000);
  EXPECT_EQ(framePacingUpcomingRefresh(pacing, 5000), 17666u);
  EXPECT_EQ(framePacingUpcomingRefresh(pacing, 5000), 17666u);
  EXPECT_EQ(framePacingNextRefresh(pacing, 5000), 17666u);
  // More than a refresh late: the schedule would start again at now.
  EXPECT_EQ(framePacingUpcomingRefresh(pacing, 60000), 60000u);
}

}  // namespace
