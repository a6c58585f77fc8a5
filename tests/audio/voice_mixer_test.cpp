// The eight mixing routines on hand-built voices: fetch and interpolation values, store and
// add, one-shot ends, loop wraps with the guard frame, long steps, stereo.
#include "audio/voice_mixer.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/audio_fixtures.h"

namespace {

using audio_test::Accumulator;
using audio_test::makeVoice;
using audio_test::TestSample;

class VoiceMixer : public ::testing::Test {
 protected:
  void SetUp() override { audio_test::resetAudio(); }
};

constexpr uint32_t kHalf = 0x80000000u;

// Step 1.0 copies the frames one to one, scaled; store overwrites and add adds, in mono and
// stereo. The value after the run is untouched.
TEST_F(VoiceMixer, StepOneCopiesFramesIntoEveryTruncatingRoutine) {
  const TestSample sample({10, -20, 30, -40, 50, 60});
  for (uint32_t index : {0u, 1u, 2u, 3u}) {
    SCOPED_TRACE(index);
    const bool stereo = (index & kMixStereo) != 0;
    const bool store = (index & kMixStore) != 0;
    Accumulator acc(stereo ? 10 : 5, 1000);
    Channel voice = makeVoice(sample, 1, 1, 0, 3, 5);
    mixVoice[index](voice, 4);
    const int32_t base = store ? 0 : 1000;
    const std::vector<int32_t> frames = {-20, 30, -40, 50};
    for (size_t i = 0; i < 4; ++i) {
      if (stereo) {
        EXPECT_EQ(acc.values[2 * i], base + frames[i] * 3);
        EXPECT_EQ(acc.values[2 * i + 1], base + frames[i] * 5);
      } else {
        EXPECT_EQ(acc.values[i], base + frames[i] * 3);
      }
    }
    EXPECT_EQ(acc.values.back(), 1000);  // beyond the run
    EXPECT_EQ(voice.position, sample.at(5));
    EXPECT_EQ(voice.positionFrac, 0u);
    EXPECT_TRUE(voice.flags & ChannelFlag::kActive);
  }
}

// The truncating fetch ignores the fraction: no rounding to the nearest frame.
TEST_F(VoiceMixer, TruncatingFetchIgnoresTheFraction) {
  const TestSample sample({0, 100, 200, 300, 400, 500, 600, 700});
  Accumulator acc(3, 0);
  Channel voice = makeVoice(sample, 0, 1, 0xF0000000u, 1, 0, 0xF0000000u);
  mixVoice[kMixStore](voice, 3);
  // Positions 0.9375, 2.875, 4.8125, then 6.75 (step 1.9375).
  EXPECT_EQ(acc.values, (std::vector<int32_t>{0, 200, 400}));
  EXPECT_EQ(voice.position, sample.at(6));
  EXPECT_EQ(voice.positionFrac, 0xC0000000u);
}

// s = s0 + 2 x ((s1 - s0) x (frac >> 1) >> 32), rounded toward minus infinity.
TEST_F(VoiceMixer, InterpolationValues) {
  struct Case {
    int16_t s0, s1;
    uint32_t frac;
    int32_t expected;
  };
  const Case cases[] = {
      {0, 100, 0, 0},      {0, 100, kHalf, 50},       {0, -1, kHalf, -2},
      {7, 9, 0, 7},        {0, 100, 0xC0000000u, 74}, {-32768, 32767, kHalf, -2},
      {100, 0, kHalf, 50}, {0, 100, 0xFFFFFFFFu, 98},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.s0 << " " << c.s1 << " " << c.frac);
    const TestSample sample({c.s0, c.s1, 0});
    for (uint32_t index : {4u, 6u}) {
      Accumulator acc(2, 5);
      Channel voice = makeVoice(sample, 0, 0, 0, 1, 0, c.frac);
      mixVoice[index](voice, 1);
      EXPECT_EQ(acc.values[0], c.expected + (index == 4 ? 5 : 0));
      EXPECT_EQ(acc.values[1], 5);
    }
  }
}

