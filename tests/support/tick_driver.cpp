/*
 * Builds small XM songs for the tick tests and loads them into the player. basicSong writes one
 * pattern and one looped instrument, openForTicks opens that image and rewinds it, and runTicks
 * then steps the player one tick at a time.
 */
#include "support/tick_driver.h"

#include <gtest/gtest.h>

#include "music/tick_engine.h"

namespace tick_driver {

xmw::Song basicSong(uint16_t channels, uint16_t rows) {
  xmw::Song song;
  song.channels = channels;
  song.orders = {0};
  song.speed = 6;
  song.tempo = 125;
  song.addPattern(rows);
  std::vector<int16_t> wave(kSampleFrames);
  // A sawtooth from -64 up to 62 in steps of 2 that repeats every 64 frames, so the 256 looped
  // frames hold exactly four periods.
  for (uint32_t i = 0; i < kSampleFrames; ++i) wave[i] = static_cast<int16_t>((i % 64) * 2 - 64);
  auto& instrument = song.addInstrument("basic");
  instrument.addSample(xmw::Sample::eightBit(wave))
      .loopForward(0, kSampleFrames)
      .withVolume(kSampleVolume)
      .withPanning(128);
  return song;
}

void openForTicks(const xmw::Song& song, bool stereo, uint32_t amplification) {
  playedRow = PlayedRow{};
  const uint32_t options =
      OpenOption::k16Bit | OpenOption::kKeepSong | (stereo ? OpenOption::kStereo : 0u);
  const int32_t result = openImage(xmw::write(song).bytes, options, nullptr, 44100, amplification);
  ASSERT_EQ(result, 0) << "the test song did not open";
  // The rewind comes after opening so that the first playTick plays row 0 of order entry 0.
  rewindSong();
}

void runTicks(int count) {
  for (int i = 0; i < count; ++i) playTick();
}

}  // namespace tick_driver
