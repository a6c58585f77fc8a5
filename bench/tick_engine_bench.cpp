// playTick on a busy song: 32 channels, every row full of notes and effects (the large
// writer-made song), stepped tick by tick as the buffer fill does, in mono and in stereo.
#include <benchmark/benchmark.h>

#include <vector>

#include "music/module.h"
#include "music/player.h"
#include "music/tick_engine.h"
#include "xm_writer/example_songs.h"

namespace {

void BM_PlayTick(benchmark::State& state) {
  static const std::vector<uint8_t> image = xmw::write(xmw::largeSong(4, 64, 32, 8, 4096)).bytes;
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
BENCHMARK(BM_PlayTick)->ArgName("stereo")->Arg(0)->Arg(1);

}  // namespace
