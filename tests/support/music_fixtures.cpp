#include "support/music_fixtures.h"

#include <gtest/gtest.h>

#include <memory>

#include "music/player.h"
#include "music/tick_engine.h"
#include "platform/fake/fake_platform.h"

namespace music_test {

void resetMusic() {
  closeSong();
  fake::reset();
  // The record is large; build the fresh one on the heap rather than the stack.
  static const std::unique_ptr<Module> fresh = std::make_unique<Module>();
  module = *fresh;
  playedRow = PlayedRow{};
}

xmw::Song basicSong(uint16_t channels, uint16_t rows) {
  xmw::Song song;
  song.channels = channels;
  song.orders = {0};
  song.speed = 6;
  song.tempo = 125;
  song.addPattern(rows);
  std::vector<int16_t> wave(kSampleFrames);
  for (uint32_t i = 0; i < kSampleFrames; ++i) wave[i] = static_cast<int16_t>((i % 64) * 2 - 64);
  auto& instrument = song.addInstrument("basic");
  instrument.addSample(xmw::Sample::eightBit(wave))
      .loopForward(0, kSampleFrames)
      .withVolume(kSampleVolume)
      .withPanning(128);
  return song;
}

void openForTicks(const xmw::Song& song, bool stereo, uint32_t amplification) {
  static std::vector<uint8_t> image;
  image = xmw::write(song).bytes;
  buildPlayerTables();
  const uint32_t options =
      OpenOption::k16Bit | OpenOption::kKeepSong | (stereo ? OpenOption::kStereo : 0u);
  const int32_t result = openSong(image.data(), static_cast<uint32_t>(image.size()), nullptr,
                                  nullptr, 44100, options, amplification);
  ASSERT_EQ(result, 0) << "the test song did not open";
  rewindSong();
}

void runTicks(int count) {
  for (int i = 0; i < count; ++i) playTick();
}

}  // namespace music_test
