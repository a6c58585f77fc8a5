// openSong on a large writer-made song: 64 patterns of 256 rows x 32 channels and 32
// instruments of 256k-frame samples, 8- and 16-bit, one-shot, forward and ping-pong.
#include <benchmark/benchmark.h>

#include <vector>

#include "audio/song_output.h"
#include "music/module.h"
#include "music/player.h"
#include "xm_writer/example_songs.h"

namespace {

void BM_OpenLargeSong(benchmark::State& state) {
  static const std::vector<uint8_t> image =
      xmw::write(xmw::largeSong(64, 256, 32, 32, 256 * 1024)).bytes;
  buildPlayerTables();
  for (auto _ : state) {
    const int32_t result = openSong(image.data(), static_cast<uint32_t>(image.size()), nullptr,
                                    nullptr, 44100, 0x36, 7);
    if (result != 0) state.SkipWithError("the song did not open");
    benchmark::DoNotOptimize(module.patternBlock);
    closeSong();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(image.size()));
  state.counters["image_MB"] = static_cast<double>(image.size()) / 1e6;
}
BENCHMARK(BM_OpenLargeSong)->Unit(benchmark::kMillisecond);

}  // namespace