// A step of 0 holds the position: the same value every frame.
TEST_F(VoiceMixer, StepZeroHoldsThePosition) {
  const TestSample sample({1, 2, 3}, 0);
  for (uint32_t index : {0u, 4u}) {
    Accumulator acc(4, 1);
    Channel voice = makeVoice(sample, 2, 0, 0, 10);
    mixVoice[index](voice, 4);
    EXPECT_EQ(acc.values, (std::vector<int32_t>{31, 31, 31, 31}));
    EXPECT_EQ(voice.position, sample.at(2));
  }
}

// A one-shot sample ending mid-run: the voice goes inactive, a store routine zeroes the rest of
// the run (both values per frame in stereo), an add routine leaves it; the position is not
// written back.
TEST_F(VoiceMixer, OneShotEndInStoreAndAddRoutines) {
  const TestSample sample({1, 2, 3});
  for (uint32_t index = 0; index < 8; ++index) {
    SCOPED_TRACE(index);
    const uint32_t width = (index & kMixStereo) != 0 ? 2 : 1;
    const bool store = (index & kMixStore) != 0;
    Accumulator acc(6 * width, 77);
    // Step 1.0 in the truncating routines; an interpolating routine steps 0.5.
    const bool interpolate = (index & kMixInterpolate) != 0;
    Channel voice = makeVoice(sample, 1, interpolate ? 0 : 1, interpolate ? kHalf : 0, 1, 1);
    mixVoice[index](voice, 5);
    EXPECT_FALSE(voice.flags & ChannelFlag::kActive);
    EXPECT_EQ(voice.position, sample.at(1));
    const uint32_t played = interpolate ? 4 : 2;  // frames before the position reached 3
    for (uint32_t v = played * width; v < 5 * width; ++v) EXPECT_EQ(acc.values[v], store ? 0 : 77);
    EXPECT_EQ(acc.values[5 * width], 77);  // beyond the run
    if (!interpolate) {
      EXPECT_EQ(acc.values[0], (store ? 0 : 77) + 2);
      EXPECT_EQ(acc.values[width], (store ? 0 : 77) + 3);
    } else {
      // 2, 2.5, 3, then 3 and the guard (a copy of the last frame).
      EXPECT_EQ(acc.values[width], (store ? 0 : 77) + 2);
      EXPECT_EQ(acc.values[3 * width], (store ? 0 : 77) + 3);
    }
  }
}

// An end that falls on the run's last frame still ends the voice.
TEST_F(VoiceMixer, OneShotEndingOnTheLastFrameOfTheRun) {
  const TestSample sample({4, 5});
  Accumulator acc(2, 0);
  Channel voice = makeVoice(sample, 0, 1, 0, 1);
  mixVoice[kMixStore](voice, 2);
  EXPECT_EQ(acc.values, (std::vector<int32_t>{4, 5}));
  EXPECT_FALSE(voice.flags & ChannelFlag::kActive);
}

// Passing the loop end continues at the same distance past the loop start; a run ending exactly
// at the loop end leaves the position already wrapped.
TEST_F(VoiceMixer, LoopWrapKeepsTheDistance) {
  const TestSample sample({10, 11, 12, 13, 14}, 2);  // loop 12, 13, 14
  Accumulator acc(6, 0);
  Channel voice = makeVoice(sample, 1, 2, 0, 1);
  mixVoice[kMixStore](voice, 4);  // 1, 3, 5 -> 2, 4, 6 -> 3
  EXPECT_EQ((std::vector<int32_t>(acc.values.begin(), acc.values.begin() + 4)),
            (std::vector<int32_t>{11, 13, 12, 14}));
  EXPECT_EQ(voice.position, sample.at(3));
  EXPECT_TRUE(voice.flags & ChannelFlag::kActive);

  Channel exact = makeVoice(sample, 3, 1, 0, 1);
  mixVoice[kMixStore](exact, 2);  // 3, 4, then 5 = the end: wrapped to 2
  EXPECT_EQ(exact.position, sample.at(2));
}

