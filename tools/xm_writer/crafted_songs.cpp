// The crafted songs: one behaviour each.
#include "xm_writer/crafted_songs.h"

namespace xmw::crafted {

// 64 values, 32 at +96 and then 32 at -96, looped forward over the whole sample, at full volume
// and centre panning.
Sample squareSample() {
  std::vector<int16_t> values(64);
  for (size_t i = 0; i < values.size(); ++i) values[i] = i < 32 ? 96 : -96;
  Sample sample = Sample::eightBit(values);
  sample.loopForward(0, 64).withVolume(64).withPanning(128);
  return sample;
}

Song oneVoiceSong(uint16_t rows, uint16_t channels) {
  Song song;
  song.title = "crafted";
  song.channels = channels;
  song.orders = {0};
  song.speed = 6;
  song.tempo = 125;
  song.addPattern(rows);
  song.addInstrument("square").addSample(squareSample());
  return song;
}

Song envelopeLoopSong() {
  Song song = oneVoiceSong();
  song.title = "envelope loop";
  // The loop runs over points 1 to 3 (ticks 5 to 29), so the volume keeps falling to 8 and rising
  // back to 64.
  song.instruments[0].volumeEnvelope =
      Envelope::on({{0, 64}, {5, 64}, {17, 8}, {29, 64}}).loop(1, 3);
  // A cell lists note, instrument, volume column, effect and parameter in that order; fields left
  // out are zero.
  song.patterns[0].at(0, 0) = {note("C-4"), 1};
  return song;
}

Song releaseTailSong() {
  Song song = oneVoiceSong(32);
  song.title = "release tail";
  song.instruments[0].volumeEnvelope = Envelope::on({{0, 64}, {4, 64}, {40, 0}}).sustain(1);
  song.instruments[0].fadeout = 800;
  // 0x10 + 16 puts volume 16 in the volume column; the key off two rows later releases the sustain
  // at point 1, and the fade-out of 800 takes over.
  song.patterns[0].at(0, 0) = {note("C-4"), 1, 0x10 + 16};
  song.patterns[0].at(2, 0) = {kKeyOff};
  return song;
}

Song instrumentRestartSong() {
  Song song = oneVoiceSong(32);
  song.title = "instrument restart";
  song.instruments[0].volumeEnvelope = Envelope::on({{0, 64}, {4, 64}, {24, 0}}).sustain(1);
  Pattern& p = song.patterns[0];
  p.at(0, 0) = {note("C-4"), 1};
  p.at(4, 0) = {kKeyOff};
  // Rows 6 and 12 give an instrument with no note, after a key off and after C10 lowered the
  // volume to 16.
  p.at(6, 0) = {0, 1};
  p.at(10, 0) = {0, 0, 0, 0x0C, 0x10};
  p.at(12, 0) = {0, 1};
  p.at(16, 0) = {kKeyOff};
  // E-4 comes with an instrument and tone portamento 04, so it slides from C-4 rather than
  // striking a new note.
  p.at(18, 0) = {note("E-4"), 1, 0, 0x03, 0x04};
  return song;
}

Song autoVibratoSong() {
  Song song = oneVoiceSong(32);
  song.title = "auto-vibrato";
  song.instruments[0].autoVibrato(kSine, 0, 15, 8);
  song.patterns[0].at(0, 0) = {note("C-4"), 1};
  return song;
}

Song vibratoAcrossRowsSong() {
  Song song = oneVoiceSong(16);
  song.title = "vibrato across rows";
  song.patterns[0].at(0, 0) = {note("C-4"), 1, 0, 0x04, 0x48};
  for (int row = 1; row < 16; ++row) song.patterns[0].at(row, 0) = {0, 0, 0, 0x04, 0x00};
  return song;
}

Song tempoSong() {
  Song song = oneVoiceSong(16);
  song.title = "tempo";
  Pattern& p = song.patterns[0];
  p.at(0, 0) = {note("C-4"), 1};
  // F50 and FFF set tempo 80 and 255; F20 is tempo 32, the lowest parameter that sets tempo rather
  // than speed.
  p.at(4, 0) = {note("D-4"), 1, 0, 0x0F, 0x50};
  p.at(8, 0) = {note("E-4"), 1, 0, 0x0F, 0xFF};
  p.at(12, 0) = {note("F-4"), 1, 0, 0x0F, 0x20};
  return song;
}

// F00 on row 4 ends the song: nothing plays after that row.
Song songEndSong() {
  Song song = oneVoiceSong(16);
  song.title = "song end";
  song.patterns[0].at(0, 0) = {note("C-4"), 1};
  song.patterns[0].at(4, 0) = {0, 0, 0, 0x0F, 0x00};
  return song;
}

Song positionJumpSong() {
  Song song = oneVoiceSong(8, 2);
  song.title = "position jump";
  // B02 on pattern 0 skips order 1. On pattern 2, D04 and B03 share row 2 on two channels, which
  // aims at order 3 (pattern 1) from row 4, where A-4 is.
  song.orders = {0, 1, 2, 1};
  song.addPattern(8);
  song.addPattern(8);
  song.patterns[0].at(0, 0) = {note("C-4"), 1};
  song.patterns[0].at(2, 0) = {0, 0, 0, 0x0B, 0x02};
  song.patterns[1].at(0, 0) = {note("E-4"), 1};
  song.patterns[1].at(4, 0) = {note("A-4"), 1};
  song.patterns[2].at(0, 0) = {note("G-4"), 1};
  song.patterns[2].at(2, 0) = {0, 0, 0, 0x0D, 0x04};
  song.patterns[2].at(2, 1) = {0, 0, 0, 0x0B, 0x03};
  return song;
}

Song patternLoopSong() {
  Song song = oneVoiceSong(8);
  song.title = "pattern loop";
  Pattern& p = song.patterns[0];
  p.at(0, 0) = {note("C-4"), 1};
  // E60 marks row 1 as the loop start and E62 on row 3 sends play back there twice, so rows 1 to 3
  // sound three times.
  p.at(1, 0) = {note("D-4"), 1, 0, 0x0E, 0x60};
  p.at(2, 0) = {note("E-4"), 1};
  p.at(3, 0) = {note("F-4"), 1, 0, 0x0E, 0x62};
  p.at(4, 0) = {note("G-4"), 1};
  return song;
}

Song patternDelaySong() {
  Song song = oneVoiceSong(8);
  song.title = "pattern delay";
  Pattern& p = song.patterns[0];
  p.at(0, 0) = {note("C-4"), 1};
  // EE2 holds row 1 for two extra rows' worth of ticks before row 2.
  p.at(1, 0) = {note("D-4"), 1, 0, 0x0E, 0xE2};
  p.at(2, 0) = {note("E-4"), 1};
  return song;
}

Song cutAndRetriggerSong() {
  Song song = oneVoiceSong(16);
  song.title = "cut and retrigger";
  song.instruments[0].volumeEnvelope = Envelope::on({{0, 64}, {4, 48}, {12, 0}}).sustain(1);
  song.instruments[0].fadeout = 2000;
  Pattern& p = song.patterns[0];
  // EC3 cuts C-4 on tick 3, K02 keys off D-4 on tick 2, E92 retriggers E-4 every 2 ticks, R42
  // retriggers F-4 with a volume change, and R00 on row 7 reuses 42.
  p.at(0, 0) = {note("C-4"), 1, 0, 0x0E, 0xC3};
  p.at(2, 0) = {note("D-4"), 1, 0, 0x14, 0x02};
  p.at(4, 0) = {note("E-4"), 1, 0, 0x0E, 0x92};
  p.at(6, 0) = {note("F-4"), 1, 0, 0x1B, 0x42};
  p.at(7, 0) = {0, 0, 0, 0x1B, 0x00};
  p.at(8, 0) = {kKeyOff};
  return song;
}

Song globalSlideAndEnvelopePositionSong() {
  Song song = oneVoiceSong(16);
  song.title = "global slide, L";
  song.instruments[0].volumeEnvelope = Envelope::on({{0, 64}, {20, 64}, {40, 16}, {60, 64}});
  Pattern& p = song.patterns[0];
  // H08 slides global volume down by 8 per tick and H00 repeats it; H40 slides it up by 4.
  p.at(0, 0) = {note("C-4"), 1, 0, 0x11, 0x08};
  for (int r = 1; r < 4; ++r) p.at(r, 0) = {0, 0, 0, 0x11, 0x00};
  p.at(4, 0) = {0, 0, 0, 0x11, 0x40};
  p.at(5, 0) = {0, 0, 0, 0x11, 0x00};
  // L1E moves the envelope to tick 30, halfway between 64 at tick 20 and 16 at tick 40, giving 40.
  p.at(6, 0) = {0, 0, 0, 0x15, 0x1E};
  return song;
}

Song panningSlideSong() {
  Song song = oneVoiceSong(8, 2);
  song.title = "panning slide";
  Pattern& p = song.patterns[0];
  // P0F slides the pan left by 15 per tick and P00 repeats it; from row 4 the volume column E4
  // slides it right by 4.
  p.at(0, 0) = {note("C-4"), 1, 0, 0x19, 0x0F};
  for (int r = 1; r < 4; ++r) p.at(r, 0) = {0, 0, 0, 0x19, 0x00};
  for (int r = 4; r < 8; ++r) p.at(r, 0) = {0, 0, 0xE4};
  return song;
}

Song tremorSong() {
  Song song = oneVoiceSong(8);
  song.title = "tremor";
  Pattern& p = song.patterns[0];
  // T21 gives the tremor its on and off nibbles, 2 and 1, and T00 on the next rows reuses them.
  p.at(0, 0) = {note("C-4"), 1, 0, 0x1D, 0x21};
  for (int r = 1; r < 4; ++r) p.at(r, 0) = {0, 0, 0, 0x1D, 0x00};
  return song;
}

Song waveformFinetuneGlissandoSong() {
  Song song = oneVoiceSong(24);
  song.title = "waveforms, E5, E3";
  Pattern& p = song.patterns[0];
  // E41 sets the vibrato waveform for the 4C8 rows, E72 the tremolo waveform for the 7C8 rows and
  // E5F the finetune of E-4.
  p.at(0, 0) = {note("C-4"), 1, 0, 0x0E, 0x41};
  for (int r = 1; r < 4; ++r) p.at(r, 0) = {0, 0, 0, 0x04, 0xC8};
  p.at(4, 0) = {note("D-4"), 1, 0, 0x0E, 0x72};
  for (int r = 5; r < 8; ++r) p.at(r, 0) = {0, 0, 0, 0x07, 0xC8};
  p.at(8, 0) = {note("E-4"), 1, 0, 0x0E, 0x5F};
  // E31 turns glissando on, so the tone portamento to D-4 from row 11, with no instrument, moves
  // in semitone steps.
  p.at(10, 0) = {note("C-4"), 1, 0, 0x0E, 0x31};
  p.at(11, 0) = {note("D-4"), 0, 0, 0x03, 0x02};
  for (int r = 12; r < 16; ++r) p.at(r, 0) = {0, 0, 0, 0x03, 0x00};
  // Volume column A8 sets vibrato speed 8 and B6 vibrato depth 6.
  p.at(16, 0) = {note("C-4"), 1, 0xA8};
  for (int r = 17; r < 20; ++r) p.at(r, 0) = {0, 0, 0xB6};
  return song;
}

Song amigaSong() {
  Song song = oneVoiceSong(24);
  song.title = "amiga periods";
  // Flags 0 leaves the linear frequency table off, so the slides, arpeggio 0C7, tone portamento
  // and vibrato run on Amiga periods.
  song.flags = 0;
  Pattern& p = song.patterns[0];
  p.at(0, 0) = {note("C-4"), 1, 0, 0x01, 0x04};
  for (int r = 1; r < 4; ++r) p.at(r, 0) = {0, 0, 0, 0x01, 0x00};
  p.at(4, 0) = {0, 0, 0, 0x02, 0x08};
  for (int r = 5; r < 8; ++r) p.at(r, 0) = {0, 0, 0, 0x02, 0x00};
  p.at(8, 0) = {note("C-4"), 1, 0, 0x00, 0xC7};
  for (int r = 9; r < 12; ++r) p.at(r, 0) = {0, 0, 0, 0x00, 0xC7};
  p.at(12, 0) = {note("C-4"), 1};
  p.at(13, 0) = {note("G-4"), 0, 0, 0x03, 0x10};
  for (int r = 14; r < 16; ++r) p.at(r, 0) = {0, 0, 0, 0x03, 0x00};
  p.at(16, 0) = {note("C-4"), 1, 0, 0x04, 0x8F};
  for (int r = 17; r < 20; ++r) p.at(r, 0) = {0, 0, 0, 0x04, 0x00};
  return song;
}

Song samplelessRetriggerSong() {
  Song song = oneVoiceSong(16);
  song.title = "sampleless retrigger";
  // Instrument 1 carries auto-vibrato while 2 has no sample and 3 an empty one. Instrument 4 on
  // row 5 is beyond the three instruments the song has, and row 9 retriggers with an instrument
  // but no note.
  song.instruments[0].autoVibrato(kSine, 0, 8, 16);
  song.addInstrument("no samples");
  song.addInstrument("empty sample").addSample(Sample::eightBit({}));
  Pattern& p = song.patterns[0];
  for (int row = 0; row <= 8; row += 2) p.at(row, 0) = {note("C-4"), 1};
  p.at(1, 0) = {note("C-4"), 2, 0, 0x0E, 0x91};
  p.at(3, 0) = {note("C-4"), 2, 0, 0x1B, 0x01};
  p.at(5, 0) = {note("C-4"), 4, 0, 0x0E, 0x91};
  p.at(7, 0) = {note("C-4"), 3, 0, 0x0E, 0x92};
  p.at(9, 0) = {0, 2, 0, 0x0E, 0x91};
  return song;
}

Song pingPongLoopSong() {
  Song song = oneVoiceSong(32);
  song.title = "ping-pong loop";
  std::vector<int16_t> ramp(16);
  // The ramp rises from -24000 to 21000 in steps of 3000 and ping-pongs over all 16 values.
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<int16_t>(-24000 + 3000 * int(i));
  Sample sample = Sample::sixteen(ramp);
  sample.loopPingPong(0, 16).withVolume(64).withPanning(128);
  song.instruments[0].samples[0] = sample;
  song.patterns[0].at(0, 0) = {note("C-4"), 1};
  return song;
}

Song multiRetrigVolumeColumnSong() {
  Song song = oneVoiceSong(8);
  song.title = "Rxy, volume column";
  std::vector<int16_t> burst(64);
  for (size_t i = 0; i < burst.size(); ++i) burst[i] = i % 8 < 4 ? 100 : -100;
  Sample sample = Sample::eightBit(burst);
  sample.withVolume(64).withPanning(128);
  song.instruments[0].samples[0] = sample;
  Pattern& p = song.patterns[0];
  // The burst has no loop; R03 retriggers every 3 ticks, and on row 2 the volume column 0x50 sets
  // volume 64 alongside it.
  p.at(0, 0) = {note("C-4"), 1, 0, 0x1B, 0x03};
  p.at(1, 0) = {0, 0, 0, 0x1B, 0x00};
  p.at(2, 0) = {note("C-4"), 1, 0x50, 0x1B, 0x03};
  p.at(3, 0) = {0, 0, 0, 0x1B, 0x00};
  return song;
}

// Pairs each file name with its song; every song is built again on each call.
std::vector<std::pair<std::string, Song>> craftedSongs() {
  return {
      {"envelope_loop.xm", envelopeLoopSong()},
      {"release_tail.xm", releaseTailSong()},
      {"instrument_restart.xm", instrumentRestartSong()},
      {"auto_vibrato.xm", autoVibratoSong()},
      {"vibrato_across_rows.xm", vibratoAcrossRowsSong()},
      {"tempo.xm", tempoSong()},
      {"song_end.xm", songEndSong()},
      {"position_jump.xm", positionJumpSong()},
      {"pattern_loop.xm", patternLoopSong()},
      {"pattern_delay.xm", patternDelaySong()},
      {"cut_and_retrigger.xm", cutAndRetriggerSong()},
      {"global_slide_envelope_position.xm", globalSlideAndEnvelopePositionSong()},
      {"panning_slide.xm", panningSlideSong()},
      {"tremor.xm", tremorSong()},
      {"waveform_finetune_glissando.xm", waveformFinetuneGlissandoSong()},
      {"amiga_periods.xm", amigaSong()},
      {"sampleless_retrigger.xm", samplelessRetriggerSong()},
      {"ping_pong_loop.xm", pingPongLoopSong()},
      {"multi_retrig_volume_column.xm", multiRetrigVolumeColumnSong()},
  };
}

}  // namespace xmw::crafted
