// Fuzz target: a song opened and played. Whatever the bytes say, the first tick and a dozen
// buffer fills (six seconds of the song) through the tick engine, the effects and the voice
// mixer read only inside the song's blocks and the output buffer. The input is the XM image; its
// last byte also chooses the output: bit 0 stereo, bit 1 16-bit, bits 2-3 the rate, bits 4-7 the
// amplification (0..15, times 4).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "audio/buffer_fill.h"
#include "audio/song_output.h"
#include "music/module.h"
#include "music/player.h"
#include "music/tick_engine.h"
#include "platform/fake/fake_platform.h"
#include "platform/fake/fake_sound.h"

namespace {

struct {
  uint64_t opened = 0;            // inputs that opened as songs
  uint64_t playedOn = 0;          // ... whose fills reached a row start
  uint64_t rowStartsInFills = 0;  // row starts run by the fills
} songs;

// The fill's tick routine, counting the row starts it runs.
void countedTick() {
  if (!module.songEnded && module.tickCountdown == 1) songs.rowStartsInFills += 1;
  playTick();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  buildPlayerTables();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > UINT32_MAX) return 0;
  std::unique_ptr<uint8_t[]> image(new uint8_t[size]);
  std::memcpy(image.get(), data, size);
  const uint8_t choice = data[size - 1];
  static const uint32_t kRates[4] = {8000, 11025, 22050, 44100};
  const uint32_t options = OpenOption::kKeepSong | (choice & 1 ? OpenOption::kStereo : 0) |
                           (choice & 2 ? OpenOption::k16Bit : 0);
  const uint32_t rate = kRates[(choice >> 2) & 3];
  const uint32_t amplification = (choice >> 4) * 4u;
  fake::resetSound();
  if (openSong(image.get(), static_cast<uint32_t>(size), nullptr, nullptr, rate, options,
               amplification) == 0) {
    // As playback starts: the first tick, then the fills, which run the ticks that follow.
    rewindSong();
    playTick();
    module.tickSamplesLeft = module.samplesPerTick;
    songs.opened += 1;
    const uint64_t rowStartsBefore = songs.rowStartsInFills;
    fillTickRoutine = countedTick;
    for (int fill = 0; fill < 12; ++fill) fillHalf(fill & 1 ? kSecondHalf : kFirstHalf);
    fillTickRoutine = playTick;
    if (songs.rowStartsInFills > rowStartsBefore) songs.playedOn += 1;
  }
  closeSong();
  if (!fake::state().liveBlocks.empty()) std::abort();
  return 0;
}

// The replay's check that the fills reach the tick engine: most songs that open go on past
// their first row (a song with very long ticks may not within the dozen fills).
extern "C" int fuzzReplayFinish() {
  std::printf("%llu songs opened, %llu of them played rows through the fills (%llu row starts)\n",
              static_cast<unsigned long long>(songs.opened),
              static_cast<unsigned long long>(songs.playedOn),
              static_cast<unsigned long long>(songs.rowStartsInFills));
  return songs.opened > 0 && songs.playedOn * 2 >= songs.opened ? 0 : 1;
}
