// Songs whose notes find no sample, and damaged copies of the writer's songs: they play, through
// the tick engine, the effects and the voice mixer, without a fault (the sanitize preset makes
// every stray read one).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "audio/buffer_fill.h"
#include "audio/song_output.h"
#include "music/module.h"
#include "music/player.h"
#include "music/tick_engine.h"
#include "platform/fake/fake_platform.h"
#include "platform/fake/fake_sound.h"
#include "support/music_fixtures.h"
#include "support/tick_driver.h"
#include "xm_writer/crafted_songs.h"
#include "xm_writer/example_songs.h"

using namespace tick_driver;

namespace {

class DamagedSong : public ::testing::Test {
 protected:
  void SetUp() override { resetMusic(); }
  void TearDown() override { resetMusic(); }
};

// Per row of the crafted song (6 ticks each): whether the channel sounds on the row's ticks.
// Rows 1, 3, 5 and 7 start notes that find no sample (no samples, a missing instrument, a
// sample of length 0): their retriggers (E91, R01, E92) find nothing to start. Row 9 gives
// instrument 2 alone: the note of row 8 plays on, its retrigger starts that note's sample again.
TEST_F(DamagedSong, NotesWithoutASampleStaySilentThroughTheirRetriggers) {
  ASSERT_NO_FATAL_FAILURE(openForTicks(xmw::crafted::samplelessRetriggerSong()));
  const Channel& ch = channel(0);
  for (int row = 0; row < 10; ++row) {
    const bool sounds = row % 2 == 0 || row == 9;
    for (int tick = 0; tick < 6; ++tick) {
      runTicks(1);
      ASSERT_EQ((ch.flags & ChannelFlag::kActive) != 0, sounds)
          << "row " << row << " tick " << tick;
      if (!sounds) {
        EXPECT_EQ(ch.sample, nullptr) << "row " << row << " tick " << tick;
      } else {
        EXPECT_EQ(ch.sample, &module.sampleRecords[0]) << "row " << row << " tick " << tick;
        EXPECT_EQ(ch.instrument, &module.instrumentBlock[0]) << "row " << row;
      }
    }
  }
}

// The same song through the buffer fill and the mixer, in every output form.
TEST_F(DamagedSong, NotesWithoutASamplePlayThroughTheFill) {
  const std::vector<uint8_t> image = xmw::write(xmw::crafted::samplelessRetriggerSong()).bytes;
  for (uint32_t options : {0x20u, 0x21u, 0x22u, 0x23u}) {
    resetMusic();
    ASSERT_EQ(openImage(image, options), 0);
    rewindSong();
    playTick();
    module.tickSamplesLeft = module.samplesPerTick;
    for (int fill = 0; fill < 6; ++fill) fillHalf(fill & 1 ? kSecondHalf : kFirstHalf);
    EXPECT_GE(playedRow.row, 9) << "options " << options;
    closeSong();
  }
}

// Plays `seconds` of the image (a copy of exactly its size) at 8000 frames per second, through
// the first tick and the fills as playback runs them. False when it does not open.
bool playDamaged(const std::vector<uint8_t>& bytes, uint32_t options, int seconds) {
  fake::resetSound();
  std::unique_ptr<uint8_t[]> image(new uint8_t[bytes.empty() ? 1 : bytes.size()]);
  if (!bytes.empty()) std::memcpy(image.get(), bytes.data(), bytes.size());
  const bool opened = openSong(image.get(), static_cast<uint32_t>(bytes.size()), nullptr, nullptr,
                               8000, options | OpenOption::kKeepSong, 7) == OpenResult::kOpened;
  if (opened) {
    rewindSong();
    playTick();
    module.tickSamplesLeft = module.samplesPerTick;
    for (int half = 0; half < 2 * seconds; ++half) fillHalf(half & 1 ? kSecondHalf : kFirstHalf);
  }
  closeSong();
  return opened;
}

// Every writer-made song (the examples and the crafted ones), cut at 24 points and with seeded
// byte flips, plays three seconds without a fault and leaves no block behind. Most of them open.
TEST_F(DamagedSong, CutAndFlippedWriterSongsPlayWithoutAFault) {
  std::vector<std::pair<std::string, xmw::Song>> songs = xmw::exampleSongs();
  for (auto& named : xmw::crafted::craftedSongs()) songs.push_back(std::move(named));
  std::mt19937 random(23);
  uint32_t played = 0;
  uint32_t opened = 0;
  for (const auto& [name, song] : songs) {
    const std::vector<uint8_t> whole = xmw::write(song).bytes;
    std::vector<std::vector<uint8_t>> copies;
    for (uint32_t cut = 1; cut <= 24; ++cut) {
      copies.emplace_back(whole.begin(), whole.begin() + whole.size() * cut / 25);
    }
    for (int flips : {1, 2, 4, 8, 16, 32}) {
      std::vector<uint8_t> flipped = whole;
      for (int k = 0; k < flips; ++k) {
        flipped[random() % flipped.size()] ^= static_cast<uint8_t>(1u << (random() % 8));
      }
      copies.push_back(std::move(flipped));
    }
    for (size_t k = 0; k < copies.size(); ++k) {
      const uint32_t options = static_cast<uint32_t>(k % 4);  // mono/stereo, 8/16-bit
      opened += playDamaged(copies[k], options, 3) ? 1 : 0;
      played += 1;
      ASSERT_TRUE(fake::state().liveBlocks.empty()) << name << " copy " << k;
    }
  }
  std::printf("%u damaged copies, %u opened and played\n", played, opened);
  EXPECT_GT(opened, played / 2);
}

}  // namespace
