// The effect commands, driven through songs tick by tick.
#include "music/effects.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <vector>

#include "music/module.h"
#include "music/tick_engine.h"
#include "support/tick_driver.h"

using namespace tick_driver;

namespace {

constexpr uint8_t kC4 = 49;  // the file's note byte of C-4: pitch index 6144
constexpr uint8_t kD4 = 51;  // pitch index 6400

class Effects : public ::testing::Test {
 protected:
  void SetUp() override { resetMusic(); }
  void TearDown() override { resetMusic(); }
};

// Rows of cells on channel 0 of a one-pattern song at speed 6.
xmw::Song songOf(const std::vector<xmw::Cell>& rows) {
  xmw::Song song = basicSong(1, 64);
  for (size_t r = 0; r < rows.size(); ++r) song.patterns[0].at(static_cast<int>(r), 0) = rows[r];
  return song;
}

int32_t pitchOf(const Channel& ch) {
  return ch.pitch;
}

TEST_F(Effects, ArpeggioCyclesBaseAndBothIntervals) {
  ASSERT_NO_FATAL_FAILURE(openForTicks(songOf({{kC4, 1, 0, 0x00, 0x37}, {0, 0, 0, 0x00, 0x37}})));
  const auto effectPitch = [](const Channel& ch) { return ch.effectPitch; };
  EXPECT_EQ(collect(6, 0, effectPitch), (std::vector<int32_t>{0, 384, 896, 0, 384, 896}));
  // The next row starts at the base again.
  EXPECT_EQ(collect(3, 0, effectPitch), (std::vector<int32_t>{0, 384, 896}));
  EXPECT_EQ(soundingPitchIndex(channel(0)), 6144 + 896);
}

struct PortaCase {
  const char* name;
  std::vector<xmw::Cell> rows;
  std::vector<int32_t> pitchAfterRows;  // after the last tick of each row
};

void PrintTo(const PortaCase& c, std::ostream* os) {
  *os << c.name;
}

class Portamento : public Effects, public ::testing::WithParamInterface<PortaCase> {};

TEST_P(Portamento, MovesThePitchOnLaterTicksWithItsOwnMemory) {
  ASSERT_NO_FATAL_FAILURE(openForTicks(songOf(GetParam().rows)));
  std::vector<int32_t> pitches;
  for (size_t r = 0; r < GetParam().pitchAfterRows.size(); ++r) {
    runTicks(6);
    pitches.push_back(channel(0).pitch);
  }
  EXPECT_EQ(pitches, GetParam().pitchAfterRows);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, Portamento,
    ::testing::Values(
        // 1xx: 8 x xx per later tick, a semitone per tick for 0x10; 100 takes 0x10 again.
        PortaCase{
            "Up", {{kC4, 1, 0, 0x01, 0x10}, {0, 0, 0, 0x01, 0x00}}, {6144 + 640, 6144 + 1280}},
        PortaCase{
            "Down", {{kC4, 1, 0, 0x02, 0x04}, {0, 0, 0, 0x02, 0x00}}, {6144 - 160, 6144 - 320}},
        // Up and down remember separately: 200 after 1xx has nothing to repeat.
        PortaCase{
            "SeparateMemories", {{kC4, 1, 0, 0x01, 0x10}, {0, 0, 0, 0x02, 0x00}}, {6784, 6784}},
        // Fine portamento: once at the row start, 8 per unit; E10 takes the memory.
        PortaCase{"FineUp", {{kC4, 1, 0, 0x0E, 0x13}, {0, 0, 0, 0x0E, 0x10}}, {6168, 6192}},
        PortaCase{"FineDown", {{kC4, 1, 0, 0x0E, 0x23}, {0, 0, 0, 0x0E, 0x20}}, {6120, 6096}},
        // Extra fine: 2 per unit; X10 takes the memory; X3y does nothing.
        PortaCase{"ExtraFine",
                  {{kC4, 1, 0, 0x21, 0x13},
                   {0, 0, 0, 0x21, 0x10},
                   {0, 0, 0, 0x21, 0x33},
                   {0, 0, 0, 0x21, 0x25},
                   {0, 0, 0, 0x21, 0x20}},
                  {6150, 6156, 6156, 6146, 6136}}),
    [](const ::testing::TestParamInfo<PortaCase>& info) { return info.param.name; });

TEST_F(Effects, TonePortamentoReachesItsTargetAtItsSpeed) {
  // 0x20: two semitones (256) in one tick; 0x01: 8 per tick, 32 ticks, with the memory.
  ASSERT_NO_FATAL_FAILURE(openForTicks(songOf({{kC4, 1}, {kD4, 0, 0, 0x03, 0x20}})));
  runTicks(7);
  EXPECT_EQ(channel(0).pitch, 6144);  // the note is the target, not started
  runTicks(1);
  EXPECT_EQ(channel(0).pitch, 6400);
  runTicks(1);
  EXPECT_EQ(channel(0).pitch, 6400);

  resetMusic();
  std::vector<xmw::Cell> rows = {{kC4, 1}, {kD4, 0, 0, 0x03, 0x01}};
  for (int r = 0; r < 7; ++r) rows.push_back({0, 0, 0, 0x03, 0x00});
  ASSERT_NO_FATAL_FAILURE(openForTicks(songOf(rows)));
  runTicks(6);
  std::vector<int32_t> laterTickPitches;
  while (laterTickPitches.size() < 33) {
    const bool rowStart = module.tickCountdown == 1;
    runTicks(1);
    if (!rowStart) laterTickPitches.push_back(channel(0).pitch);
  }
  EXPECT_EQ(laterTickPitches[0], 6152);
  EXPECT_EQ(laterTickPitches[30], 6392);
  EXPECT_EQ(laterTickPitches[31], 6400);
  EXPECT_EQ(laterTickPitches[32], 6400);
}

TEST_F(Effects, TonePortamentoSlidesDownAndFromANegativePitchMeetsTheTargetAtOnce) {
  ASSERT_NO_FATAL_FAILURE(openForTicks(songOf({{kD4, 1}, {kC4, 0, 0, 0x03, 0x08}})));
  runTicks(8);
  EXPECT_EQ(channel(0).pitch, 6400 - 64);

  // A long portamento down takes the pitch below 0; any tone portamento then jumps to its target.
  resetMusic();
  ASSERT_NO_FATAL_FAILURE(openForTicks(
      songOf({{kC4, 1, 0, 0x02, 0xFF}, {0, 0, 0, 0x02, 0xFF}, {kD4, 0, 0, 0x03, 0x01}})));
  runTicks(12);
  EXPECT_EQ(channel(0).pitch, 6144 - 10 * 2040);
  EXPECT_EQ(soundingPitchIndex(channel(0)), 0);
  runTicks(1);
  EXPECT_EQ(channel(0).pitch, 6144 - 10 * 2040);
  runTicks(1);
  EXPECT_EQ(channel(0).pitch, 6400);
}

TEST_F(Effects, TonePortamentoInTheVolumeColumnAndWithVolumeSlide) {
  // Volume column F2: speed 0x20. 5xy then slides with the tone portamento's memory.
  // The target is D-5, 1792 above C-4: seven ticks at 256.
  ASSERT_NO_FATAL_FAILURE(
      openForTicks(songOf({{kC4, 1, 0x10 + 40}, {kD4 + 12, 0, 0xF2}, {0, 0, 0, 0x05, 0x02}})));
  runTicks(8);
  EXPECT_EQ(channel(0).pitch, 6144 + 256);
  EXPECT_EQ(channel(0).tonePortaSpeed, 0x20);
  runTicks(5);
  EXPECT_EQ(channel(0).pitch, 6144 + 5 * 256);
  EXPECT_EQ(channel(0).volume, 40);
  runTicks(1);
  EXPECT_EQ(channel(0).pitch, 6144 + 6 * 256);
  EXPECT_EQ(channel(0).volume, 38);
  runTicks(2);
  EXPECT_EQ(channel(0).pitch, 6144 + 1792);
  EXPECT_EQ(channel(0).volume, 34);
}

struct NibbleCase {
  std::vector<xmw::Cell> rows;
  uint8_t expected;  // the merged parameter of the last row
};

void PrintTo(const NibbleCase& c, std::ostream* os) {
  *os << "expects 0x" << std::hex << int{c.expected};
}

class VibratoMemory : public Effects, public ::testing::WithParamInterface<NibbleCase> {};

TEST_P(VibratoMemory, TakesZeroNibblesFromTheMemory) {
  ASSERT_NO_FATAL_FAILURE(openForTicks(songOf(GetParam().rows)));
  runTicks(6 * static_cast<int>(GetParam().rows.size() - 1) + 1);
  const Channel& ch = channel(0);
  const bool tremolo = GetParam().rows.back().effect == 0x07;
  EXPECT_EQ(tremolo ? ch.tremoloParam : ch.vibratoParam, GetParam().expected);
  EXPECT_EQ(ch.effectParam, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, VibratoMemory,
    ::testing::Values(
        NibbleCase{{{kC4, 1, 0, 0x04, 0x48}}, 0x48},
        NibbleCase{{{kC4, 1, 0, 0x04, 0x48}, {0, 0, 0, 0x04, 0x00}}, 0x48},
        NibbleCase{{{kC4, 1, 0, 0x04, 0x48}, {0, 0, 0, 0x04, 0x0C}}, 0x4C},
        NibbleCase{{{kC4, 1, 0, 0x04, 0x48}, {0, 0, 0, 0x04, 0x0C}, {0, 0, 0, 0x04, 0x80}}, 0x8C},
        NibbleCase{{{kC4, 1, 0, 0x07, 0x48}, {0, 0, 0, 0x07, 0x03}}, 0x43},
        NibbleCase{{{kC4, 1, 0, 0x07, 0x48}, {0, 0, 0, 0x07, 0x90}}, 0x98}));

TEST_F(Effects, VolumeColumnVibratoSetsTheDepthWithTheRememberedSpeed) {
  ASSERT_NO_FATAL_FAILURE(openForTicks(songOf({{kC4, 1, 0, 0x04, 0x48}, {0, 0, 0xB5}})));
  runTicks(7);
  EXPECT_EQ(channel(0).vibratoParam, 0x45);
  EXPECT_EQ(channel(0).volColParam, 0x45);
  // No note in row 1: the phase runs on from row 0's five steps of 16.
  runTicks(1);
  EXPECT_EQ(channel(0).vibratoPhase, 96);
  // The offset of phase 80 sounds, then the phase moves on: sine 236 x 5, shifted right by 4.
  EXPECT_EQ(channel(0).effectPitch, -((module.waveformTables[0][80] * 5) >> 4));
}

TEST_F(Effects, VibratoAndTremoloStartDownward) {
  ASSERT_NO_FATAL_FAILURE(openForTicks(songOf({{kC4, 1, 0, 0x04, 0x48}})));
  // The first later tick sounds phase 0, the second phase 16.
  runTicks(2);
  EXPECT_EQ(channel(0).vibratoPhase, 16);
  EXPECT_EQ(channel(0).effectPitch, 0);
  runTicks(1);
  EXPECT_EQ(channel(0).vibratoPhase, 32);
  EXPECT_EQ(channel(0).effectPitch, -49);
  EXPECT_EQ(soundingPitchIndex(channel(0)), 6144 - 49);

  resetMusic();
  ASSERT_NO_FATAL_FAILURE(openForTicks(songOf({{kC4, 1, 0, 0x07, 0x48}})));
  runTicks(2);
  EXPECT_EQ(channel(0).tremoloPhase, 16);
  EXPECT_EQ(channel(0).tremoloVolume, -12);
  EXPECT_EQ(channel(0).leftVolume, (kSampleVolume - 12) * 7u);
  // Depth 15 at the sine's peak: the largest offsets.
  channel(0).tremoloPhase = 60;
  tickHandlers[Handler::kTremolo](channel(0), 0x1F);
  EXPECT_EQ(channel(0).tremoloVolume, -59);
  channel(0).vibratoPhase = 192;
  tickHandlers[Handler::kVibrato](channel(0), 0x1F);
  EXPECT_EQ(channel(0).effectPitch, 240);
}

TEST_F(Effects, VibratoWithVolumeSlideUsesTheRememberedVibrato) {
  ASSERT_NO_FATAL_FAILURE(
      openForTicks(songOf({{kC4, 1, 0x10 + 30, 0x04, 0x48}, {0, 0, 0, 0x06, 0x20}})));
  runTicks(6);
  EXPECT_EQ(channel(0).vibratoPhase, 80);
  runTicks(2);
  EXPECT_EQ(channel(0).vibratoPhase, 96);
  EXPECT_EQ(channel(0).effectPitch, -((module.waveformTables[0][80] * 8) >> 4));
  EXPECT_EQ(channel(0).volume, 32);
}

struct SlideCase {
  const char* name;
  std::vector<xmw::Cell> rows;           // row 0 sets the volume
  std::vector<int32_t> volumeAfterRows;  // after the last tick of each row
};

void PrintTo(const SlideCase& c, std::ostream* os) {
  *os << c.name;
}

class VolumeSlide : public Effects, public ::testing::WithParamInterface<SlideCase> {};

TEST_P(VolumeSlide, MovesTheVolumeWithinItsRange) {
  ASSERT_NO_FATAL_FAILURE(openForTicks(songOf(GetParam().rows)));
  std::vector<int32_t> volumes;
  for (size_t r = 0; r < GetParam().volumeAfterRows.size(); ++r) {
    runTicks(6);
    volumes.push_back(channel(0).volume);
  }
  EXPECT_EQ(volumes, GetParam().volumeAfterRows);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, VolumeSlide,
    ::testing::Values(
        SlideCase{"DownToZero", {{kC4, 1, 0x10 + 10, 0x0A, 0x0F}}, {0}},
        SlideCase{"UpToTheTop", {{kC4, 1, 0x10 + 60, 0x0A, 0x50}}, {64}},
        SlideCase{"BothNibbles", {{kC4, 1, 0x10 + 30, 0x0A, 0x23}}, {30}},
        SlideCase{"Memory", {{kC4, 1, 0x10 + 30, 0x0A, 0x02}, {0, 0, 0, 0x0A, 0x00}}, {20, 10}},
        // The volume column's 6x and 7x share the memory; 60 takes it.
        SlideCase{"VolumeColumn",
                  {{kC4, 1, 0x10 + 30}, {0, 0, 0x73}, {0, 0, 0x62}, {0, 0, 0x60}},
                  {30, 45, 35, 25}},
        SlideCase{"SharedWithAxy", {{kC4, 1, 0x10 + 30, 0x0A, 0x30}, {0, 0, 0x60}}, {45, 60}},
        // Set volume and the fine slides act once; EA0 and EB0 do nothing.
        SlideCase{"SetVolume", {{kC4, 1, 0, 0x0C, 0x50}, {0, 0, 0, 0x0C, 0x21}}, {64, 33}},
        SlideCase{"FineSlides",
                  {{kC4, 1, 0x10 + 30, 0x0E, 0xA5},
                   {0, 0, 0, 0x0E, 0xB3},
                   {0, 0, 0, 0x0E, 0xA0},
                   {0, 0, 0, 0x0E, 0xB0},
                   {0, 0, 0x94},
                   {0, 0, 0x8F}},
                  {35, 32, 32, 32, 36, 21}},
        SlideCase{"FineSlideClamps",
                  {{kC4, 1, 0x10 + 62, 0x0E, 0xAF}, {0, 0, 0x10 + 2, 0x0E, 0xBF}},
                  {64, 0}}),
    [](const ::testing::TestParamInfo<SlideCase>& info) { return info.param.name; });

TEST_F(Effects, SetPanningFromBothColumns) {
  ASSERT_NO_FATAL_FAILURE(openForTicks(songOf({{kC4, 1, 0, 0x08, 0x2A}, {0, 0, 0xC9}})));
  runTicks(1);
  EXPECT_EQ(channel(0).panning, 0x2A);
  runTicks(6);
  EXPECT_EQ(channel(0).panning, 0x90);
}

TEST_F(Effects, SetGlobalVolumeScalesEveryVoice) {
  ASSERT_NO_FATAL_FAILURE(
      openForTicks(songOf({{kC4, 1, 0x10 + 64, 0x10, 0x20}, {0, 0, 0, 0x10, 0x41}})));
  runTicks(1);
  EXPECT_EQ(module.globalVolume, 32);
  EXPECT_EQ(channel(0).leftVolume, 32u * 7);
  runTicks(6);
  EXPECT_EQ(module.globalVolume, 64);
}

TEST_F(Effects, SampleOffsetMovesThePositionOrStopsPastTheEnd) {
  xmw::Song song = basicSong(3);
  auto& longOne = song.addInstrument("long");
  longOne.addSample(xmw::Sample::eightBit(std::vector<int16_t>(8000, 1)));
  auto& shortOne = song.addInstrument("short");
  shortOne.addSample(xmw::Sample::eightBit(std::vector<int16_t>(4000, 1)));
  song.patterns[0].at(0, 0) = {kC4, 2, 0, 0x09, 0x10};
  song.patterns[0].at(0, 1) = {kC4, 3, 0, 0x09, 0x10};
  song.patterns[0].at(1, 0) = {kC4, 0, 0, 0x09, 0x00};  // the memory: 0x10 again
  song.patterns[0].at(0, 2) = {kC4, 1, 0, 0x09,
                               0x01};  // exactly the loop's 256 frames: past the end
  ASSERT_NO_FATAL_FAILURE(openForTicks(song));
  runTicks(1);
  const Sample& longSample = module.sampleRecords[1];
  EXPECT_EQ(channel(0).position, longSample.start + 4096);
  EXPECT_EQ(channel(1).flags & ChannelFlag::kActive, 0);
  EXPECT_EQ(channel(2).flags & ChannelFlag::kActive, 0);
  channel(0).position = longSample.start + 5;
  runTicks(6);
  EXPECT_EQ(channel(0).position, longSample.start + 4096);
}

TEST_F(Effects, NoteDelayStartsTheNoteOnTickYAndRerunsTheRowStart) {
  // Row 1: a new note delayed by 2 ticks, with a fine volume slide in the volume column.
  ASSERT_NO_FATAL_FAILURE(openForTicks(songOf({{kC4, 1, 0x10 + 40}, {kD4, 0, 0x93, 0x0E, 0xD2}})));
  runTicks(6);
  channel(0).position = module.sampleRecords[0].start + 9;
  const std::vector<int32_t> pitches = collect(6, 0, pitchOf);
  EXPECT_EQ(pitches, (std::vector<int32_t>{6144, 6144, 6400, 6400, 6400, 6400}));
  EXPECT_EQ(channel(0).position, module.sampleRecords[0].start);
  EXPECT_EQ(channel(0).volume, 46);  // the fine slide ran at the row start and again on tick 2
  EXPECT_EQ(channel(0).flags & ChannelFlag::kEffectTick, 0);
}

TEST_F(Effects, NoteDelayAtOrPastTheRowLengthNeverFires) {
  ASSERT_NO_FATAL_FAILURE(openForTicks(songOf({{kC4, 1}, {kD4, 0, 0, 0x0E, 0xD6}, {}})));
  runTicks(12);
  EXPECT_EQ(channel(0).pitch, 6144);
  runTicks(6);
  EXPECT_EQ(channel(0).pitch, 6144);
}

TEST_F(Effects, NoteDelayOnASilentChannelStartsTheNoteLater) {
  ASSERT_NO_FATAL_FAILURE(openForTicks(songOf({{kC4, 1, 0, 0x0E, 0xD3}})));
  const std::vector<int32_t> active =
      collect(6, 0, [](const Channel& ch) { return ch.flags & ChannelFlag::kActive; });
  EXPECT_EQ(active, (std::vector<int32_t>{0, 0, 0, 1, 1, 1}));
}

TEST_F(Effects, NoteDelayOnASoundingChannelDelaysAnInstrumentsVolumeToo) {
  ASSERT_NO_FATAL_FAILURE(openForTicks(songOf({{kC4, 1, 0x10 + 20}, {0, 1, 0, 0x0E, 0xD2}})));
  runTicks(6);
  const std::vector<int32_t> volumes = collect(4, 0, [](const Channel& ch) { return ch.volume; });
  EXPECT_EQ(volumes, (std::vector<int32_t>{20, 20, kSampleVolume, kSampleVolume}));
  EXPECT_EQ(channel(0).pitch, 6144);  // nothing restarted
}

TEST_F(Effects, NoteDelayZeroAppliesTheCellAtTheRowStart) {
  ASSERT_NO_FATAL_FAILURE(openForTicks(songOf({{kC4, 1, 0, 0x0E, 0xD0}})));
  runTicks(1);
  EXPECT_EQ(channel(0).flags & ChannelFlag::kActive, ChannelFlag::kActive);
  EXPECT_EQ(channel(0).pitch, 6144);
}

TEST_F(Effects, LongSlidesSaturateTheStoredPitch) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  ASSERT_NO_FATAL_FAILURE(openForTicks(songOf({{kC4, 1, 0, 0x01, 0xFF}, {0, 0, 0, 0x02, 0xFF}})));
  runTicks(1);
  channel(0).pitch = kMax - 3000;
  runTicks(5);
  EXPECT_EQ(channel(0).pitch, kMax);
  EXPECT_EQ(soundingPitchIndex(channel(0)), kMaxPitchIndex);
  EXPECT_EQ(channel(0).stepInt, 12u);
  channel(0).pitch = kMin + 3000;
  runTicks(6);
  EXPECT_EQ(channel(0).pitch, kMin);
  EXPECT_EQ(soundingPitchIndex(channel(0)), 0);
  // Fine and extra fine slides saturate as well.
  Channel& ch = channel(0);
  rowStartHandlers[Handler::kFinePortaDown](ch, NoteCell{}, 0x0F);
  rowStartHandlers[Handler::kExtraFinePorta](ch, NoteCell{}, 0x2F);
  EXPECT_EQ(ch.pitch, kMin);
  ch.pitch = kMax;
  rowStartHandlers[Handler::kFinePortaUp](ch, NoteCell{}, 0x0F);
  rowStartHandlers[Handler::kExtraFinePorta](ch, NoteCell{}, 0x1F);
  EXPECT_EQ(ch.pitch, kMax);
}

}  // namespace
