// The crafted songs, each isolating one behaviour that musicians hear: envelope loops, release
// tails, an instrument number without a note, auto-vibrato depth and a vibrato that runs on
// across rows. The same songs are written out by vabrix-xm-seeds --crafted for listening
// comparisons in other players.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "music/module.h"
#include "music/tick_engine.h"
#include "support/tick_driver.h"
#include "xm_writer/crafted_songs.h"

using namespace tick_driver;

namespace {

class CraftedSong : public ::testing::Test {
 protected:
  void SetUp() override { resetMusic(); }
  void TearDown() override { resetMusic(); }
};

int32_t envelopePosition(const Channel& ch) {
  return ch.volEnvPos;
}

TEST_F(CraftedSong, AnEnvelopeLoopFromTick5To29RepeatsEvery24Ticks) {
  ASSERT_NO_FATAL_FAILURE(openForTicks(xmw::crafted::envelopeLoopSong()));
  const std::vector<int32_t> positions = collect(120, 0, envelopePosition);
  EXPECT_EQ(*std::max_element(positions.begin(), positions.end()), 28);
  for (size_t t = 5; t + 24 < positions.size(); ++t) {
    ASSERT_EQ(positions[t], positions[t + 24]) << "tick " << t;
  }
  // Tick 29 is never reached: the loop end's place goes back to the loop start.
  EXPECT_EQ(positions[28], 28);
  EXPECT_EQ(positions[29], 5);
}

TEST_F(CraftedSong, AnEnvelopeLoopOfOnePointHoldsThere) {
  xmw::Song song = xmw::crafted::oneVoiceSong();
  song.instruments[0].volumeEnvelope = xmw::Envelope::on({{0, 64}, {6, 40}, {12, 0}}).loop(1, 1);
  song.patterns[0].at(0, 0) = {xmw::note("C-4"), 1};
  ASSERT_NO_FATAL_FAILURE(openForTicks(song));
  const std::vector<int32_t> positions = collect(20, 0, envelopePosition);
  EXPECT_EQ(positions[6], 6);
  EXPECT_EQ(positions[19], 6);
  EXPECT_EQ(channel(0).volEnvValue, 40);
}

// Release at volume 16: the envelope holds on the key-off tick, the fadeout runs from it, and the
// final volume is the whole product shifted once, so it keeps falling in small steps instead of
// the 17 steps of a volume cut to 0..64 first.
TEST_F(CraftedSong, AReleaseTailHoldsOnTheKeyOffTickAndFadesInFullPrecision) {
  ASSERT_NO_FATAL_FAILURE(openForTicks(xmw::crafted::releaseTailSong()));
  runTicks(12);  // rows 0 and 1
  ASSERT_EQ(channel(0).volEnvPos, 4);
  runTicks(1);  // row 2: key-off
  EXPECT_EQ(channel(0).volEnvPos, 4);
  EXPECT_EQ(channel(0).volEnvValue, 64);
  EXPECT_EQ(channel(0).fadeVolume, 32768u - 800u);
  runTicks(1);
  EXPECT_EQ(channel(0).volEnvPos, 5);

  std::vector<uint32_t> levels;
  int audibleTicks = 0;
  int audibleWhenCutFirst = 0;  // the volume cut to 0..64 before the amplification
  for (int t = 0; t < 60 && (channel(0).flags & ChannelFlag::kActive); ++t) {
    const Channel& ch = channel(0);
    const uint64_t product = uint64_t{64} * 16 * ch.volEnvValue * ch.fadeVolume;
    EXPECT_EQ(ch.leftVolume, static_cast<uint32_t>((product * 7) >> 27)) << "tick " << t;
    if (ch.leftVolume > 0) ++audibleTicks;
    if ((product >> 27) * 7 > 0) ++audibleWhenCutFirst;
    if (levels.empty() || levels.back() != ch.leftVolume) levels.push_back(ch.leftVolume);
    runTicks(1);
  }
  // The fadeout ends the voice 40 ticks after the key-off; cut to 0..64 first, the tail fell
  // silent ticks earlier in 16 coarse steps.
  EXPECT_GE(audibleTicks, audibleWhenCutFirst + 4);
  EXPECT_GT(levels.size(), 30u);
}

TEST_F(CraftedSong, AnInstrumentNumberWithoutANoteRestartsTheInstrumentNotTheSample) {
  ASSERT_NO_FATAL_FAILURE(openForTicks(xmw::crafted::instrumentRestartSong()));
  runTicks(4 * 6 + 1);  // row 4: key-off
  EXPECT_TRUE(channel(0).flags & ChannelFlag::kReleased);
  runTicks(2 * 6 - 1);  // to the end of row 5: the envelope falls
  EXPECT_LT(channel(0).volEnvValue, 64);
  EXPECT_LT(channel(0).fadeVolume, 32768u + 1);
  const int16_t* const playing = channel(0).sample->start + 17;
  channel(0).position = playing;  // as if the mixer had played on

  runTicks(1);  // row 6: instrument 1 alone
  const Channel& ch = channel(0);
  EXPECT_EQ(ch.flags & (ChannelFlag::kActive | ChannelFlag::kReleased), ChannelFlag::kActive);
  EXPECT_EQ(ch.volEnvPos, 0);
  EXPECT_EQ(ch.volEnvValue, 64);
  EXPECT_EQ(ch.fadeVolume, 32768u);
  EXPECT_EQ(ch.position, playing) << "the sample is not restarted";
  EXPECT_EQ(ch.volume, 64);

  runTicks(4 * 6);  // row 10: C10
  EXPECT_EQ(ch.volume, 0x10);
  runTicks(2 * 6);  // row 12: instrument alone, back to the sample's volume
  EXPECT_EQ(ch.volume, 64);

  runTicks(6 * 6);  // row 18: E-4 with instrument 1 and tone portamento, after a key-off
  EXPECT_EQ(ch.flags & ChannelFlag::kReleased, 0);
  EXPECT_EQ(ch.volEnvPos, 0);
  EXPECT_EQ(ch.pitch, 48 * 128) << "the portamento starts from C-4";
  runTicks(1);
  EXPECT_EQ(ch.pitch, 48 * 128 + 32);
}

TEST_F(CraftedSong, AutoVibratoOfDepth15SwingsByAboutSevenHundredthsOfASemitone) {
  ASSERT_NO_FATAL_FAILURE(openForTicks(xmw::crafted::autoVibratoSong()));
  const std::vector<int32_t> offsets =
      collect(64, 0, [](const Channel& ch) { return ch.autoVibratoPitch; });
  // The sine's peak 255 x depth 15 / 128: 29 pitch steps of 1/128 semitone.
  EXPECT_EQ(*std::max_element(offsets.begin(), offsets.end()), 29);
  EXPECT_EQ(*std::min_element(offsets.begin(), offsets.end()), -30);  // shifts round down
}

// Vibrato 428 then 400: every tick sounds the phase reached, and each later tick then moves it
// on by one step; a row start does not move it, so there is no jump back to the centre pitch.
TEST_F(CraftedSong, AVibratoRunsOnAcrossRowStarts) {
  ASSERT_NO_FATAL_FAILURE(openForTicks(xmw::crafted::vibratoAcrossRowsSong()));
  const std::vector<int32_t> offsets =
      collect(6 * 12, 0, [](const Channel& ch) { return ch.effectPitch; });
  const auto& sine = module.waveformTables[0];
  uint8_t phase = 0;
  for (size_t t = 0; t < offsets.size(); ++t) {
    ASSERT_EQ(offsets[t], -((sine[phase] * 8) >> 4)) << "tick " << t;
    if (t % 6 != 0) phase = static_cast<uint8_t>(phase + 16);
  }
  EXPECT_NE(*std::max_element(offsets.begin(), offsets.end()), 0);
}

}  // namespace
