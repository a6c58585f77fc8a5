// The position, timing, volume, panning, retrigger and oscillator effects, each on its crafted
// song, stepped tick by tick.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "music/module.h"
#include "music/tick_engine.h"
#include "support/tick_driver.h"
#include "xm_writer/crafted_songs.h"

using namespace tick_driver;

namespace {

class EffectSet : public ::testing::Test {
 protected:
  void SetUp() override { resetMusic(); }
  void TearDown() override { resetMusic(); }
};

using Position = std::pair<int, int>;  // order, row

// The rows played by the next `rows` row starts.
std::vector<Position> playedRows(int rows) {
  std::vector<Position> out;
  for (int r = 0; r < rows; ++r) {
    runTicks(1);
    out.emplace_back(playedRow.order, playedRow.row);
    while (module.tickCountdown != 1) runTicks(1);
  }
  return out;
}

TEST_F(EffectSet, TempoSetsTheFramesPerTickFromTheRowOn) {
  ASSERT_NO_FATAL_FAILURE(openForTicks(xmw::crafted::tempoSong()));
  EXPECT_EQ(module.samplesPerTick, 882u);
  const uint32_t expected[4] = {882, 44100 * 5 / 160, 44100 * 5 / 510, 44100 * 5 / 64};
  for (int row = 0; row < 16; ++row) {
    runTicks(6);
    EXPECT_EQ(module.samplesPerTick, expected[row / 4]) << "row " << row;
  }
}

TEST_F(EffectSet, SpeedZeroEndsTheSong) {
  xmw::Song song = xmw::crafted::tempoSong();
  song.patterns[0].at(12, 0).param = 0x00;
  ASSERT_NO_FATAL_FAILURE(openForTicks(song));
  runTicks(12 * 6);
  EXPECT_TRUE(channel(0).flags & ChannelFlag::kActive);
  runTicks(1);  // row 12: F-4 with F00
  EXPECT_EQ(channel(0).flags, 0);
  runTicks(100);
  EXPECT_EQ(playedRow.row, 12);
  EXPECT_EQ(channel(0).flags, 0);
  rewindSong();
  runTicks(1);
  EXPECT_EQ(playedRow.row, 0);
  EXPECT_TRUE(channel(0).flags & ChannelFlag::kActive);
}

TEST_F(EffectSet, PositionJumpGoesToRowZeroOfItsOrderAndABreakBeforeItIsOverruled) {
  ASSERT_NO_FATAL_FAILURE(openForTicks(xmw::crafted::positionJumpSong()));
  const std::vector<Position> rows = playedRows(8);
  EXPECT_EQ(rows, (std::vector<Position>{
                      {0, 0}, {0, 1}, {0, 2}, {2, 0}, {2, 1}, {2, 2}, {3, 0}, {3, 1}}));
}

TEST_F(EffectSet, PositionJumpFollowedByABreakTakesTheBreaksRow) {
  xmw::Song song = xmw::crafted::positionJumpSong();
  std::swap(song.patterns[2].at(2, 0), song.patterns[2].at(2, 1));  // B03 first, then D04
  ASSERT_NO_FATAL_FAILURE(openForTicks(song));
  const std::vector<Position> rows = playedRows(7);
  EXPECT_EQ(rows.back(), Position(3, 4));
  // A jump past the song's end goes to the restart position.
  resetMusic();
  song.patterns[0].at(2, 0).param = 0x40;
  song.restartPosition = 1;
  ASSERT_NO_FATAL_FAILURE(openForTicks(song));
  EXPECT_EQ(playedRows(4).back(), Position(1, 0));
}

TEST_F(EffectSet, PatternLoopPlaysItsRowsThreeTimes) {
  ASSERT_NO_FATAL_FAILURE(openForTicks(xmw::crafted::patternLoopSong()));
  std::vector<int> rows;
  for (const Position& p : playedRows(12)) rows.push_back(p.second);
  EXPECT_EQ(rows, (std::vector<int>{0, 1, 2, 3, 1, 2, 3, 1, 2, 3, 4, 5}));
}

TEST_F(EffectSet, PatternDelayPlaysTheRowsTicksAgainWithoutItsNotes) {
  ASSERT_NO_FATAL_FAILURE(openForTicks(xmw::crafted::patternDelaySong()));
  runTicks(7);  // row 1: D-4 with EE2
  EXPECT_EQ(channel(0).pitch, 50 * 128);
  EXPECT_EQ(module.tickCountdown, 18);
  channel(0).position = channel(0).sample->start + 9;  // as if the mixer had played on
  runTicks(17);
  EXPECT_EQ(playedRow.row, 1);
  EXPECT_EQ(channel(0).position, channel(0).sample->start + 9) << "no note starts again";
  runTicks(1);
  EXPECT_EQ(playedRow.row, 2);
  EXPECT_EQ(channel(0).pitch, 52 * 128);
}

TEST_F(EffectSet, NoteCutKeyOffRetriggerAndMultiRetriggerActOnTheirTicks) {
  ASSERT_NO_FATAL_FAILURE(openForTicks(xmw::crafted::cutAndRetriggerSong()));
  const Channel& ch = channel(0);
  // Row 0, EC3: the volume is cut on tick 3.
  runTicks(3);
  EXPECT_EQ(ch.volume, 64);
  runTicks(1);
  EXPECT_EQ(ch.volume, 0);
  // Row 2, K02: the key is let go on tick 2.
  runTicks(8 + 2);
  EXPECT_EQ(ch.flags & ChannelFlag::kReleased, 0);
  runTicks(1);
  EXPECT_TRUE(ch.flags & ChannelFlag::kReleased);
  // Row 4, E-4 with E92: the note starts, then the sample and the envelope start again on ticks
  // 2 and 4.
  runTicks(9);
  std::vector<int32_t> restarted;
  for (int t = 0; t < 6; ++t) {
    channel(0).position = ch.sample->start + 5;
    runTicks(1);
    restarted.push_back(ch.position == ch.sample->start && ch.volEnvPos == 0 ? 1 : 0);
  }
  EXPECT_EQ(restarted, (std::vector<int32_t>{1, 0, 1, 0, 1, 0}));
  runTicks(6);
  // Row 6, R42 then R00: 8 less on ticks 1, 3, 5 and on, across the row start, without an
  // envelope restart.
  const std::vector<int32_t> volumes =
      collect(12, 0, [](const Channel& c) { return int32_t{c.volume}; });
  EXPECT_EQ(volumes, (std::vector<int32_t>{64, 56, 56, 48, 48, 40, 40, 32, 32, 24, 24, 16}));
  EXPECT_EQ(ch.volEnvPos, 4);  // the envelope ran on to its sustain point, never restarted
}

// Rxy counts the row start toward its interval unless the row's volume column sets a volume:
// R03 with a note retriggers on ticks 2 and 5 of its row without one, on tick 3 with one; R00
// on the next row runs the count on across the row start.
TEST_F(EffectSet, MultiRetriggerSkipsTheRowStartWhenTheVolumeColumnSetsAVolume) {
  ASSERT_NO_FATAL_FAILURE(openForTicks(xmw::crafted::multiRetrigVolumeColumnSong()));
  std::vector<int> retriggered;
  for (int tick = 0; tick < 24; ++tick) {
    if (channel(0).sample != nullptr) channel(0).position = channel(0).sample->start + 5;
    runTicks(1);
    if (channel(0).position == channel(0).sample->start) retriggered.push_back(tick);
  }
  EXPECT_EQ(retriggered, (std::vector<int>{0, 2, 5, 8, 11, 12, 15, 18, 21}));
}

TEST_F(EffectSet, GlobalVolumeSlidesAndTheEnvelopePositionIsSet) {
  ASSERT_NO_FATAL_FAILURE(openForTicks(xmw::crafted::globalSlideAndEnvelopePositionSong()));
  const std::vector<int32_t> global =
      collect(36, 0, [](const Channel&) { return int32_t{module.globalVolume}; });
  EXPECT_EQ(global[5], 24);  // 5 later ticks of 8 down
  EXPECT_EQ(global[11], 0);  // H00 remembers 08
  EXPECT_EQ(global[25], 4);  // row 4: H40 up by 4 per later tick
  EXPECT_EQ(global[29], 20);
  EXPECT_EQ(global[35], 40);  // row 5: H00 remembers 40
  runTicks(1);                // row 6: L1E
  EXPECT_EQ(channel(0).volEnvPos, 30);
  EXPECT_EQ(channel(0).volEnvValue, module.instrumentBlock[0].volumeEnvelope.values[30]);
}

TEST_F(EffectSet, PanningSlidesByTheEffectAndTheVolumeColumn) {
  ASSERT_NO_FATAL_FAILURE(openForTicks(xmw::crafted::panningSlideSong(), /*stereo=*/true));
  const std::vector<int32_t> panning =
      collect(48, 0, [](const Channel& c) { return int32_t{c.panning}; });
  EXPECT_EQ(panning[0], 128);
  EXPECT_EQ(panning[5], 128 - 5 * 15);
  EXPECT_EQ(panning[11], 0);      // P00 remembers 0F; held at the left edge
  EXPECT_EQ(panning[29], 5 * 4);  // volume column E4: right by 4 per later tick
  EXPECT_EQ(panning[47], 20 * 4);
  EXPECT_GT(channel(0).leftVolume, channel(0).rightVolume);
}

TEST_F(EffectSet, TremorAlternatesAcrossRowsAndItsSilenceLastsUntilTheVolumeIsSet) {
  xmw::Song song = xmw::crafted::tremorSong();
  song.patterns[0].at(6, 0) = {0, 0, 0x10 + 32};
  ASSERT_NO_FATAL_FAILURE(openForTicks(song));
  const std::vector<int32_t> sounding =
      collect(40, 0, [](const Channel& c) { return c.leftVolume != 0 ? 1 : 0; });
  const std::vector<int32_t> expected = {1, 1, 1, 1, 0, 0, 0, 1, 1, 1, 0, 0,
                                         0, 1, 1, 1, 0, 0, 0, 1, 1, 1, 0, 0,  // rows 0 to 3
                                         0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // rows 4, 5
                                         1, 1, 1, 1};                         // row 6
  EXPECT_EQ(sounding, expected);
}

TEST_F(EffectSet, WaveformsFinetuneGlissandoAndVibratoSpeed) {
  ASSERT_NO_FATAL_FAILURE(openForTicks(xmw::crafted::waveformFinetuneGlissandoSong()));
  runTicks(1);
  EXPECT_EQ(channel(0).vibratoWaveform, 3);  // E41: the ramp
  runTicks(4 * 6);
  EXPECT_EQ(channel(0).tremoloWaveform, 1);  // E72: the square
  runTicks(4 * 6);                           // row 8: E-4 with E5F
  EXPECT_EQ(channel(0).pitch, 52 * 128 + 7 * 16);
  runTicks(2 * 6);  // rows 10 to 15: glissando from C-4 up to D-4 at 2 per tick
  for (int t = 0; t < 6 * 6 - 1; ++t) {
    runTicks(1);
    const int32_t sounding = soundingPitchIndex(channel(0));
    ASSERT_EQ(sounding % 128, 0) << "tick " << t;
    // The nearest semitone; half way, the lower one.
    ASSERT_LT(sounding - channel(0).pitch, 64) << "tick " << t;
    ASSERT_GE(sounding - channel(0).pitch, -64) << "tick " << t;
  }
  runTicks(1);  // row 16: volume column A8
  EXPECT_EQ(channel(0).vibratoParam >> 4, 8);
  runTicks(6);  // row 17: B6
  EXPECT_EQ(channel(0).vibratoParam, 0x86);
}

// E4y with 4 added: a new note keeps the vibrato's phase.
TEST_F(EffectSet, AWaveformWithFourAddedKeepsThePhaseAtANote) {
  xmw::Song song = xmw::crafted::oneVoiceSong(8);
  song.patterns[0].at(0, 0) = {xmw::note("C-4"), 1, 0, 0x0E, 0x44};
  song.patterns[0].at(1, 0) = {0, 0, 0, 0x04, 0x84};
  song.patterns[0].at(2, 0) = {xmw::note("D-4"), 1, 0, 0x04, 0x84};
  ASSERT_NO_FATAL_FAILURE(openForTicks(song));
  runTicks(13);
  EXPECT_EQ(channel(0).vibratoPhase, 5 * 32) << "the phase ran on over the new note";
}

}  // namespace

