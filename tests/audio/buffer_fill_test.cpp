// The buffer fill: conversion to 16- and 8-bit output, tick-aligned chunks, silence, the first
// voice storing, lost and unlockable buffers.
#include "audio/buffer_fill.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "audio/output_stream.h"
#include "platform/fake/fake_sound.h"
#include "platform/memory/memory_platform.h"
#include "support/audio_fixtures.h"

namespace {

using audio_test::makeVoice;
using audio_test::TestSample;

TEST(MixConversion, SixteenBitValues) {
  struct Case {
    int32_t mix;
    int16_t out;
  } const cases[] = {
      {0, 0},
      {1023, 0},
      {-1, -1},
      {32767 * 1024, 32767},
      {32768 * 1024, 32767},
      {-32768 * 1024, -32768},
      {-32769 * 1024, -32768},
      {INT32_MAX, 32767},
      {INT32_MIN, -32768},
  };
  for (const Case& c : cases) EXPECT_EQ(mixTo16Bit(c.mix), c.out) << c.mix;
}

TEST(MixConversion, EightBitValues) {
  struct Case {
    int32_t mix;
    uint8_t out;
  } const cases[] = {
      {0, 128},
      {(1 << 18) - 1, 128},
      {-1, 127},
      {127 << 18, 255},
      {200 << 18, 255},
      {-200 * (1 << 18), 0},
      {-128 * (1 << 18), 0},
      {INT32_MIN, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(mixTo8Bit(c.mix), c.out) << c.mix;
}

// The whole-chunk conversions (several values at a time where the vector unit allows) equal the
// per-value ones for every value and length, the clipping edges included, at any alignment.
TEST(MixConversion, ChunkConversionsEqualThePerValueOnes) {
  std::mt19937 random(5);
  const int32_t edges[] = {0,
                           1023,
                           -1,
                           32767 * 1024,
                           32768 * 1024,
                           -32768 * 1024,
                           -32769 * 1024,
                           INT32_MAX,
                           INT32_MIN,
                           127 << 18,
                           128 << 18,
                           -128 * (1 << 18),
                           -129 * (1 << 18)};
  for (uint32_t count : {0u, 1u, 7u, 8u, 9u, 15u, 16u, 17u, 33u, 1764u}) {
    for (uint32_t offset : {0u, 1u}) {
      std::vector<int32_t> mix(count + offset);
      for (int32_t& v : mix) {
        v = random() % 2 == 0 ? edges[random() % 13]
                              : static_cast<int32_t>(random()) >> (random() % 8);
      }
      const int32_t* values = mix.data() + offset;
      std::vector<uint8_t> out16(2 * count + 3, 0xEE);
      std::vector<uint8_t> out8(count + 3, 0xEE);
      EXPECT_EQ(convertMix16(values, count, out16.data() + 1), out16.data() + 1 + 2 * count);
      EXPECT_EQ(convertMix8(values, count, out8.data() + 1), out8.data() + 1 + count);
      for (uint32_t i = 0; i < count; ++i) {
        const auto expected = static_cast<uint16_t>(mixTo16Bit(values[i]));
        ASSERT_EQ(out16[1 + 2 * i] | (out16[2 + 2 * i] << 8), expected) << count << " " << i;
        ASSERT_EQ(out8[1 + i], mixTo8Bit(values[i])) << count << " " << i;
      }
      EXPECT_EQ(out16.front(), 0xEE);
      EXPECT_EQ(out16[1 + 2 * count], 0xEE);
      EXPECT_EQ(out8[1 + count], 0xEE);
    }
  }
}

// Ticks seen by the fill: each one raises channel 0's volume by one, so the output tells the
// frame at which every tick took effect.
int ticksRun = 0;
void raiseVolumeTick() {
  ++ticksRun;
  module.channels[0].leftVolume += 1;
  module.channels[0].rightVolume += 1;
}

class BufferFill : public ::testing::Test {
 protected:
  void SetUp() override {
    audio_test::resetAudio();
    ticksRun = 0;
    fillTickRoutine = raiseVolumeTick;
  }
  void TearDown() override {
    closeOutputStream();
    module.mixAccumulator = nullptr;
  }

  // An open stream with the options, as after openSong, and the fill's tick state as after
  // startPlayback's first tick.
  void open(uint32_t options, uint32_t samplesPerTick, uint32_t channels = 1) {
    module.playerFlags = PlayerFlag::kNoSong;  // as at the start of openSong
    ASSERT_EQ(openOutputStream(nullptr, 44100, options), 0);
    module.playerFlags &= static_cast<uint8_t>(~PlayerFlag::kNoSong);
    module.channelCount = channels;
    module.samplesPerTick = samplesPerTick;
    module.tickSamplesLeft = samplesPerTick;
    accumulator.assign(samplesPerTick * 2, 0x5A5A5A5A);
    module.mixAccumulator = accumulator.data();
  }

  int16_t out16(uint32_t valueIndex) const {
    const auto& b = memory::streamBytes();
    return static_cast<int16_t>(b[2 * valueIndex] | (b[2 * valueIndex + 1] << 8));
  }

  std::vector<int32_t> accumulator;
  // A looping sample of 1024s: at step 1.0 each output value is the voice's volume.
  TestSample level{std::vector<int16_t>(64, 1024), 0};
};

// Halves of 44100 frames and 882 frames per tick: 50 ticks per fill, the last after the half's
// final frame, every tick effective from the frame after its last one.
TEST_F(BufferFill, FiftyTicksPerHalfAlignedToTheHalf) {
  open(0x36, 882);
  module.channels[0] = makeVoice(level, 0, 1, 0, 1);
  fillHalf(kFirstHalf);
  EXPECT_EQ(ticksRun, 50);
  EXPECT_EQ(module.tickSamplesLeft, 882u);
  for (uint32_t k = 0; k < 44100; k += 441) {
    ASSERT_EQ(out16(k), static_cast<int16_t>(k / 882 + 1)) << k;
    if (k % 882 == 0 && k > 0) {
      ASSERT_EQ(out16(k - 1), static_cast<int16_t>(k / 882)) << k;
    }
  }
  fillHalf(kSecondHalf);
  EXPECT_EQ(ticksRun, 100);
  EXPECT_EQ(out16(44100), 51);
  EXPECT_EQ(out16(88199), 100);
  const auto& fills = fake::sound().fills;
  ASSERT_EQ(fills.size(), 2u);
  EXPECT_EQ(fills[0].offset, 0u);
  EXPECT_EQ(fills[1].offset, 88200u);
  EXPECT_EQ(fills[1].length, 88200u);
}

// A half that is not a multiple of the tick: the last chunk is short, the rest of the tick is
// rendered first by the next fill, then the tick runs.
TEST_F(BufferFill, TickCarriesAcrossHalves) {
  open(0x36, 1000);
  module.channels[0] = makeVoice(level, 0, 1, 0, 1);
  fillHalf(kFirstHalf);
  EXPECT_EQ(ticksRun, 44);
  EXPECT_EQ(module.tickSamplesLeft, 900u);
  fillHalf(kSecondHalf);
  EXPECT_EQ(ticksRun, 88);
  EXPECT_EQ(module.tickSamplesLeft, 800u);
  for (uint32_t k : {43999u, 44000u, 44099u, 44100u, 44999u, 45000u, 88199u}) {
    EXPECT_EQ(out16(k), static_cast<int16_t>(k / 1000 + 1)) << k;
  }
}

// No active channel: silence in either format, the ticks still run.
TEST_F(BufferFill, NoActiveChannelIsSilence) {
  open(0x36, 882, 4);
  fillHalf(kFirstHalf);
  EXPECT_EQ(ticksRun, 50);
  for (uint32_t k = 0; k < 44100; ++k) ASSERT_EQ(out16(k), 0) << k;
  closeOutputStream();

  open(0x00, 882, 4);
  fillHalf(kSecondHalf);
  const auto& b = memory::streamBytes();
  ASSERT_EQ(b.size(), 44100u);
  for (uint32_t i = 22050; i < 44100; ++i) ASSERT_EQ(b[i], 128) << i;
  EXPECT_EQ(b[0], fake::SoundState{}.bufferFill);  // the other half untouched
  EXPECT_EQ(ticksRun, 50 + 25);                    // 22050 frames: 25 ticks
}

// The lowest active channel stores, later ones add; when its one-shot sample ends inside the
// chunk, the rest of the chunk holds only what the later channels add.
TEST_F(BufferFill, FirstVoiceEndingLeavesOnlyLaterVoices) {
  open(0x36, 882, 3);
  const TestSample shortOne(std::vector<int16_t>(10, 1024));
  module.channels[1] = makeVoice(shortOne, 0, 1, 0, 1);
  module.channels[2] = makeVoice(level, 0, 1, 0, 2);
  fillHalf(kFirstHalf);
  EXPECT_EQ(out16(0), 3);
  EXPECT_EQ(out16(9), 3);
  EXPECT_EQ(out16(10), 2);
  EXPECT_EQ(out16(881), 2);
  EXPECT_FALSE(module.channels[1].flags & ChannelFlag::kActive);
}

// Stereo 16-bit: left then right, little-endian.
TEST_F(BufferFill, StereoValuesInterleaved) {
  open(0x07, 882);
  const TestSample negative(std::vector<int16_t>(8, -1024), 0);
  module.channels[0] = makeVoice(negative, 0, 1, 0, 2, 300);
  fillHalf(kFirstHalf);
  const auto& b = memory::streamBytes();
  EXPECT_EQ(b.size(), 352800u);
  EXPECT_EQ(b[0], 0xFE);  // -2
  EXPECT_EQ(b[1], 0xFF);
  EXPECT_EQ(out16(1), -300);
  EXPECT_EQ(out16(2), -2);
  EXPECT_EQ(out16(1764), -3);  // the first frame after the first tick: left volume 3
  EXPECT_EQ(out16(1765), -301);
}

// A lost buffer is restored and filled in the same call; a failed restore or a failed lock skips
// the fill without advancing the song.
TEST_F(BufferFill, LostAndUnlockableBuffers) {
  open(0x36, 882);
  module.channels[0] = makeVoice(level, 0, 1, 0, 1);
  fake::sound().bufferLost = true;
  fillHalf(kFirstHalf);
  EXPECT_EQ(fake::sound().restores, 1);
  EXPECT_EQ(fake::sound().unlocks, 1);
  EXPECT_EQ(ticksRun, 50);

  const std::vector<uint8_t> before = memory::streamBytes();
  const Channel voiceBefore = module.channels[0];
  fake::sound().bufferLost = true;
  fake::sound().restoreFailures = 1;
  fillHalf(kSecondHalf);
  fake::sound().lockFailures = 1;
  fillHalf(kSecondHalf);  // restored now, but the lock fails
  EXPECT_EQ(fake::sound().restores, 3);
  EXPECT_EQ(fake::sound().locks, 1);
  EXPECT_EQ(ticksRun, 50);
  EXPECT_EQ(module.tickSamplesLeft, 882u);
  EXPECT_EQ(module.channels[0].position, voiceBefore.position);
  EXPECT_EQ(memory::streamBytes(), before);

  // The song resumes where it stopped.
  fillHalf(kSecondHalf);
  EXPECT_EQ(out16(44100), 51);
  EXPECT_FALSE(fake::sound().misuse);
}

}  // namespace
