// The tick-level test driver: tiny songs made with the XM writer, opened into the player on the
// fake platform, then stepped tick by tick while the tests read the channels.
#pragma once

#include <cstdint>
#include <vector>

#include "music/module.h"
#include "support/music_fixtures.h"
#include "xm_writer/xm_writer.h"

namespace tick_driver {

// Instrument 1 of basicSong: one looped 8-bit sample of 256 frames, default volume 48 and
// panning 128, played by every note.
inline constexpr uint8_t kSampleVolume = 48;
inline constexpr uint32_t kSampleFrames = 256;

// A song of one pattern of `rows` rows and `channels` channels, speed 6, tempo 125, with
// instrument 1 as above.
xmw::Song basicSong(uint16_t channels = 1, uint16_t rows = 64);

// Opens the song (44100 frames per second, 16-bit, song kept, amplification as given; stereo
// when asked) and rewinds the song position, so that the next tick plays row 0 of order entry
// 0. The test fails when the song does not open. The player's tables must be built
// (resetMusic does that).
void openForTicks(const xmw::Song& song, bool stereo = false, uint32_t amplification = 7);

// Runs playTick count times.
void runTicks(int count);

inline Channel& channel(int k) {
  return module.channels[k];
}

// Runs count ticks and collects value(channel k) after each.
template <typename Read>
std::vector<int32_t> collect(int count, int k, Read value) {
  std::vector<int32_t> out;
  for (int i = 0; i < count; ++i) {
    runTicks(1);
    out.push_back(static_cast<int32_t>(value(channel(k))));
  }
  return out;
}

}  // namespace tick_driver
