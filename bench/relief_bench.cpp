// The relief layer per frame at 32 and 24 bits, and the intro's start-up precalculation.
#include <benchmark/benchmark.h>

#include "display/display_state.h"
#include "intro/composer.h"
#include "intro/frame.h"
#include "intro/layers.h"
#include "intro/motion_paths.h"
#include "intro/relief.h"

namespace {

void prepareRelief(uint32_t depth) {
  displayState.modeDepth = depth;
  frameInfo.depth = static_cast<int32_t>(displayState.modeDepth);
  decodeSpriteAndRelief();
  buildReliefMaps();
  buildPaletteSequence();
}

// Along the motion paths, one relief frame and light position per iteration.
void drawReliefAlongThePath(benchmark::State& state, uint32_t depth) {
  prepareRelief(depth);
  motionState = MotionState{};
  moveLight();
  for (auto _ : state) {
    drawRelief();
    benchmark::DoNotOptimize(BackBuffer);
    bumpFrame = (bumpFrame + 1) % 16;
    moveLight();
  }
}

// The widest window: the light at the centre draws all 320 columns.
void drawReliefAtTheCentre(benchmark::State& state, uint32_t depth) {
  prepareRelief(depth);
  motionState.lightX = 160;
  motionState.lightRow = 120 * 320;
  for (auto _ : state) {
    drawRelief();
    benchmark::DoNotOptimize(BackBuffer);
    bumpFrame = (bumpFrame + 1) % 16;
  }
}

void BM_DrawRelief32(benchmark::State& state) {
  drawReliefAlongThePath(state, 32);
}
void BM_DrawRelief24(benchmark::State& state) {
  drawReliefAlongThePath(state, 24);
}
void BM_DrawReliefCentre32(benchmark::State& state) {
  drawReliefAtTheCentre(state, 32);
}
void BM_DrawReliefCentre24(benchmark::State& state) {
  drawReliefAtTheCentre(state, 24);
}

// Decoding, relief maps, palettes and the multiply table, as initIntro runs them.
void BM_PictureStartUp(benchmark::State& state) {
  displayState.modeDepth = 32;
  frameInfo.depth = static_cast<int32_t>(displayState.modeDepth);
  for (auto _ : state) {
    preparePictures();
    benchmark::ClobberMemory();
  }
}

}  // namespace

BENCHMARK(BM_DrawRelief32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawRelief24)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawReliefCentre32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawReliefCentre24)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PictureStartUp)->Unit(benchmark::kMillisecond);
