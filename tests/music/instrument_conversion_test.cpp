// Instrument and sample conversion: envelope expansion, delta decoding, loop unrolling with
// guard frames, note-to-sample maps, and the tolerant handling of broken instruments.
#include <gtest/gtest.h>

#include <vector>

#include "music/module.h"
#include "music/player.h"
#include "platform/fake/fake_platform.h"
#include "support/music_fixtures.h"

namespace {

// Adds nothing to MusicTest; the table-driven tests below call resetMusic themselves before each
// case, because every case loads into the same module.
class InstrumentConversionTest : public MusicTest {};

// Builds a one-channel song with a single pattern and the given instrument as its only instrument,
// so the converted instrument lands in instrumentBlock[0] and its first sample in
// sampleRecords[0].
xmw::Song songWith(xmw::Instrument instrument) {
  xmw::Song song;
  song.channels = 1;
  song.addPattern(1);
  song.instruments.push_back(std::move(instrument));
  return song;
}

// Gives the instrument one three-value sample. An instrument without samples converts with flags
// 0, as a later test checks, so the envelope would not be seen without one.
xmw::Instrument instrumentWithEnvelope(xmw::Envelope volume) {
  xmw::Instrument ins;
  ins.addSample(xmw::Sample::eightBit({1, 2, 3}));
  ins.volumeEnvelope = std::move(volume);
  return ins;
}

// Copies the expanded envelope (one value per tick, length entries) into a vector, so a whole
// table can be compared in one expectation.
std::vector<uint8_t> envelopeValues(const Envelope& e) {
  return std::vector<uint8_t>(e.values, e.values + e.length);
}

// Describes one volume-envelope case. The expected values, sustain and loop are checked only when
// on is true, and loopStart only when loopEnd is a real point. The kNoEnvelopePoint defaults mean
// no sustain point and no loop.
struct EnvelopeCase {
  const char* name;
  xmw::Envelope envelope;
  bool on;
  std::vector<uint8_t> values;
  uint16_t sustain = kNoEnvelopePoint;
  uint16_t loopStart = 0;
  uint16_t loopEnd = kNoEnvelopePoint;
};

// The expected tables fit linear interpolation between points with the step cut toward zero. For
// example, tick 1 of 64→0 over 10 ticks is 64 - 6.4 → 58, and tick 1 of 0→10 over 4 ticks is 2.5 →
// 2. Sustain and loop point indices become tick positions: sustain(1) on the point at x 4 gives 4.
TEST_F(InstrumentConversionTest, ExpandsEnvelopes) {
  // Inclusive on both ends, so ramp(0, 12) has 13 values.
  auto ramp = [](int from, int to) {
    std::vector<uint8_t> v;
    for (int i = from; i <= to; ++i) v.push_back(static_cast<uint8_t>(i));
    return v;
  };
  std::vector<xmw::EnvelopePoint> points;
  // Each point sits at x = i with value i, so the expansion is the identity ramp 0..11 over the 12
  // points actually stored.
  for (uint16_t i = 0; i < 12; ++i) points.push_back({static_cast<uint16_t>(i), i});
  xmw::Envelope thirteen = xmw::Envelope::on(points);
  // The count claims one point more than is stored. The case expects only the 12 stored points to
  // be used.
  thirteen.pointCount = 13;
  // With the first point at tick 5, ticks 0–5 hold its 40. Ticks 6 and 7 then step toward (7, 32)
  // by 4.
  const std::vector<uint8_t> held = {40, 40, 40, 40, 40, 40, 36, 32};
  const EnvelopeCase cases[] = {
      {"falling line",
       xmw::Envelope::on({{0, 64}, {10, 0}}),
       true,
       {64, 58, 52, 45, 39, 32, 26, 20, 13, 7, 0}},
      {"rising line", xmw::Envelope::on({{0, 0}, {4, 10}}), true, {0, 2, 5, 7, 10}},
      {"three points",
       xmw::Envelope::on({{0, 64}, {2, 32}, {6, 48}}),
       true,
       {64, 48, 32, 36, 40, 44, 48}},
      {"single point", xmw::Envelope::on({{0, 32}}), true, {32}},
      {"flat segment", xmw::Envelope::on({{0, 20}, {3, 20}}), true, {20, 20, 20, 20}},
      {"sustain and loop",
       xmw::Envelope::on({{0, 0}, {4, 4}, {8, 8}, {12, 12}}).sustain(1).loop(1, 2), true,
       ramp(0, 12), 4, 4, 8},
      {"type 0x06 without on",
       [] {
         // Replaces the type that Envelope::on gives with 0x06. The case expects the envelope flag
         // clear, even with sustain and loop set.
         xmw::Envelope e = xmw::Envelope::on({{0, 64}, {4, 0}}).sustain(0).loop(0, 1);
         e.type = 0x06;
         return e;
       }(),
       false,
       {}},
      {"no points", xmw::Envelope::on({}), false, {}},
      {"13 points: the 12 stored are used", thirteen, true, ramp(0, 11)},
      {"x not increasing: cut before it",
       xmw::Envelope::on({{0, 0}, {2, 2}, {2, 9}, {5, 9}}),
       true,
       {0, 1, 2}},
      {"x past 324: cut before it", xmw::Envelope::on({{0, 10}, {324, 10}, {400, 0}}), true,
       std::vector<uint8_t>(325, 10)},
      {"first x past 324: off", xmw::Envelope::on({{325, 10}}), false, {}},
      {"sustain and loop points past the last: ignored",
       xmw::Envelope::on({{0, 0}, {2, 2}}).sustain(2).loop(0, 5),
       true,
       {0, 1, 2}},
      {"loop past the cut: ignored, sustain kept",
       xmw::Envelope::on({{0, 0}, {2, 2}, {1, 0}}).sustain(1).loop(1, 2),
       true,
       {0, 1, 2},
       2},
      {"values above 64 count as 64", xmw::Envelope::on({{0, 200}, {2, 60}}), true, {64, 62, 60}},
      {"first point after tick 0 holds its value", xmw::Envelope::on({{5, 40}, {7, 32}}), true,
       held},
  };
  // Each case starts from a reset module so that nothing converted earlier leaks in. Every failure
  // message names its case.
  for (const EnvelopeCase& c : cases) {
    resetMusic();
    ASSERT_EQ(openSongImage(songWith(instrumentWithEnvelope(c.envelope))), 0) << c.name;
    const Instrument& ins = module.instrumentBlock[0];
    EXPECT_EQ((ins.flags & InstrumentFlag::kVolumeEnvelope) != 0, c.on) << c.name;
    // Cases that expect the envelope off check only the flag.
    if (!c.on) continue;
    EXPECT_EQ(envelopeValues(ins.volumeEnvelope), c.values) << c.name;
    EXPECT_EQ(ins.volumeEnvelope.sustain, c.sustain) << c.name;
    EXPECT_EQ(ins.volumeEnvelope.loopEnd, c.loopEnd) << c.name;
    // loopStart is only meaningful while a loop survives conversion.
    if (c.loopEnd != kNoEnvelopePoint) {
      EXPECT_EQ(ins.volumeEnvelope.loopStart, c.loopStart) << c.name;
    }
  }
}

// A 32→64 panning envelope over 2 ticks expands to 32, 48, 64, and sustain point 1 becomes tick 2.
// The flags must equal kPanningEnvelope exactly, so no volume-envelope bit may be set.
// Auto-vibrato type kRampUp is expected to select waveformTables[3], and fadeout must pass through
// unchanged.
TEST_F(InstrumentConversionTest, PanningEnvelopeAndInstrumentFields) {
  xmw::Instrument ins;
  ins.addSample(xmw::Sample::eightBit({1}));
  ins.panningEnvelope = xmw::Envelope::on({{0, 32}, {2, 64}}).sustain(1);
  ins.autoVibrato(xmw::kRampUp, 9, 12, 40);
  ins.fadeout = 0x0FFF;
  ASSERT_EQ(openSongImage(songWith(ins)), 0);
  const Instrument& got = module.instrumentBlock[0];
  EXPECT_EQ(got.flags, InstrumentFlag::kPanningEnvelope);
  EXPECT_EQ(envelopeValues(got.panningEnvelope), (std::vector<uint8_t>{32, 48, 64}));
  EXPECT_EQ(got.panningEnvelope.sustain, 2);
  EXPECT_EQ(got.vibratoSweep, 9);
  EXPECT_EQ(got.vibratoDepth, 12);
  EXPECT_EQ(got.vibratoRate, 40);
  EXPECT_EQ(got.fadeout, 0x0FFFu);
  EXPECT_EQ(got.vibratoWaveform, module.waveformTables[3]);
}

// Only the low two bits of the waveform select a table: 6 & 3 = 2.
TEST_F(InstrumentConversionTest, AutoVibratoWaveformAbove3IsMasked) {
  xmw::Instrument ins;
  ins.addSample(xmw::Sample::eightBit({1}));
  ins.vibratoWaveform = 6;
  ASSERT_EQ(openSongImage(songWith(ins)), 0);
  EXPECT_EQ(module.instrumentBlock[0].vibratoWaveform, module.waveformTables[2]);
}

// Describes one sample-conversion case. The expected frames include the guard frame after end, and
// a one-shot sample is expected to have loopLength 0.
struct SampleCase {
  const char* name;
  xmw::Sample sample;
  std::vector<int16_t> framesWithGuard;  // from start to the guard frame
  uint32_t playable;                     // end - start
  bool looped;
  uint32_t loopLength;
};

// Used for 8-bit sample data, so each value n becomes the 16-bit frame n × 256.
std::vector<int16_t> numbered(int n) {  // 8-bit values 1..n, frames 256..n x 256
  std::vector<int16_t> v;
  for (int i = 1; i <= n; ++i) v.push_back(static_cast<int16_t>(i));
  return v;
}

// Builds the expected 16-bit frames for 8-bit input values, scaling each by 256.
std::vector<int16_t> frames(std::initializer_list<int> numbers) {
  std::vector<int16_t> v;
  for (int n : numbers) v.push_back(static_cast<int16_t>(n * 256));
  return v;
}

// Stored data are deltas. 8-bit 0x10, 0xF0, 0x05 gives 16, 0, 5, that is 4096, 0, 1280, and the
// guard repeats 1280. Two 0x80 bytes give -128 and then -256, which wraps to 0 in 8 bits. 16-bit
// little-endian 0x0100 then 0xFF00 gives 256 and then 0. A looped sample's guard frame is the
// loop's first frame, while a one-shot's repeats the last frame. For example, loopForward(2, 3)
// plays 1..5 with guard 3.
TEST_F(InstrumentConversionTest, DecodesAndUnrollsSamples) {
  auto stored8 = [](std::vector<uint8_t> bytes) {
    xmw::Sample s;
    s.storedData = std::move(bytes);
    return s;
  };
  auto stored16 = [](std::vector<uint8_t> bytes) {
    xmw::Sample s;
    s.sixteenBit = true;
    s.storedData = std::move(bytes);
    return s;
  };
  // The length field says 10 bytes while the image ends after 6. Conversion is expected to keep
  // the 6 that are present and stop there.
  xmw::Sample cutByEnd = xmw::Sample::eightBit(numbered(6));
  cutByEnd.lengthField = 10;  // 4 more bytes than the image holds
  const SampleCase cases[] = {
      {"8-bit deltas", stored8({0x10, 0xF0, 0x05}), {4096, 0, 1280, 1280}, 3, false, 0},
      {"8-bit wrap", stored8({0x80, 0x80}), {-32768, 0, 0}, 2, false, 0},
      {"16-bit deltas", stored16({0x00, 0x01, 0x00, 0xFF}), {256, 0, 0}, 2, false, 0},
      {"16-bit values",
       xmw::Sample::sixteen({-32768, 32767, 5}),
       {-32768, 32767, 5, 5},
       3,
       false,
       0},
      {"one-shot", xmw::Sample::eightBit(numbered(3)), frames({1, 2, 3, 3}), 3, false, 0},
      {"forward loop", xmw::Sample::eightBit(numbered(10)).loopForward(2, 3),
       frames({1, 2, 3, 4, 5, 3}), 5, true, 3},
      // A ping-pong loop of P values is unrolled to 2P, each end value twice.
      {"ping-pong from 0", xmw::Sample::eightBit(numbered(10)).loopPingPong(0, 4),
       frames({1, 2, 3, 4, 4, 3, 2, 1, 1}), 8, true, 8},
      {"ping-pong from 2", xmw::Sample::eightBit(numbered(10)).loopPingPong(2, 3),
       frames({1, 2, 3, 4, 5, 5, 4, 3, 3}), 8, true, 6},
      {"ping-pong of 2 sample values", xmw::Sample::eightBit(numbered(4)).loopPingPong(1, 2),
       frames({1, 2, 3, 3, 2, 2}), 5, true, 4},
      {"loop type 3 is ping-pong",
       [] {
         xmw::Sample s = xmw::Sample::eightBit(numbered(10)).loopPingPong(0, 4);
         s.loop = static_cast<xmw::Loop>(3);
         return s;
       }(),
       frames({1, 2, 3, 4, 4, 3, 2, 1, 1}), 8, true, 8},
      {"loop past the end is cut", xmw::Sample::eightBit(numbered(6)).loopForward(4, 10),
       frames({1, 2, 3, 4, 5, 6, 5}), 6, true, 2},
      {"loop starting past the end: one-shot", xmw::Sample::eightBit(numbered(3)).loopForward(3, 2),
       frames({1, 2, 3, 3}), 3, false, 0},
      {"forward loop of 0 sample values: one-shot",
       xmw::Sample::eightBit(numbered(3)).loopForward(1, 0), frames({1, 2, 3, 3}), 3, false, 0},
      {"ping-pong of 1 sample value: one-shot",
       xmw::Sample::eightBit(numbered(3)).loopPingPong(1, 1), frames({1, 2, 3, 3}), 3, false, 0},
      {"data cut short by the end of the image", cutByEnd, frames({1, 2, 3, 4, 5, 6, 6}), 6, false,
       0},
      {"16-bit odd length", stored16({0x01, 0x00, 0x01, 0x00, 0x07}), {1, 2, 2}, 2, false, 0},
  };
  // Each case is converted alone, so its single record is sampleRecords[0].
  for (const SampleCase& c : cases) {
    resetMusic();
    xmw::Instrument ins;
    ins.addSample(c.sample);
    ASSERT_EQ(openSongImage(songWith(ins)), 0) << c.name;
    ASSERT_EQ(module.sampleCount, 1u) << c.name;
    const Sample& s = module.sampleRecords[0];
    // The first record starts one 16-bit frame (2 bytes) into sampleBlock.
    EXPECT_EQ(s.start,
              reinterpret_cast<const int16_t*>(static_cast<uint8_t*>(module.sampleBlock) + 2))
        << c.name;
    EXPECT_EQ(static_cast<uint32_t>(s.end - s.start), c.playable) << c.name;
    EXPECT_EQ(framesWithGuard(s), c.framesWithGuard) << c.name;
    EXPECT_EQ((s.flags & SampleFlag::kLooped) != 0, c.looped) << c.name;
    EXPECT_EQ(s.loopLength, c.loopLength) << c.name;
  }
}

// The 16-bit sample's header stores 200 bytes, which converts to 100 frames, while the 8-bit
// sample's 200 bytes give 200 frames. The second record starts one past the first's end, which
// leaves room for the guard frame.
TEST_F(InstrumentConversionTest, SampleLengthsCountBytes) {
  xmw::Instrument ins;
  ins.addSample(xmw::Sample::sixteen(std::vector<int16_t>(100, 3)));
  ins.addSample(xmw::Sample::eightBit(std::vector<int16_t>(200, 3)));
  xmw::Image image = xmw::write(songWith(ins));
  ASSERT_EQ(image.bytes[image.sampleHeaderOffsets[0][0]], 200);  // stored length in bytes
  ASSERT_EQ(openImage(image.bytes), 0);
  EXPECT_EQ(module.sampleRecords[0].end - module.sampleRecords[0].start, 100);
  EXPECT_EQ(module.sampleRecords[1].end - module.sampleRecords[1].start, 200);
  // Each sample's frames follow the previous sample's guard frame.
  EXPECT_EQ(module.sampleRecords[1].start, module.sampleRecords[0].end + 1);
}

// pitchOffset is relative note × 128 + finetune: -12 × 128 + 16 = -1520 and 5 × 128 - 128 = 512. A
// volume of 80 is clamped to 64.
TEST_F(InstrumentConversionTest, SampleRecordFields) {
  xmw::Instrument ins;
  ins.addSample(xmw::Sample::eightBit({1}).withVolume(40).withPanning(200).withPitch(-12, 16));
  ins.addSample(xmw::Sample::eightBit({1}).withVolume(80).withPitch(5, -128));
  ASSERT_EQ(openSongImage(songWith(ins)), 0);
  const Sample& a = module.sampleRecords[0];
  EXPECT_EQ(a.volume, 40);
  EXPECT_EQ(a.panning, 200);
  EXPECT_EQ(a.pitchOffset, -12 * 128 + 16);
  const Sample& b = module.sampleRecords[1];
  EXPECT_EQ(b.volume, 64) << "a volume above 64 counts as 64";
  EXPECT_EQ(b.pitchOffset, 5 * 128 - 128);
}

// Sample numbers in each note map are turned into global record numbers. A's empty second sample
// gets no record, so A's third sample becomes record 1 and B's first becomes record 2. Map entries
// naming a sample the instrument lacks become kNoSample. Notes left unmapped point to the
// instrument's sample 0, as mapB[0] shows.
TEST_F(InstrumentConversionTest, NotesMapToRecordsAcrossInstrumentsWithEmptySamples) {
  xmw::Song song;
  song.channels = 1;
  song.addPattern(1);
  xmw::Instrument& a = song.addInstrument("A");
  a.addSample(xmw::Sample::eightBit({1}));
  a.addSample(xmw::Sample::eightBit({}));
  a.addSample(xmw::Sample::eightBit({3}));
  a.mapNotes(0, 9, 0).mapNotes(10, 19, 1).mapNotes(20, 29, 2).mapNotes(30, 95, 7);
  song.addInstrument("no samples");
  xmw::Instrument& b = song.addInstrument("B");
  b.addSample(xmw::Sample::sixteen({4, 5}));
  b.mapNotes(50, 95, 1);
  ASSERT_EQ(openSongImage(song), 0);
  ASSERT_EQ(module.instrumentCount, 3u);
  ASSERT_EQ(module.sampleCount, 3u);
  const auto& mapA = module.instrumentBlock[0].noteSamples;
  EXPECT_EQ(mapA[0], 0);
  EXPECT_EQ(mapA[9], 0);
  EXPECT_EQ(mapA[10], kNoSample) << "an empty sample has no record";
  EXPECT_EQ(mapA[20], 1);
  EXPECT_EQ(mapA[29], 1);
  EXPECT_EQ(mapA[30], kNoSample) << "a sample number beyond the instrument's samples";
  const Instrument& empty = module.instrumentBlock[1];
  EXPECT_EQ(empty.flags, 0);
  for (uint8_t n : empty.noteSamples) EXPECT_EQ(n, kNoSample);
  const auto& mapB = module.instrumentBlock[2].noteSamples;
  EXPECT_EQ(mapB[0], 2);
  EXPECT_EQ(mapB[49], 2);
  EXPECT_EQ(mapB[50], kNoSample);
  EXPECT_EQ(module.sampleRecords[2].start[0], 4);
}

// Conversion must step through the image by each instrument's own headerSize and sampleHeaderSize.
// With those sizes honoured, big's mapped sample 1 reads as record 1, whose first frame is 9 ×
// 256.
TEST_F(InstrumentConversionTest, HeaderSizesAreHonoured) {
  xmw::Song song;
  song.channels = 1;
  song.addPattern(1);
  xmw::Instrument& none = song.addInstrument();
  none.headerSize = 40;  // no samples: the next instrument starts 40 bytes further
  xmw::Instrument& big = song.addInstrument();
  big.headerSize = 300;
  big.sampleHeaderSize = 48;
  big.addSample(xmw::Sample::eightBit({7, 8}));
  big.addSample(xmw::Sample::eightBit({9}));
  big.mapNotes(0, 95, 1);
  // A short header: the fields past its 29 bytes read as 0, so the envelope is off and every
  // note plays sample 0.
  xmw::Instrument& small = song.addInstrument();
  // Only 33 bytes are stored for this header, so the envelope and the note map written below are
  // cut off, and the expectations show them read as zero.
  small.headerSize = 33;
  small.volumeEnvelope = xmw::Envelope::on({{0, 64}});
  small.mapNotes(0, 95, 1);
  small.addSample(xmw::Sample::eightBit({10}));
  ASSERT_EQ(openSongImage(song), 0);
  ASSERT_EQ(module.sampleCount, 3u);
  EXPECT_EQ(module.instrumentBlock[1].noteSamples[40], 1);
  EXPECT_EQ(module.sampleRecords[1].start[0], 9 * 256);
  EXPECT_EQ(module.instrumentBlock[2].flags, 0);
  EXPECT_EQ(module.instrumentBlock[2].noteSamples[40], 2);
  EXPECT_EQ(module.sampleRecords[2].start[0], 10 * 256);
}

// With only 12 bytes per sample header, the length is still read, so 3 frames remain. Volume and
// loop type are read as 0.
TEST_F(InstrumentConversionTest, ShortSampleHeaderReadsMissingFieldsAsZero) {
  xmw::Instrument ins;
  ins.sampleHeaderSize = 12;  // length and loop only: volume 0, no loop type, 8-bit
  ins.addSample(xmw::Sample::eightBit({1, 2, 3}).withVolume(50).loopForward(0, 2));
  ASSERT_EQ(openSongImage(songWith(ins)), 0);
  const Sample& s = module.sampleRecords[0];
  EXPECT_EQ(s.volume, 0);
  EXPECT_EQ(s.flags, 0);
  EXPECT_EQ(s.end - s.start, 3);
}

}  // namespace
