// Notes, instruments, envelopes, auto-vibrato and what the voice leaves for the mixer.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

#include "music/module.h"
#include "music/tick_engine.h"
#include "support/tick_driver.h"

using namespace tick_driver;

namespace {

// The same shared state is reset on both sides of every voice test.
class TickVoice : public ::testing::Test {
 protected:
  void SetUp() override { resetMusic(); }
  void TearDown() override { resetMusic(); }
};

// ---- Final volumes ----

struct VolumeCase {
  uint8_t globalVolume, volume, envelope;
  uint32_t fade;
  int8_t tremolo;
  uint32_t expected;
};

void PrintTo(const VolumeCase& c, std::ostream* os) {
  *os << int{c.globalVolume} << "x" << int{c.volume} << "x" << int{c.envelope} << "x" << c.fade
      << " tremolo " << int{c.tremolo};
}

class FinalVolume : public TickVoice, public ::testing::WithParamInterface<VolumeCase> {};

TEST_P(FinalVolume, IsTheProductOfTheFactorsTimesTheAmplification) {
  const VolumeCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(openForTicks(basicSong()));
  module.globalVolume = c.globalVolume;
  Channel& ch = channel(0);
  ch.volume = c.volume;
  ch.volEnvValue = c.envelope;
  ch.fadeVolume = c.fade;
  ch.tremoloVolume = c.tremolo;
  ch.panning = 0;  // ignored in mono
  computeVoice(ch);
  // Every factor at full gives 64, times the mono amplification of 7. Tremolo is added to the
  // volume and the sum is clamped: 60 + 10 gives 64, and 5 - 10 gives 0.
  EXPECT_EQ(ch.leftVolume, c.expected * 7);
  EXPECT_EQ(ch.rightVolume, c.expected * 7);
}

INSTANTIATE_TEST_SUITE_P(
    Factors, FinalVolume,
    ::testing::Values(VolumeCase{64, 64, 64, 32768, 0, 64}, VolumeCase{64, 64, 64, 16384, 0, 32},
                      VolumeCase{32, 64, 64, 32768, 0, 32}, VolumeCase{64, 63, 64, 32768, 0, 63},
                      VolumeCase{64, 64, 32, 32768, 0, 32}, VolumeCase{64, 0, 64, 32768, 0, 0},
                      VolumeCase{64, 60, 64, 32768, 10, 64}, VolumeCase{64, 5, 64, 32768, -10, 0},
                      VolumeCase{64, 40, 64, 32768, -12, 28}));

struct PanCase {
  uint8_t panning, envelope;
  uint32_t left, right;
};

void PrintTo(const PanCase& c, std::ostream* os) {
  *os << "panning " << int{c.panning} << " envelope " << int{c.envelope};
}

class StereoPanning : public TickVoice, public ::testing::WithParamInterface<PanCase> {};

TEST_P(StereoPanning, KeepsTheFullVolumeTowardThePanAndFallsOnTheOtherSide) {
  const PanCase& c = GetParam();
  // With amplification 1 the values are the raw per-side volumes. Panning 128 with the envelope at
  // its centre of 32 gives 64 on both sides. Panning 64 gives a left of 64 and a right of 32.
  ASSERT_NO_FATAL_FAILURE(openForTicks(basicSong(), /*stereo=*/true, /*amplification=*/1));
  Channel& ch = channel(0);
  ch.volume = 64;
  ch.volEnvValue = 64;
  ch.fadeVolume = 32768;
  ch.panning = c.panning;
  ch.panEnvValue = c.envelope;
  computeVoice(ch);
  EXPECT_EQ(ch.leftVolume, c.left);
  EXPECT_EQ(ch.rightVolume, c.right);
}

INSTANTIATE_TEST_SUITE_P(Positions, StereoPanning,
                         ::testing::Values(PanCase{0, 32, 64, 0}, PanCase{128, 32, 64, 64},
                                           PanCase{255, 32, 0, 64}, PanCase{64, 32, 64, 32},
                                           PanCase{192, 32, 32, 64},
                                           // The panning envelope moves toward the edges.
                                           PanCase{128, 64, 0, 64}, PanCase{128, 0, 64, 0},
                                           PanCase{64, 0, 64, 0}, PanCase{64, 48, 64, 48}));

// Amplification 7 scales both sides before the single rounding. The panned side gets 64 x 7 = 448.
TEST_F(TickVoice, StereoVolumesScaleWithTheAmplification) {
  ASSERT_NO_FATAL_FAILURE(openForTicks(basicSong(), /*stereo=*/true, /*amplification=*/7));
  Channel& ch = channel(0);
  ch.volume = 64, ch.volEnvValue = 64, ch.fadeVolume = 32768;
  ch.panning = 255, ch.panEnvValue = 32;
  computeVoice(ch);
  EXPECT_EQ(ch.leftVolume, 3u);  // 64 x 7 / 128, rounded down once at the end
  EXPECT_EQ(ch.rightVolume, 448u);
}

// ---- The 32.32 step ----

struct StepCase {
  int32_t pitch, effectPitch, autoVibratoPitch;
  uint32_t stepInt, stepFrac;
};

void PrintTo(const StepCase& c, std::ostream* os) {
  *os << c.pitch << "+" << c.effectPitch << "+" << c.autoVibratoPitch;
}

class Step : public TickVoice, public ::testing::WithParamInterface<StepCase> {};

// The sounding index is pitch + effectPitch + autoVibratoPitch, clamped to 0 to 15487. That
// index's table rate x 2^32 / 44100 is split into stepInt and stepFrac. For example, 20000 and
// 6144 + 9000 + 1000 both clamp to 15487, giving 566802 / 44100, an integer part of 12. The values
// -500 and 6144 - 7000 both clamp to 0.
TEST_P(Step, IsThePitchTableRateOverTheOutputRate) {
  const StepCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(openForTicks(basicSong()));
  Channel& ch = channel(0);
  ch.pitch = c.pitch;
  ch.effectPitch = c.effectPitch;
  ch.autoVibratoPitch = c.autoVibratoPitch;
  computeVoice(ch);
  EXPECT_EQ(ch.stepInt, c.stepInt);
  EXPECT_EQ(ch.stepFrac, c.stepFrac);
}

// 522 frames per second at 44100: 522 x 2^32 / 44100 = 50838388.4.
INSTANTIATE_TEST_SUITE_P(
    PitchIndices, Step,
    ::testing::Values(StepCase{6144, 0, 0, 0, 814485521}, StepCase{15487, 0, 0, 12, 3662117012},
                      StepCase{6000, 100, 44, 0, 814485521}, StepCase{20000, 0, 0, 12, 3662117012},
                      StepCase{6144, 9000, 1000, 12, 3662117012}, StepCase{0, 0, 0, 0, 50838388},
                      StepCase{-500, 0, 0, 0, 50838388}, StepCase{6144, -7000, 0, 0, 50838388}));

TEST_F(TickVoice, ANoteStartsWithItsPitchPositionAndStep) {
  xmw::Song song = basicSong(2);
  song.instruments[0].samples[0].withPitch(-12, 16);
  song.patterns[0].at(0, 0) = {xmw::note("C-5"), 1};
  ASSERT_NO_FATAL_FAILURE(openForTicks(song));
  runTicks(1);
  const Channel& ch = channel(0);
  EXPECT_EQ(ch.flags & ChannelFlag::kActive, ChannelFlag::kActive);
  // C-5 is note 60. The sample's relative note -12 and finetune 16 give 7680 - 1536 + 16 = 6160,
  // which is the index the step below is taken from.
  EXPECT_EQ(ch.pitch, 60 * 128 - 12 * 128 + 16);
  EXPECT_EQ(ch.position, module.sampleRecords[0].start);
  EXPECT_EQ(ch.fadeVolume, 32768u);
  EXPECT_EQ(ch.volume, kSampleVolume);
  // At full envelope and fade, the mono left volume is the sample volume times the amplification
  // of 7.
  EXPECT_EQ(ch.leftVolume, kSampleVolume * 7u);
  EXPECT_EQ(ch.stepInt, 0u);
  // pitchTable[6160] is below 44100, so the integer part is 0 and the whole step sits in stepFrac.
  EXPECT_EQ(ch.stepFrac, static_cast<uint32_t>((uint64_t{module.pitchTable[6160]} << 32) / 44100));
  EXPECT_EQ(channel(1).flags, 0);  // no cell: stays silent
}

// ---- Note, instrument and volume of a cell ----

TEST_F(TickVoice, ANoteWithoutInstrumentRestartsTheLastInstrumentWithTheChannelsVolume) {
  xmw::Song song = basicSong();
  song.patterns[0].at(0, 0) = {xmw::note("C-4"), 1, 0x10 + 20};
  song.patterns[0].at(1, 0) = {xmw::note("E-4")};
  ASSERT_NO_FATAL_FAILURE(openForTicks(song));
  runTicks(6);
  ASSERT_EQ(channel(0).flags & ChannelFlag::kActive, ChannelFlag::kActive);
  channel(0).position = module.sampleRecords[0].start + 17;  // as if the mixer had moved on
  runTicks(1);
  EXPECT_EQ(channel(0).pitch, 52 * 128);
  // The new note restarts the sample from its start, even though the position had moved 17 frames
  // on.
  EXPECT_EQ(channel(0).position, module.sampleRecords[0].start);
  // The volume 20 from the earlier cell is kept, not replaced by the sample's default volume.
  EXPECT_EQ(channel(0).volume, 20);
  EXPECT_EQ(channel(0).instrumentIndex, 0);
}

TEST_F(TickVoice, AnInstrumentAloneSetsTheDefaultVolumeAndStartsNothing) {
  xmw::Song song = basicSong();
  song.patterns[0].at(0, 0) = {xmw::note("C-4"), 1, 0x10 + 20};
  song.patterns[0].at(1, 0) = {0, 1};
  ASSERT_NO_FATAL_FAILURE(openForTicks(song));
  runTicks(6);
  // An instrument number alone resets the volume to the sample default but leaves the position and
  // the C-4 pitch (48 x 128) untouched.
  const int16_t* position = channel(0).position = module.sampleRecords[0].start + 17;
  runTicks(1);
  EXPECT_EQ(channel(0).volume, kSampleVolume);
  EXPECT_EQ(channel(0).position, position);
  EXPECT_EQ(channel(0).pitch, 48 * 128);
}

TEST_F(TickVoice, AMissingInstrumentOrSampleLeavesTheChannelSilent) {
  xmw::Song song = basicSong(3);
  auto& sparse = song.addInstrument("sparse");  // instrument 2: notes above C-4 only
  sparse.addSample(xmw::Sample::eightBit(std::vector<int16_t>(64, 10)));
  sparse.addSample(xmw::Sample::eightBit({}));  // empty: no record
  // Notes up to and including C-4 map to sample 1, which is empty. D-4 maps to sample 0.
  sparse.mapNotes(0, 48, 1);
  song.patterns[0].at(0, 0) = {xmw::note("C-4"), 1};
  song.patterns[0].at(0, 1) = {xmw::note("C-4"), 1};
  song.patterns[0].at(0, 2) = {xmw::note("C-4"), 1};
  song.patterns[0].at(1, 0) = {xmw::note("C-4"), 9};  // beyond the instrument count
  song.patterns[0].at(1, 1) = {xmw::note("C-4"), 2};  // maps to the empty sample
  song.patterns[0].at(1, 2) = {xmw::note("D-4"), 2};  // maps to sample 0 of instrument 2
  ASSERT_NO_FATAL_FAILURE(openForTicks(song));
  runTicks(7);
  // A failed start keeps neither the sample nor (for a missing instrument) the instrument of
  // the note before, so nothing can bring that sample back under another instrument.
  EXPECT_EQ(channel(0).flags & ChannelFlag::kActive, 0);
  // The instrument number 9 is kept as index 8 even though no instrument 9 exists.
  EXPECT_EQ(channel(0).instrumentIndex, 8);
  EXPECT_EQ(channel(0).instrument, nullptr);
  EXPECT_EQ(channel(0).sample, nullptr);
  EXPECT_EQ(channel(1).flags & ChannelFlag::kActive, 0);
  EXPECT_EQ(channel(1).instrumentIndex, 1);
  EXPECT_EQ(channel(1).instrument, &module.instrumentBlock[1]);
  EXPECT_EQ(channel(1).sample, nullptr);
  EXPECT_EQ(channel(2).flags & ChannelFlag::kActive, ChannelFlag::kActive);
  // Record 0 belongs to instrument 1's sample. The sparse instrument's non-empty sample is record
  // 1, because the empty sample gets no record.
  EXPECT_EQ(channel(2).sample, &module.sampleRecords[1]);
}

// ---- Key-off, envelopes and fadeout ----

// The voice plays on silently, so that an instrument number alone can bring it back.
TEST_F(TickVoice, KeyOffWithoutVolumeEnvelopeSilencesTheVoiceInTheSameTick) {
  xmw::Song song = basicSong();
  song.patterns[0].at(0, 0) = {xmw::note("C-4"), 1};
  song.patterns[0].at(1, 0) = {xmw::kKeyOff};
  ASSERT_NO_FATAL_FAILURE(openForTicks(song));
  runTicks(6);
  EXPECT_EQ(channel(0).flags & ChannelFlag::kActive, ChannelFlag::kActive);
  EXPECT_GT(channel(0).leftVolume, 0u);
  runTicks(1);
  // Without a volume envelope, key-off sets the volume to 0 and marks the voice released, but it
  // stays active. The note becomes kKeyOffNote.
  EXPECT_EQ(channel(0).flags & (ChannelFlag::kActive | ChannelFlag::kReleased),
            ChannelFlag::kActive | ChannelFlag::kReleased);
  EXPECT_EQ(channel(0).volume, 0);
  EXPECT_EQ(channel(0).leftVolume, 0u);
  EXPECT_EQ(channel(0).note, kKeyOffNote);
}

TEST_F(TickVoice, KeyOffWithVolumeEnvelopeReleasesAndFadesOut) {
  xmw::Song song = basicSong();
  song.instruments[0].volumeEnvelope = xmw::Envelope::on({{0, 64}, {4, 64}});
  song.instruments[0].fadeout = 12000;
  song.patterns[0].at(0, 0) = {xmw::note("C-4"), 1};
  song.patterns[0].at(1, 0) = {xmw::kKeyOff};
  ASSERT_NO_FATAL_FAILURE(openForTicks(song));
  runTicks(6);
  EXPECT_EQ(channel(0).fadeVolume, 32768u);
  const std::vector<int32_t> fades =
      collect(4, 0, [](const Channel& ch) { return static_cast<int32_t>(ch.fadeVolume); });
  // One entry is recorded per tick. The fadeout of 12000 is subtracted on each tick, starting with
  // the key-off tick: 32768 falls to 20768 and then 8768. It then stops at 0 instead of going
  // below, and the voice is switched off.
  EXPECT_EQ(fades, (std::vector<int32_t>{20768, 8768, 0, 0}));
  EXPECT_EQ(channel(0).flags & ChannelFlag::kReleased, ChannelFlag::kReleased);
  EXPECT_EQ(channel(0).flags & ChannelFlag::kActive, 0);  // the fadeout ran out on the 3rd tick
}

// Volume envelope (0, 64), (10, 32), (20, 0), sustain at point 1 (tick 10).
TEST_F(TickVoice, SustainHoldsUntilKeyOffThenTheEnvelopeRunsOnAndEndsTheVoiceAtZero) {
  xmw::Song song = basicSong(1, 16);
  song.speed = 4;
  song.instruments[0].volumeEnvelope = xmw::Envelope::on({{0, 64}, {10, 32}, {20, 0}}).sustain(1);
  song.patterns[0].at(0, 0) = {xmw::note("C-4"), 1};
  song.patterns[0].at(5, 0) = {xmw::kKeyOff};
  ASSERT_NO_FATAL_FAILURE(openForTicks(song));
  const Envelope& envelope = module.instrumentBlock[0].volumeEnvelope;
  // The sustain is the tick of point 1, which is 10. The length is the last point's tick plus one:
  // 20 + 1 = 21.
  ASSERT_EQ(envelope.sustain, 10);
  ASSERT_EQ(envelope.length, 21);

  const std::vector<int32_t> held =
      collect(20, 0, [](const Channel& ch) { return int32_t{ch.volEnvPos}; });
  // At speed 4, row 5 starts on tick 20, so these 20 ticks all come before the key-off. The
  // position climbs to the sustain tick and then holds there.
  EXPECT_EQ(held, (std::vector<int32_t>{0,  1,  2,  3,  4,  5,  6,  7,  8,  9,
                                        10, 10, 10, 10, 10, 10, 10, 10, 10, 10}));
  EXPECT_EQ(channel(0).volEnvValue, 32);
  // An envelope value of 32 halves the sample volume before the amplification of 7 is applied.
  EXPECT_EQ(channel(0).leftVolume, (kSampleVolume * 32 / 64) * 7u);

  // Key-off on row 5: held at the sustain on the key-off tick, then on to the last point,
  // which is 0: the voice stops.
  const std::vector<int32_t> released =
      collect(13, 0, [](const Channel& ch) { return int32_t{ch.volEnvPos}; });
  // The position stops at the length of 21. The last point's value of 0 then switches the voice
  // off.
  EXPECT_EQ(released, (std::vector<int32_t>{10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 21}));
  EXPECT_EQ(channel(0).volEnvValue, 0);
  EXPECT_EQ(channel(0).flags & ChannelFlag::kActive, 0);
}

TEST_F(TickVoice, AReleasedEnvelopeThatEndsAboveZeroKeepsTheVoice) {
  xmw::Song song = basicSong();
  song.speed = 4;
  song.instruments[0].volumeEnvelope = xmw::Envelope::on({{0, 64}, {2, 16}});
  song.patterns[0].at(1, 0) = {xmw::kKeyOff};
  song.patterns[0].at(0, 0) = {xmw::note("C-4"), 1};
  ASSERT_NO_FATAL_FAILURE(openForTicks(song));
  runTicks(20);
  EXPECT_EQ(channel(0).flags & ChannelFlag::kActive, ChannelFlag::kActive);
  // The key-off on row 1 comes on tick 4. The envelope ends at length 3 with value 16, and because
  // that value is not zero the voice stays active.
  EXPECT_EQ(channel(0).volEnvPos, 3);
  EXPECT_EQ(channel(0).volEnvValue, 16);
}

// Points at ticks 0, 4, 8, 12, loop from point 1 to point 2: ticks 4..7, and where tick 8 would
// be, back to 4.
TEST_F(TickVoice, AnEnvelopeLoopGoesBackToItsStartOnItsEndTick) {
  xmw::Song song = basicSong();
  song.instruments[0].panningEnvelope =
      xmw::Envelope::on({{0, 0}, {4, 16}, {8, 48}, {12, 64}}).loop(1, 2);
  song.instruments[0].volumeEnvelope =
      xmw::Envelope::on({{0, 0}, {4, 16}, {8, 48}, {12, 64}}).loop(1, 2);
  song.patterns[0].at(0, 0) = {xmw::note("C-4"), 1};
  ASSERT_NO_FATAL_FAILURE(openForTicks(song));
  const std::vector<int32_t> positions =
      collect(14, 0, [](const Channel& ch) { return int32_t{ch.panEnvPos}; });
  // Position 5 lies between (4, 16) and (8, 48), so the value is 16 + 32 x 1 / 4 = 24. The volume
  // envelope loops in step with the panning envelope.
  EXPECT_EQ(positions, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 4, 5, 6, 7, 4, 5}));
  EXPECT_EQ(channel(0).volEnvPos, 5);
  EXPECT_EQ(channel(0).panEnvValue, 24);
}

