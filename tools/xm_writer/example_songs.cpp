// Writer-made example songs.
#include "xm_writer/example_songs.h"

namespace xmw {
namespace {

// Builds a deterministic test waveform of `frames` values: a 64-frame triangle scaled so its peaks
// reach about ±amplitude, plus a small pseudo-random noise from a linear congruential step seeded
// by `seed`, so the same arguments always give the same values.
std::vector<int16_t> wave(uint32_t frames, int amplitude, uint32_t seed) {
  std::vector<int16_t> v(frames);
  uint32_t x = seed;
  for (uint32_t i = 0; i < frames; ++i) {
    x = x * 1664525u + 1013904223u;
    // The first 32 frames of each period rise from -32 to 30 in steps of 2; the next 32 fall from
    // 32 to -30.
    int triangle = static_cast<int>(i % 64) < 32 ? static_cast<int>(i % 32) * 2 - 32
                                                 : 32 - static_cast<int>(i % 32) * 2;
    // The top four bits of the generator state give noise from -8 to 7.
    int noise = static_cast<int>(x >> 28) - 8;
    // Example: i = 0 with amplitude 100 gives (-32 * 100) / 32 = -100, plus the noise; amplitude
    // 120 stays within -128..127 for the 8-bit samples.
    v[i] = static_cast<int16_t>((triangle * amplitude) / 32 + noise);
  }
  return v;
}

Song featureSong() {
  Song song;
  song.title = "feature tour";
  song.channels = 6;
  song.orders = {0, 1, 0, 2, 1};
  song.restartPosition = 1;
  song.speed = 5;
  song.tempo = 140;
  Pattern& a = song.addPattern(32);
  a.at(0, 0) = {note("C-4"), 1, 0x40};
  // Effect 0 with a non-zero parameter, so the packed mask carries the parameter bit but not the
  // effect bit.
  a.at(0, 1) = {note("E-4"), 2, 0, 0x00, 0x37};
  a.at(0, 2) = {note("G-3"), 3, 0xB4, 0x04, 0x48};
  a.at(0, 3) = {note("C-2"), 4, 0x65, 0x0A, 0x20};
  // A cell without note or instrument, so only the volume, effect and parameter bytes are packed.
  a.at(1, 0) = {0, 0, 0xF4, 0x03, 0x10};
  a.at(2, 1) = {kKeyOff, 1};
  a.at(3, 2) = {note("A-4"), 0, 0xC8, 0x0E, 0xD2};
  a.at(4, 3) = {0, 2, 0x75, 0x09, 0x10};
  a.at(5, 4) = {note("D#5"), 3, 0x90 | 3, 0x21, 0x13};
  // B-7 is the highest note byte (96), and C-0 on row 8 is the lowest (1).
  a.at(6, 5) = {note("B-7"), 4, 0x83, 0x0E, 0x13};
  a.at(7, 0) = {note("F-1"), 1, 0x30, 0x07, 0x44};
  a.at(8, 1) = {note("C-0"), 2, 0, 0x05, 0x31};
  a.at(9, 2) = {0, 0, 0, 0x06, 0x12};
  a.at(10, 3) = {0, 0, 0, 0x0C, 0x50};
  a.at(11, 4) = {0, 0, 0, 0x10, 0x20};
  a.at(12, 5) = {0, 0, 0, 0x0F, 0x03};
  a.at(13, 0) = {0, 0, 0, 0x02, 0x08};
  a.at(14, 1) = {0, 0, 0, 0x0E, 0xA2};
  a.at(15, 2) = {0, 0, 0, 0x0E, 0xB2};
  a.at(16, 3) = {0, 0, 0, 0x08, 0x40};
  a.at(17, 4) = {0, 0, 0, 0x01, 0x10};
  a.at(18, 5) = {0, 0, 0xA5, 0x0B, 0x02};
  // Row 31 is the last row of this 32-row pattern.
  a.at(31, 0) = {0, 0, 0, 0x0D, 0x04};
  Pattern& b = song.addPattern(64);
  // Raw storage works here because every note below is at most note(6, 11) = 84, below the 0x80
  // limit.
  b.packing = Packing::kRaw;
  for (int r = 0; r < 64; r += 4)
    b.at(r, r % 6) = {note(2 + r % 5, r % 12), uint8_t(1 + r % 5), 0x50};
  Pattern& c = song.addPattern(16);
  // No cell is ever set, so this pattern is written with packed size 0 and no data.
  c.emptyAsZeroSize = true;

  Instrument& lead = song.addInstrument("lead");
  lead.addSample(Sample::eightBit(wave(700, 100, 1)).loopForward(100, 500).withVolume(48));
  lead.volumeEnvelope = Envelope::on({{0, 64}, {4, 48}, {12, 32}, {40, 0}}).sustain(1).loop(1, 2);
  lead.panningEnvelope = Envelope::on({{0, 32}, {8, 0}, {16, 64}, {24, 32}}).loop(0, 3);
  lead.fadeout = 0x200;
  lead.autoVibrato(kSine, 10, 4, 20);

  Instrument& pad = song.addInstrument("pad");
  pad.addSample(Sample::sixteen(wave(900, 20000, 2)).loopPingPong(300, 400).withPitch(-12, 16));
  // An 8-bit sample with no values, which writes a sample header and zero data bytes.
  pad.addSample(Sample::eightBit({}));
  pad.addSample(Sample::sixteen(wave(333, 9000, 3)).withPanning(40));
  // Notes 48..71 map to the empty sample 1.
  pad.mapNotes(0, 47, 0).mapNotes(48, 71, 1).mapNotes(72, 95, 2);
  pad.volumeEnvelope = Envelope::on({{0, 0}, {30, 64}, {324, 10}});
  pad.autoVibrato(kSquare, 2, 8, 60);

  // Without samples this instrument gets the short 29-byte header.
  song.addInstrument("empty");

  Instrument& drum = song.addInstrument("drum");
  drum.addSample(Sample::eightBit(wave(2000, 120, 4)).withPitch(5, -40));
  drum.volumeEnvelope = Envelope::on({{0, 64}});
  drum.autoVibrato(kRampDown, 0, 2, 5);

  Instrument& bass = song.addInstrument("bass");
  bass.addSample(Sample::sixteen(wave(64, 30000, 5)).loopForward(0, 64));
  // The ping-pong loop starts at frame 8 and runs 2 frames, to the end of the 10-frame sample.
  bass.addSample(Sample::eightBit(wave(10, 50, 6)).loopPingPong(8, 2));
  // Only notes 60..95 use sample 1; all other notes keep sample 0.
  bass.mapNotes(60, 95, 1);
  bass.autoVibrato(kRampUp, 100, 15, 255);
  return song;
}

Song wideSong() {
  Song song;
  song.title = "thirty-two channels";
  song.channels = 32;
  song.orders = {0, 0};
  song.tempo = 33;
  Pattern& p = song.addPattern(256);
  // One note per row on channel r % 32, with volume column bytes from 0x10 up to 0x50.
  for (int r = 0; r < 256; ++r) p.at(r, r % 32) = {note(r % 8, r % 12), 1, uint8_t(0x10 + r % 65)};
  Instrument& ins = song.addInstrument("tone");
  ins.addSample(Sample::eightBit(wave(100, 90, 7)).loopForward(0, 100));
  return song;
}

Song tinySong() {
  Song song;
  // Twenty spaces fill the whole title field, which the writer also pads with spaces.
  song.title = "                    ";
  song.channels = 1;
  song.orders = {0};
  // A single empty row with packing left on, so its data is one mask byte 0x80.
  song.addPattern(1);
  return song;
}

}  // namespace

std::vector<std::pair<std::string, Song>> exampleSongs() {
  return {{"feature.xm", featureSong()}, {"wide.xm", wideSong()}, {"tiny.xm", tinySong()}};
}

Song largeSong(int patterns, int rows, int channels, int instruments, uint32_t sampleFrames) {
  Song song;
  song.title = "large";
  song.channels = static_cast<uint16_t>(channels);
  song.orders.clear();
  // The order table holds 256 entries, so further patterns are stored but never ordered.
  for (int p = 0; p < patterns && p < 256; ++p) song.orders.push_back(static_cast<uint8_t>(p));
  for (int p = 0; p < patterns; ++p) {
    Pattern& pattern = song.addPattern(static_cast<uint16_t>(rows));
    for (int r = 0; r < rows; ++r) {
      for (int ch = 0; ch < channels; ++ch) {
        // k mixes pattern, row and channel; e.g. p = 0, r = 5, ch = 5 gives k = 20: note(4, 8) =
        // 57, no volume, effect 4 with parameter 260 truncated to 4.
        int k = p * 7 + r * 3 + ch;
        Cell& cell = pattern.at(r, ch);
        // This assignment replaces the whole cell, so it must come before the volume and effect
        // are set.
        if (k % 4 == 0) cell = {note(k % 8, k % 12), uint8_t(1 + k % instruments), 0};
        if (k % 3 == 0) cell.volume = static_cast<uint8_t>(0x10 + k % 65);
        if (k % 5 == 0) {
          cell.effect = static_cast<uint8_t>(k % 16);
          cell.param = static_cast<uint8_t>(k * 13);
        }
      }
    }
  }
  for (int i = 0; i < instruments; ++i) {
    Instrument& ins = song.addInstrument("instrument");
    ins.volumeEnvelope = Envelope::on({{0, 64}, {20, 40}, {100, 20}, {300, 0}}).sustain(1);
    Sample s = (i % 2) ? Sample::sixteen(wave(sampleFrames, 20000, i))
                       : Sample::eightBit(wave(sampleFrames, 100, i));
    // E.g. 1000 frames loop from frame 250 for 500 frames; i % 3 == 0 leaves the sample unlooped.
    if (i % 3 == 1) s.loopForward(sampleFrames / 4, sampleFrames / 2);
    if (i % 3 == 2) s.loopPingPong(sampleFrames / 4, sampleFrames / 2);
    ins.addSample(std::move(s));
  }
  return song;
}

}  // namespace xmw
