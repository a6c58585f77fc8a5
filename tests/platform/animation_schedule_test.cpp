// The animation's schedule on a simulated clock: displays of many refresh rates (reported right,
// slightly off, or not at all), refreshes seen with jitter, missed refreshes and stalls. At 60
// frames a second for each second of wall time whatever the display does.
#include "platform/animation_schedule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kRate = 60;
constexpr uint64_t kStart = 7'000'123;  // the clock is already running
constexpr uint64_t kSeconds = 10;

struct DisplayCase {
  const char* name;
  int32_t reportedHz;     // what the display says (0: nothing)
  uint64_t blankMilliHz;  // how often it really refreshes, in thousandths of a hertz
  uint64_t jitterMicros;  // each refresh is seen up to this much early or late
  int missEvery;          // every n-th refresh is missed (not handed to the schedule); 0 none
  uint32_t evenCadence;   // every frame stays this many refreshes (0: not a multiple of 60)
};

void PrintTo(const DisplayCase& c, std::ostream* out) {
  *out << c.name;
}

struct Refresh {
  uint64_t ideal;     // when the refresh really starts
  uint64_t seen;      // when the schedule is told it starts
  uint32_t frames;    // frames due at it
  uint64_t onScreen;  // the number of the frame on screen from it on
};

// Signed spreads that look random but repeat: within [-range, range].
int64_t jitter(uint64_t k, uint64_t range) {
  if (range == 0) return 0;
  return static_cast<int64_t>(k * 7919 % (2 * range + 1)) - static_cast<int64_t>(range);
}

// Runs a display for kSeconds, with an optional stall (no refresh handed over) from stallAt for
// stallMicros.
std::vector<Refresh> run(const DisplayCase& c, uint64_t stallAt = 0, uint64_t stallMicros = 0) {
  AnimationSchedule schedule = animationScheduleFor(c.reportedHz);
  std::vector<Refresh> refreshes;
  for (uint64_t k = 0;; ++k) {
    const uint64_t ideal = kStart + k * 1'000'000'000u / c.blankMilliHz;
    if (ideal >= kStart + kSeconds * 1'000'000) break;
    if (c.missEvery != 0 &&
        k % static_cast<uint64_t>(c.missEvery) == static_cast<uint64_t>(c.missEvery - 1))
      continue;
    if (stallMicros != 0 && ideal >= stallAt && ideal < stallAt + stallMicros) continue;
    const uint64_t seen =
        static_cast<uint64_t>(static_cast<int64_t>(ideal) + jitter(k, c.jitterMicros));
    const uint32_t frames = animationFramesDue(schedule, seen, kRate);
    refreshes.push_back({ideal, seen, frames, schedule.framesTotal - 1});
  }
  return refreshes;
}

uint32_t framesIn(const std::vector<Refresh>& refreshes, uint64_t from, uint64_t to) {
  uint32_t frames = 0;
  for (const Refresh& r : refreshes) frames += r.ideal >= from && r.ideal < to ? r.frames : 0;
  return frames;
}

class AnimationScheduleTest : public ::testing::TestWithParam<DisplayCase> {};
// Displays that report their rate rightly.
class AnimationNearestTest : public AnimationScheduleTest {};
// Displays at a multiple of 60 Hz, every refresh handed over.
class AnimationCadenceTest : public AnimationScheduleTest {};

// Every whole second after the first (a learnt period settles within it) composes 60 frames,
// give or take the one that a second's edge cuts; the first refresh composes one.
TEST_P(AnimationScheduleTest, ComposesSixtyFramesInEverySecond) {
  const DisplayCase& c = GetParam();
  const std::vector<Refresh> refreshes = run(c);
  ASSERT_FALSE(refreshes.empty());
  EXPECT_EQ(refreshes[0].frames, 1u);
  for (uint64_t second = 1; second < kSeconds; ++second) {
    const uint64_t from = kStart + second * 1'000'000;
    EXPECT_NEAR(framesIn(refreshes, from, from + 1'000'000), kRate, 1) << "second " << second;
  }
  // Over the whole run the frames keep to the wall clock within two frames: as many as are due
  // from the first refresh to the last.
  const uint64_t wall = refreshes.back().ideal - refreshes.front().ideal;
  EXPECT_NEAR(framesIn(refreshes, 0, ~uint64_t{0}), wall * kRate / 1'000'000 + 1, 2);
}