// At the loop's last frame the interpolating routines read the guard frame, a copy of the loop's
// first frame.
TEST_F(VoiceMixer, InterpolationAtTheLoopEndReadsTheGuardFrame) {
  const TestSample sample({0, 100, 200}, 1);  // loop 100, 200; guard 100
  Accumulator acc(3, 0);
  Channel voice = makeVoice(sample, 2, 0, kHalf, 1, 0, 0);
  mixVoice[kMixStore | kMixInterpolate](voice, 3);
  // 200; 200..100 at one half = 150; wrapped to 1: 100.
  EXPECT_EQ(acc.values, (std::vector<int32_t>{200, 150, 100}));
  EXPECT_EQ(voice.position, sample.at(1));
  EXPECT_EQ(voice.positionFrac, kHalf);
}

// A step longer than the loop folds back into the loop: the position stays in the loop and the
// frames are those of position modulo the loop.
TEST_F(VoiceMixer, StepLongerThanTheLoopFoldsIntoTheLoop) {
  std::vector<int16_t> values(10);
  for (int i = 0; i < 10; ++i) values[i] = static_cast<int16_t>(i);
  const TestSample sample(values, 7);  // loop 7, 8, 9
  Accumulator acc(5, 0);
  Channel voice = makeVoice(sample, 8, 10, 0, 1);
  mixVoice[kMixStore](voice, 5);
  // 8 -> 18 = 7 + 11 -> 7 + 2 = 9 -> 19 -> 7 + 0 = 7 -> 17 -> 7 + 1 = 8 -> 18 -> 9 -> 19 -> 7
  EXPECT_EQ(acc.values, (std::vector<int32_t>{8, 9, 7, 8, 9}));
  EXPECT_EQ(voice.position, sample.at(7));

  // A huge step: still inside the sample data.
  Channel far = makeVoice(sample, 7, 0xFFFFFFFFu, 0xFFFFFFFFu, 1);
  mixVoice[kMixStore](far, 5);
  EXPECT_GE(far.position, sample.at(7));
  EXPECT_LT(far.position, sample.at(10));
}

// Volume 0: nothing added (zeros stored), but the position moves and the sample may end.
TEST_F(VoiceMixer, SilentVoiceStillAdvancesAndEnds) {
  const TestSample sample({5, 5, 5});
  Accumulator acc(4, 9);
  Channel voice = makeVoice(sample, 0, 1, 0, 0);
  mixVoice[0](voice, 2);
  EXPECT_EQ(acc.values, (std::vector<int32_t>{9, 9, 9, 9}));
  EXPECT_EQ(voice.position, sample.at(2));
  mixVoice[kMixStore](voice, 4);
  EXPECT_EQ(acc.values, (std::vector<int32_t>{0, 0, 0, 0}));
  EXPECT_FALSE(voice.flags & ChannelFlag::kActive);
}

// The fraction carries over from run to run: runs of any split give the same frames.
TEST_F(VoiceMixer, FractionCarriesAcrossRuns) {
  std::vector<int16_t> values(200);
  for (int i = 0; i < 200; ++i) values[i] = static_cast<int16_t>(i * 37 - 3000);
  const TestSample sample(values, 50);
  for (uint32_t stepInt : {0u, 1u}) {
    Accumulator whole(100, 0);
    Channel one = makeVoice(sample, 3, stepInt, 0x9E3779B9u, 2);
    mixVoice[kMixStore | (stepInt == 0 ? kMixInterpolate : 0)](one, 100);
    const std::vector<int32_t> expected = whole.values;

    std::vector<int32_t> pieces;
    Channel split = makeVoice(sample, 3, stepInt, 0x9E3779B9u, 2);
    for (uint32_t run : {1u, 33u, 7u, 59u}) {
      Accumulator part(run, 0);
      mixVoice[kMixStore | (stepInt == 0 ? kMixInterpolate : 0)](split, run);
      pieces.insert(pieces.end(), part.values.begin(), part.values.end());
    }
    EXPECT_EQ(pieces, expected);
    EXPECT_EQ(split.position, one.position);
    EXPECT_EQ(split.positionFrac, one.positionFrac);
  }
}

}  // namespace
