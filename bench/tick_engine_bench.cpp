// playTick on a busy song: 32 channels, every row full of notes and effects (the large
// writer-made song), stepped tick by tick as the buffer fill does, in mono and in stereo; and the
// same song without its position, timing and retrigger effects (steady).
#include <benchmark/benchmark.h>

#include <vector>

#include "audio/song_output.h"
#include "music/module.h"
#include "music/player.h"
#include "music/tick_engine.h"
#include "xm_writer/example_songs.h"

namespace {

// The large song with the effects that move the song position, change the timing or retrigger
// (B, D, E, F) taken out: the same notes and voices play whatever the set of effects a player
// version supports, so versions compare like for like.
xmw::Song steadySong() {
  xmw::Song song = xmw::largeSong(4, 64, 32, 8, 4096);
  for (xmw::Pattern& pattern : song.patterns) {
    for (xmw::Cell& cell : pattern.cells) {
      if (cell.effect == 0x0B || cell.effect == 0x0D || cell.effect == 0x0E ||
          cell.effect == 0x0F) {
        cell.effect = 0;
        cell.param = 0;
      }
    }
  }
  return song;
}

void BM_PlayTick(benchmark::State& state) {
  static const std::vector<uint8_t> busy = xmw::write(xmw::largeSong(4, 64, 32, 8, 4096)).bytes;
  static const std::vector<uint8_t> steady = xmw::write(steadySong()).bytes;
  const std::vector<uint8_t>& image = state.range(1) != 0 ? steady : busy;
  buildPlayerTables();
  const uint32_t options = state.range(0) != 0 ? 0x37u : 0x36u;
  if (openSong(image.data(), static_cast<uint32_t>(image.size()), nullptr, nullptr, 44100, options,
               7) != 0) {
    state.SkipWithError("the song did not open");
    return;
  }
  rewindSong();
  for (auto _ : state) {
    playTick();
    benchmark::DoNotOptimize(module.channels[0].stepFrac);
  }
  uint32_t active = 0;
  for (const Channel& channel : module.channels) active += channel.flags & ChannelFlag::kActive;
  state.counters["active_voices_at_end"] = active;
  state.SetItemsProcessed(state.iterations());
  closeSong();
}
BENCHMARK(BM_PlayTick)->ArgNames({"stereo", "steady"})->ArgsProduct({{0, 1}, {0, 1}});

}  // namespace