// A new frame is shown at the refresh nearest its due time: at each refresh the frames composed
// are those due before the middle of the refresh period, and none due after it.
TEST_P(AnimationNearestTest, ShowsEachFrameAtTheRefreshNearestItsDueTime) {
  const DisplayCase& c = GetParam();
  const std::vector<Refresh> refreshes = run(c);
  const int64_t period = static_cast<int64_t>(1'000'000'000u / c.blankMilliHz);
  const int64_t slack = static_cast<int64_t>(c.jitterMicros) + 2;
  // From the second refresh on: the first shows the schedule's first frame alone.
  for (const Refresh& r : refreshes) {
    if (&r == &refreshes[0]) continue;
    const int64_t since = static_cast<int64_t>(r.ideal - refreshes[0].ideal);
    const int64_t lastDue = static_cast<int64_t>(r.onScreen) * 1'000'000 / kRate;
    const int64_t nextDue = static_cast<int64_t>(r.onScreen + 1) * 1'000'000 / kRate;
    EXPECT_LE(lastDue, since + period / 2 + slack) << "refresh at " << since;
    EXPECT_GT(nextDue, since + period / 2 - slack) << "refresh at " << since;
  }
}

// At 120 and 240 Hz every frame stays on screen for the same number of refreshes, also when the
// refreshes are seen with jitter: the count goes by the refresh grid, not by the time seen.
TEST_P(AnimationCadenceTest, KeepsAnEvenCadenceAtMultiplesOfSixty) {
  const DisplayCase& c = GetParam();
  const std::vector<Refresh> refreshes = run(c);
  std::vector<uint32_t> runs;
  uint32_t length = 0;
  for (size_t i = 1; i < refreshes.size(); ++i) {
    EXPECT_LE(refreshes[i].frames, 1u) << "refresh " << i;
    ++length;
    if (refreshes[i].frames > 0) {
      runs.push_back(length);
      length = 0;
    }
  }
  ASSERT_GT(runs.size(), 100u);
  // The first frame's run may be shorter (the grid settles on the display's phase).
  for (size_t i = 1; i < runs.size(); ++i) EXPECT_EQ(runs[i], c.evenCadence) << "frame " << i;
}

// Stalls of a third of a second and of a second and a half: no refresh makes up for them with a
// burst. After the short one the first refresh composes the most one may and leaves the rest out;
// after the long one the schedule starts again with one frame. The seconds before and after keep
// the rate.
TEST_P(AnimationScheduleTest, CapsTheCatchUpAfterAStallAndNeverBursts) {
  const DisplayCase& c = GetParam();
  for (const uint64_t stall : {333'000u, 1'500'000u}) {
    const uint64_t stallAt = kStart + 4'200'000;
    const std::vector<Refresh> refreshes = run(c, stallAt, stall);
    for (const Refresh& r : refreshes) EXPECT_LE(r.frames, kMaxCatchUpFrames);
    const auto after = std::find_if(refreshes.begin(), refreshes.end(),
                                    [&](const Refresh& r) { return r.ideal >= stallAt; });
    ASSERT_NE(after, refreshes.end());
    EXPECT_EQ(after->frames, stall < 1'000'000 ? kMaxCatchUpFrames : 1u) << "stall " << stall;
    for (const uint64_t second : {1u, 2u, 3u, 7u, 8u}) {
      const uint64_t from = kStart + second * 1'000'000;
      EXPECT_NEAR(framesIn(refreshes, from, from + 1'000'000), kRate, 1)
          << "stall " << stall << ", second " << second;
    }
  }
}

// name, reported Hz, real milli-Hz, jitter us, missed refresh every n, even cadence.
const DisplayCase kDisplays[] = {
    {"Hz24", 24, 24000, 0, 0, 0},
    {"Hz50", 50, 50000, 0, 0, 0},
    {"Hz59_94ReportedAs59", 59, 59940, 0, 0, 0},
    {"Hz59_94ReportedAs60", 60, 59940, 300, 0, 0},
    {"Hz60", 60, 60000, 0, 0, 1},
    {"Hz60Jitter", 60, 60000, 4000, 0, 1},
    {"Hz60MissesEveryFifth", 60, 60000, 500, 5, 0},
    {"Hz75", 75, 75000, 0, 0, 0},
    {"Hz75Jitter", 75, 75000, 2000, 0, 0},
    {"Hz120", 120, 120000, 0, 0, 2},
    {"Hz120Jitter", 120, 120000, 2000, 0, 2},
    {"Hz120MissesEveryTenth", 120, 120000, 300, 10, 0},
    {"Hz144", 144, 144000, 0, 0, 0},
    {"Hz144Jitter", 144, 144000, 1500, 0, 0},
    {"Hz165", 165, 165000, 0, 0, 0},
    {"Hz240", 240, 240000, 0, 0, 4},
    {"Hz240Jitter", 240, 240000, 1000, 0, 4},
    {"Hz24MissesEveryFourth", 24, 24000, 1000, 4, 0},
    // Displays that say nothing: the period is learnt from the refreshes.
    {"UnknownAt60", 0, 60000, 500, 0, 0},
    {"UnknownAt75", 0, 75000, 500, 0, 0},
    {"UnknownAt120", 0, 120000, 0, 0, 2},
    {"UnknownAt144Jitter", 0, 144000, 1000, 0, 0},
    {"UnknownAt240", 0, 240000, 200, 0, 4},
    {"UnknownAt24", 0, 24000, 1000, 0, 0},
    // Refreshes four times as often as a display could (a browser whose animation frames are not
    // held to the display).
    {"UnknownAt400Jittery", 0, 400000, 1200, 0, 0},
    // A display reporting 60 Hz that runs at 75 Hz: the frames keep to the wall clock.
    {"ReportedWrong60At75", 60, 75000, 300, 0, 0},
};

std::vector<DisplayCase> displaysWhere(bool (*keep)(const DisplayCase&)) {
  std::vector<DisplayCase> kept;
  for (const DisplayCase& c : kDisplays) {
    if (keep(c)) kept.push_back(c);
  }
  return kept;
}

std::string caseName(const ::testing::TestParamInfo<DisplayCase>& info) {
  return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Displays, AnimationScheduleTest, ::testing::ValuesIn(kDisplays), caseName);
INSTANTIATE_TEST_SUITE_P(Displays, AnimationNearestTest,
                         ::testing::ValuesIn(displaysWhere([](const DisplayCase& c) {
                           return c.reportedHz != 0 &&
                                  c.blankMilliHz == static_cast<uint64_t>(c.reportedHz) * 1000;
                         })),
                         caseName);
INSTANTIATE_TEST_SUITE_P(Displays, AnimationCadenceTest,
                         ::testing::ValuesIn(displaysWhere([](const DisplayCase& c) {
                           return c.evenCadence != 0;
                         })),
                         caseName);

TEST(AnimationScheduleRulesTest, CountsFramesFromTheFirstRefresh) {
  AnimationSchedule s = animationScheduleFor(60);
  EXPECT_EQ(animationFramesDue(s, 1'000'000, 60), 1u);  // frame 0 at the first refresh
  EXPECT_EQ(s.framesTotal, 1u);
  // The same refresh handed over again brings nothing new.
  EXPECT_EQ(animationFramesDue(s, 1'000'000, 60), 0u);
  EXPECT_EQ(animationFramesDue(s, 1'016'667, 60), 1u);
  // Three refreshes later (two missed): three frames, composed at once.
  EXPECT_EQ(animationFramesDue(s, 1'066'667, 60), 3u);
  EXPECT_EQ(s.framesTotal, 5u);
  // A rate of 0 frames a second composes nothing.
  EXPECT_EQ(animationFramesDue(s, 1'083'333, 0), 0u);
}

TEST(AnimationScheduleRulesTest, CatchesUpToTheLimitAndStartsAgainAfterASecond) {
  AnimationSchedule s = animationScheduleFor(60);
  animationFramesDue(s, 1, 60);
  animationFramesDue(s, 16'667 + 1, 60);
  // Six refreshes later: six frames, the most one refresh may catch up.
  EXPECT_EQ(animationFramesDue(s, 116'667 + 1, 60), kMaxCatchUpFrames);
  // Ten later: six again, the other four left out; then one a refresh as before.
  EXPECT_EQ(animationFramesDue(s, 283'333 + 1, 60), kMaxCatchUpFrames);
  EXPECT_EQ(s.framesSkipped, 4u);
  EXPECT_EQ(animationFramesDue(s, 300'000 + 1, 60), 1u);
  EXPECT_EQ(s.framesTotal, 1u + 1 + 6 + 6 + 1);
  EXPECT_EQ(s.restarts, 0u);
  // More than a second later: the schedule starts again with one frame.
  EXPECT_EQ(animationFramesDue(s, 1'300'001 + 1, 60), 1u);
  EXPECT_EQ(s.restarts, 1u);
  EXPECT_EQ(animationFramesDue(s, 1'316'668 + 1, 60), 1u);
  // A clock that jumps back, or hours ahead, starts it again too.
  EXPECT_EQ(animationFramesDue(s, 1, 60), 1u);
  EXPECT_EQ(animationFramesDue(s, 36'000'000'000u, 60), 1u);
  EXPECT_EQ(s.restarts, 3u);
}

TEST(AnimationScheduleRulesTest, ReportedRatesOutsideTheRangeAreLearnt) {
  for (const int32_t hz : {0, -1, 19, 501}) {
    EXPECT_EQ(animationScheduleFor(hz).periodNanos, 0u) << hz;
  }
  EXPECT_EQ(animationScheduleFor(144).periodNanos, 6'944'444u);
}

TEST(AnimationScheduleRulesTest, ALearntPeriodSettlesOnTheDisplays) {
  AnimationSchedule s = animationScheduleFor(0);
  for (uint64_t k = 0; k < 240; ++k) animationFramesDue(s, 5'000'000 + k * 1'000'000 / 144, 60);
  EXPECT_NEAR(static_cast<double>(s.periodNanos), 1e9 / 144, 20'000);
}

}  // namespace