namespace {

// Flags 0: periods. C-4 is period 1712 (8363 frames per second); a portamento moves the period
// by 4 per step of its parameter, so equal steps change the pitch more as it rises; an arpeggio
// of 12 semitones halves the period.
TEST_F(EffectSet, TheAmigaTableSlidesPeriods) {
  ASSERT_NO_FATAL_FAILURE(openForTicks(xmw::crafted::amigaSong()));
  EXPECT_TRUE(module.amigaPeriods);
  runTicks(1);
  EXPECT_EQ(soundingRate(channel(0)), kAmigaClock / 1712);
  runTicks(1);  // 104: the period falls by 16
  EXPECT_EQ(soundingRate(channel(0)), kAmigaClock / 1696);
  runTicks(4);
  EXPECT_EQ(soundingRate(channel(0)), kAmigaClock / (1712 - 5 * 16));
  runTicks(7 * 6 + 2);  // row 8: C-4 with arpeggio 0C7, its first later tick: 12 up
  EXPECT_EQ(soundingRate(channel(0)), kAmigaClock / 856);
  runTicks(1);                                              // 7 up: 1712 x 2^(-7/12)
  EXPECT_EQ(soundingRate(channel(0)), kAmigaClock / 1142);  // rounded down from 1142.6
  runTicks(45);  // the last tick of row 15: G-4 with 310 (row 13) from C-4 has arrived

  EXPECT_EQ(soundingRate(channel(0)), kAmigaClock / module.amigaPeriodTable[55 * 128]);
}

}  // namespace
