// Frame composition at 32 and 24 bits and the info bar, set up through the real display path
// on the fake platform.
#include <benchmark/benchmark.h>

#include "display/display_state.h"
#include "display/info_bar.h"
#include "intro/composer.h"
#include "intro/frame.h"
#include "platform/fake/fake_platform.h"
#include "shell/shell_state.h"

namespace {

void setUpDisplayAt(uint32_t depth) {
  fake::reset();
  fake::state().acceptedModes = {{320, 240, depth}};
  shellState = ShellState{};
  shellState.noSound = 1;
  startIntro();
}

void composeFrameAt(benchmark::State& state) {
  setUpDisplayAt(static_cast<uint32_t>(state.range(0)));
  for (auto _ : state) {
    composeFrame();
    benchmark::DoNotOptimize(BackBuffer[0]);
  }
}
BENCHMARK(composeFrameAt)->Arg(32)->Arg(24)->Unit(benchmark::kMicrosecond);

void drawInfoBarShown(benchmark::State& state) {
  setUpDisplayAt(static_cast<uint32_t>(state.range(0)));
  infoBar = InfoBar{.scrollText = infoBar.scrollText};
  infoBar.barOn = 1;
  for (int i = 0; i < 10; ++i) drawInfoBar(160);  // fully slid in
  for (auto _ : state) {
    drawInfoBar(160);
    benchmark::DoNotOptimize(BackBuffer[0]);
  }
}
BENCHMARK(drawInfoBarShown)->Arg(32)->Arg(24)->Unit(benchmark::kMicrosecond);

}  // namespace

// Each layer alone at 32 bits (and the byte-loop-prone ones at 24), to see where a frame's time
// goes.
namespace {

template <void (*kLayer)(), uint32_t kDepth = 32>
void layerAt(benchmark::State& state) {
  setUpDisplayAt(kDepth);
  for (int i = 0; i < 30; ++i) composeFrame();  // text on the canvas, flares on screen
  for (auto _ : state) {
    kLayer();
    benchmark::DoNotOptimize(BackBuffer[0]);
  }
}

}  // namespace

#include "intro/layers.h"
BENCHMARK_TEMPLATE(layerAt, drawRelief)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(layerAt, drawSweep)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(layerAt, runTextWriter)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(layerAt, drawMirrorFlares)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(layerAt, drawTrailFlares)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(layerAt, drawSprite)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(layerAt, drawGlowStrip)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(layerAt, drawRelief, 24)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(layerAt, drawSweep, 24)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(layerAt, runTextWriter, 24)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(layerAt, drawMirrorFlares, 24)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(layerAt, drawTrailFlares, 24)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(layerAt, drawSprite, 24)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(layerAt, drawGlowStrip, 24)->Unit(benchmark::kMicrosecond);
