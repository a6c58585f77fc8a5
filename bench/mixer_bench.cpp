// The voice mixer's eight routines in ns per voice-frame, and a whole song's rendering speed as
// a multiple of real time (one core: the fill runs on the benchmark's thread).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "audio/buffer_fill.h"
#include "audio/song_output.h"
#include "audio/voice_mixer.h"
#include "embedded/embedded_assets.h"
#include "music/module.h"
#include "music/player.h"
#include "music/tick_engine.h"
#include "platform/fake/fake_sound.h"
#include "xm_writer/xm_writer.h"

namespace {

constexpr uint32_t kRun = 882;  // one tick at 44100 frames per second and tempo 125

// A looped sample of noise, 4096 frames and the guard frame.
struct BenchSample {
  std::vector<int16_t> frames;
  Sample record{};
  BenchSample() : frames(4097) {
    std::mt19937 random(1);
    for (int16_t& f : frames) f = static_cast<int16_t>(random());
    frames[4096] = frames[0];
    record.flags = SampleFlag::kLooped;
    record.loopLength = 4096;
    record.start = frames.data();
    record.end = frames.data() + 4096;
  }
};

// The routine's forms: 0 plain C++, 1 SSE2, 2 AVX2 (where built and run by the CPU).
const MixRoutine* mixForm(int64_t form) {
  if (form == 0) return mixVoiceScalar;
#if VABRIX_MIX_SSE2
  if (form == 1) return mixVoiceSse2;
#endif
#if VABRIX_MIX_AVX2
  if (form == 2 && mixerCpuHasAvx2()) return mixVoiceAvx2;
#endif
  return nullptr;
}

void mixRoutine(benchmark::State& state) {
  const auto index = static_cast<uint32_t>(state.range(0));
  const MixRoutine* const form = mixForm(state.range(1));
  if (form == nullptr) {
    state.SkipWithError("this form is not built or not run by this CPU");
    return;
  }
  static BenchSample sample;
  std::vector<int32_t> accumulator(2 * kRun, 0);
  module.mixAccumulator = accumulator.data();
  Channel voice{};
  voice.sample = &sample.record;
  voice.position = sample.frames.data();
  voice.flags = ChannelFlag::kActive;
  voice.leftVolume = 448;
  voice.rightVolume = 300;
  if ((index & kMixInterpolate) != 0) {
    voice.stepFrac = 0x3090B4C4u;  // 8363 / 44100: C-4 of an 8363 Hz sample
  } else {
    voice.stepInt = 1;
    voice.stepFrac = 0x5F5E1000u;  // about 1.37
  }
  const MixRoutine routine = form[index];
  for (auto _ : state) {
    routine(voice, kRun);
    benchmark::DoNotOptimize(accumulator.data());
    benchmark::ClobberMemory();
  }
  state.counters["ns_per_voice_frame"] =
      benchmark::Counter(static_cast<double>(kRun), benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
  module.mixAccumulator = nullptr;
}
BENCHMARK(mixRoutine)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7}, {0, 1, 2}})
    ->ArgNames({"routine", "form"});

// The fill's conversion of one stereo tick of accumulator values to 16-bit (0) or 8-bit (1)
// output, in ns per value. Sample widths do not reach the mixer: every sample is held as 16-bit
// frames once loaded, so the routines above cover songs of 8- and 16-bit samples alike.
void mixConversion(benchmark::State& state) {
  std::vector<int32_t> mix(2 * kRun);
  std::mt19937 random(3);
  for (int32_t& v : mix) v = static_cast<int32_t>(random()) >> 4;
  std::vector<uint8_t> out(4 * kRun);
  const bool eightBit = state.range(0) == 1;
  const auto values = static_cast<uint32_t>(mix.size());
  for (auto _ : state) {
    if (eightBit) {
      convertMix8(mix.data(), values, out.data());
    } else {
      convertMix16(mix.data(), values, out.data());
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.counters["ns_per_value"] = benchmark::Counter(
      static_cast<double>(values),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(mixConversion)->Arg(0)->Arg(1)->ArgName("eight_bit");

// Eight channels like the intro's song: six looped 8-bit instruments, a note on every channel
// every few rows across four octaves, speed 6, tempo 125.
std::vector<uint8_t> eightChannelSong() {
  xmw::Song song;
  song.channels = 8;
  song.speed = 6;
  song.tempo = 125;
  song.orders = {0, 1, 2, 3, 4, 5};
  std::mt19937 random(7);
  for (int p = 0; p < 6; ++p) {
    auto& pattern = song.addPattern(64);
    for (int row = 0; row < 64; ++row) {
      for (int c = 0; c < 8; ++c) {
        if ((row + c) % 4 != 0) continue;
        const int octave = 2 + static_cast<int>(random() % 4);
        pattern.at(row, c) = {xmw::note(octave, static_cast<int>(random() % 12)),
                              static_cast<uint8_t>(1 + random() % 6), 0, 0, 0};
      }
    }
  }
  for (int i = 0; i < 6; ++i) {
    std::vector<int16_t> wave(2000 + 1000 * static_cast<size_t>(i));
    for (size_t k = 0; k < wave.size(); ++k) wave[k] = static_cast<int16_t>(random() % 200) - 100;
    auto& instrument = song.addInstrument();
    instrument.addSample(xmw::Sample::eightBit(wave)).loopForward(500, 1500);
  }
  return xmw::write(song).bytes;
}

// The song rendered half after half (44100 frames each) through the fill, the mixer and the
// ticks; the counter is seconds of output per second of work.
void songRender(benchmark::State& state) {
  fake::resetSound();
  buildPlayerTables();
  static const std::vector<uint8_t> writerSong = eightChannelSong();
  const bool embedded = state.range(0) == 1;
  const uint8_t* song = embedded ? kSongXm : writerSong.data();
  const uint32_t size = embedded ? kSongXmSize : static_cast<uint32_t>(writerSong.size());
  if (openSong(song, size, nullptr, nullptr, 44100, 0x36, 7) != 0) {
    state.SkipWithError("the song does not open");
    return;
  }
  rewindSong();
  playTick();
  module.tickSamplesLeft = module.samplesPerTick;
  uint32_t half = 0;
  for (auto _ : state) {
    fillHalf(half);
    half ^= 1;
  }
  state.counters["x_realtime"] =
      benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate);
  closeSong();
}
BENCHMARK(songRender)->Arg(0)->ArgName("embedded")->Unit(benchmark::kMillisecond);
BENCHMARK(songRender)->Arg(1)->ArgName("embedded")->Unit(benchmark::kMillisecond);

}  // namespace
