// Playback control and the mixing thread on the fake output: results 0 to 3, the first half on
// the caller's thread and every later half on the mixing thread, the cooperative stop, and many
// start/stop cycles (run under ThreadSanitizer through the `threads` label).
#include "audio/playback.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

#include "audio/buffer_fill.h"
#include "audio/output_stream.h"
#include "platform/fake/fake_sound.h"
#include "platform/memory/memory_platform.h"
#include "support/audio_fixtures.h"

namespace {

constexpr uint32_t kHalfBytes = 88200;  // options 0x36 at 44100

// The tick routine seen by the fill; on the mixing thread it can be slowed down, so that a test
// can stop playback in the middle of a fill.
std::atomic<int> ticks{0};
std::atomic<bool> slowTicks{false};
std::atomic<bool> inThreadFill{false};
std::thread::id mainThread;

void countingTick() {
  ticks.fetch_add(1, std::memory_order_relaxed);
  if (std::this_thread::get_id() != mainThread && slowTicks.load()) {
    inThreadFill.store(true);
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
}

class Playback : public ::testing::Test {
 protected:
  void SetUp() override {
    audio_test::resetAudio();
    ticks = 0;
    slowTicks = false;
    inThreadFill = false;
    mainThread = std::this_thread::get_id();
    fillTickRoutine = countingTick;
    ASSERT_EQ(openOutputStream(nullptr, 44100, 0x36), 0);
    // An open song of one silent channel, 882 frames per tick.
    module.playerFlags &= static_cast<uint8_t>(~PlayerFlag::kNoSong);
    module.channelCount = 1;
    module.samplesPerTick = 882;
    accumulator.assign(882, 0);
    module.mixAccumulator = accumulator.data();
  }
  void TearDown() override {
    closeOutputStream();
    module.mixAccumulator = nullptr;
    const fake::SoundState& s = fake::sound();
    EXPECT_FALSE(s.misuse);
    EXPECT_EQ(s.liveThreads, 0);
    EXPECT_EQ(s.liveEvents, 0);
  }

  static std::vector<uint32_t> fillOffsets() {
    std::vector<uint32_t> offsets;
    fake::withSound([&](fake::SoundState& s) {
      for (const auto& f : s.fills) offsets.push_back(f.offset);
    });
    return offsets;
  }

  // After a stop: no thread, no lock held, every lock given back, the playing bit clear.
  static void expectStoppedCleanly() {
    const fake::SoundState& s = fake::sound();
    EXPECT_FALSE(s.locked);
    EXPECT_EQ(s.locks, s.unlocks);
    EXPECT_EQ(s.liveThreads, 0);
    EXPECT_FALSE(s.playing);
    EXPECT_EQ(outputStream.thread, nullptr);
    EXPECT_FALSE(module.playerFlags & PlayerFlag::kPlaying);
  }

  std::vector<int32_t> accumulator;
};

// The caller's thread renders the first half before the output plays; the start event (also at
// play start) asks for the second half, the middle event for the first.
TEST_F(Playback, FirstHalfBeforePlayThenEachHalfJustLeft) {
  module.tickCountdown = 9;
  module.orderPosition = 3;
  module.channels[0].flags = ChannelFlag::kActive | ChannelFlag::kReleased;
  module.channels[0].vibratoPhase = 5;
  module.channels[0].tremoloPhase = 6;
  module.channels[0].portaUpSpeed = 7;

  ASSERT_EQ(startPlayback(), StartResult::kPlaying);
  ASSERT_TRUE(memory::waitForWrites(2));
  EXPECT_EQ(fillOffsets(), (std::vector<uint32_t>{0, kHalfBytes}));
  memory::playSound(kHalfBytes);  // the middle: the first half was just played
  ASSERT_TRUE(memory::waitForWrites(3));
  memory::playSound(kHalfBytes);  // the start again
  ASSERT_TRUE(memory::waitForWrites(4));
  memory::playSound(kHalfBytes / 2);  // no notification on the way
  EXPECT_EQ(fillOffsets(), (std::vector<uint32_t>{0, kHalfBytes, 0, kHalfBytes}));
  stopPlayback();
  expectStoppedCleanly();
  EXPECT_EQ(fake::sound().plays, 1);
  EXPECT_EQ(fake::sound().stops, 1);
  EXPECT_EQ(fake::sound().threadPriority, kThreadPriorityHighest);
  // The first tick before any output, then 50 per half.
  EXPECT_EQ(ticks.load(), 1 + 4 * 50);
  // Rewound: the first tick plays order 0, row 0; the voices fell silent, the effect memory stays.
  EXPECT_EQ(module.rowsLeft, 1);
  EXPECT_EQ(module.orderPosition, 255);
  EXPECT_EQ(module.channels[0].flags, 0);
  EXPECT_EQ(module.channels[0].vibratoPhase, 0);
  EXPECT_EQ(module.channels[0].tremoloPhase, 0);
  EXPECT_EQ(module.channels[0].portaUpSpeed, 7);
}

TEST_F(Playback, StartTwiceAnswersOneAndChangesNothing) {
  ASSERT_EQ(startPlayback(), StartResult::kPlaying);
  ASSERT_TRUE(memory::waitForWrites(2));
  EXPECT_EQ(startPlayback(), StartResult::kRefused);
  EXPECT_EQ(fake::sound().threadsCreated, 1);
  EXPECT_EQ(fake::sound().plays, 1);
  EXPECT_EQ(fillOffsets().size(), 2u);
}

TEST_F(Playback, RefusedWithoutASong) {
  module.playerFlags |= PlayerFlag::kNoSong;
  EXPECT_EQ(startPlayback(), StartResult::kRefused);
  EXPECT_EQ(fake::sound().threadsCreated, 0);
  EXPECT_EQ(fake::sound().locks, 0);
  EXPECT_EQ(ticks.load(), 0);
}

TEST_F(Playback, StopWhenStoppedDoesNothing) {
  stopPlayback();
  EXPECT_EQ(fake::sound().stops, 0);
}

// No thread: result 2, nothing rendered; the buffer would not play: result 3, the thread ended.
// Either way the song stays stopped and a later start plays it from the beginning.
TEST_F(Playback, ThreadAndPlayFailuresLeaveTheSongStopped) {
  fake::sound().failThread = true;
  EXPECT_EQ(startPlayback(), StartResult::kNoThread);
  EXPECT_EQ(fake::sound().locks, 0);
  expectStoppedCleanly();

  fake::sound().failThread = false;
  fake::sound().failPlay = true;
  EXPECT_EQ(startPlayback(), StartResult::kOutputNotStarted);
  expectStoppedCleanly();
  EXPECT_EQ(fake::sound().threadsCreated, 1);
  EXPECT_EQ(fillOffsets(), (std::vector<uint32_t>{0}));

  fake::sound().failPlay = false;
  ticks = 0;
  EXPECT_EQ(startPlayback(), StartResult::kPlaying);
  ASSERT_TRUE(memory::waitForWrites(3));
  stopPlayback();
  EXPECT_EQ(ticks.load(), 1 + 2 * 50);
}

// A stop that comes while the thread is inside a fill waits for the fill to finish: the buffer
// is never left locked and no fill runs afterwards.
TEST_F(Playback, StopDuringAFillWaitsForIt) {
  slowTicks = true;
  ASSERT_EQ(startPlayback(), StartResult::kPlaying);
  while (!inThreadFill.load()) std::this_thread::yield();
  stopPlayback();
  expectStoppedCleanly();
  EXPECT_EQ(fake::sound().unlocks, 2);
  EXPECT_EQ(ticks.load(), 1 + 2 * 50);  // the second half was finished
  memory::playSound(4 * kHalfBytes);
  EXPECT_FALSE(memory::waitForWrites(3, 50));
}

// A notification left pending at the stop does not start a fill before the next play.
TEST_F(Playback, NoStaleSignalAfterAStop) {
  slowTicks = true;
  ASSERT_EQ(startPlayback(), StartResult::kPlaying);
  while (!inThreadFill.load()) std::this_thread::yield();
  memory::playSound(kHalfBytes);  // the middle event, pending while the thread fills
  stopPlayback();
  slowTicks = false;
  const int unlocks = fake::sound().unlocks;
  fake::sound().signalAtPlayStart = false;
  ASSERT_EQ(startPlayback(), StartResult::kPlaying);
  EXPECT_FALSE(memory::waitForWrites(unlocks + 2, 100));  // only the caller's first half
  stopPlayback();
  expectStoppedCleanly();
}

// Closing the stream while playing stops first.
TEST_F(Playback, CloseWhilePlayingStopsFirst) {
  ASSERT_EQ(startPlayback(), StartResult::kPlaying);
  memory::playSound(kHalfBytes);
  closeOutputStream();
  EXPECT_FALSE(fake::sound().streamOpen);
  EXPECT_FALSE(fake::sound().locked);
  EXPECT_EQ(outputStream.thread, nullptr);
}

// Many cycles with the play position moving at random while the thread fills.
TEST_F(Playback, ManyStartStopCycles) {
  std::mt19937 random(5);
  for (int cycle = 0; cycle < 300; ++cycle) {
    SCOPED_TRACE(cycle);
    fake::sound().signalAtPlayStart = (cycle % 3) != 0;
    ASSERT_EQ(startPlayback(), StartResult::kPlaying);
    const int moves = static_cast<int>(random() % 4);
    for (int m = 0; m < moves; ++m) memory::playSound(random() % (3 * kHalfBytes));
    if (cycle % 5 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    stopPlayback();
    expectStoppedCleanly();
    const int unlocks = fake::sound().unlocks;
    memory::playSound(2 * kHalfBytes);
    EXPECT_EQ(fake::sound().unlocks, unlocks);
  }
  EXPECT_FALSE(fake::sound().misuse);
}

}  // namespace