// ---- Auto-vibrato ----

struct SweepCase {
  uint8_t sweep;
  std::vector<int32_t> factors;  // after each envelope step, until full depth
};

void PrintTo(const SweepCase& c, std::ostream* os) {
  *os << "sweep " << int{c.sweep};
}

class AutoVibratoSweep : public TickVoice, public ::testing::WithParamInterface<SweepCase> {};

// Square waveform at rate 64: +255, -255, -255, +255, ...; depth 128 gives +-255 at full depth.
TEST_P(AutoVibratoSweep, RisesByTheSweepFactorsThenReachesFullDepth) {
  const SweepCase& c = GetParam();
  xmw::Song song = basicSong();
  song.instruments[0].autoVibrato(xmw::kSquare, c.sweep, 128, 64);
  song.patterns[0].at(0, 0) = {xmw::note("C-4"), 1};
  ASSERT_NO_FATAL_FAILURE(openForTicks(song));
  runTicks(1);
  // On the first tick, where the note starts, no vibrato offset is applied yet.
  EXPECT_EQ(channel(0).autoVibratoPitch, 0);
  const int32_t square[4] = {255, -255, -255, 255};  // phases 64, 128, 192, 0
  for (size_t step = 0; step < c.factors.size(); ++step) {
    runTicks(1);
    EXPECT_EQ(channel(0).autoVibratoSweepFactor, c.factors[step]) << "step " << step + 1;
    // The offset is the waveform value times the factor, shifted right by 8, and the shift rounds
    // negative values down. For example, at step 2 with sweep 10, -255 x 26 = -6630 gives -26.
    EXPECT_EQ(channel(0).autoVibratoPitch, (square[step % 4] * c.factors[step]) >> 8);
  }
  for (size_t step = c.factors.size(); step < c.factors.size() + 4; ++step) {
    runTicks(1);
    EXPECT_EQ(channel(0).autoVibratoPitch, square[step % 4]) << "step " << step + 1;
  }
  // C-4 sounds at index 6144, and the auto-vibrato offset is added to it.
  EXPECT_EQ(soundingPitchIndex(channel(0)), 6144 + channel(0).autoVibratoPitch);
}

// Sweeps of 0 and 1 reach full depth on the first step after the note. A sweep of 2 passes through
// a factor of 1 first.
INSTANTIATE_TEST_SUITE_P(Sweeps, AutoVibratoSweep,
                         ::testing::Values(SweepCase{10, {1, 26, 51, 77, 102, 128, 153, 179, 204}},
                                           SweepCase{2, {1}}, SweepCase{1, {}}, SweepCase{0, {}}));

}  // namespace
