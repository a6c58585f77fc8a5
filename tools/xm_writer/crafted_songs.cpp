// The crafted songs: one behaviour each.
#include "xm_writer/crafted_songs.h"

namespace xmw::crafted {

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
  song.instruments[0].volumeEnvelope =
      Envelope::on({{0, 64}, {5, 64}, {17, 8}, {29, 64}}).loop(1, 3);
  song.patterns[0].at(0, 0) = {note("C-4"), 1};
  return song;
}

Song releaseTailSong() {
  Song song = oneVoiceSong(32);
  song.title = "release tail";
  song.instruments[0].volumeEnvelope = Envelope::on({{0, 64}, {4, 64}, {40, 0}}).sustain(1);
  song.instruments[0].fadeout = 800;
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
  p.at(6, 0) = {0, 1};
  p.at(10, 0) = {0, 0, 0, 0x0C, 0x10};
  p.at(12, 0) = {0, 1};
  p.at(16, 0) = {kKeyOff};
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

std::vector<std::pair<std::string, Song>> craftedSongs() {
  return {
      {"envelope_loop.xm", envelopeLoopSong()},
      {"release_tail.xm", releaseTailSong()},
      {"instrument_restart.xm", instrumentRestartSong()},
      {"auto_vibrato.xm", autoVibratoSong()},
      {"vibrato_across_rows.xm", vibratoAcrossRowsSong()},
  };
}

}  // namespace xmw::crafted
