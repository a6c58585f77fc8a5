/*
 * Builds hand-made inputs for the mixer tests. resetAudio returns the player record, the fill's
 * tick routine and both sound backends to their start state. TestSample lays out frames plus a
 * guard frame, with a Sample record pointing into them. makeVoice aims an active channel at one of
 * those frames, and Accumulator makes its vector the module's mix accumulator for as long as it
 * lives.
 */
#include "support/audio_fixtures.h"

#include "audio/buffer_fill.h"
#include "music/tick_engine.h"
#include "platform/fake/fake_sound.h"
#include "platform/memory/memory_platform.h"

namespace audio_test {

void resetAudio() {
  module = Module{};
  fillTickRoutine = playTick;
  memory::resetSound();
  fake::resetSound();
}

// Example: values {10,20,30} with loopStart 1 give frames {10,20,30,20}, loopLength 2, and an end
// pointing at the guard frame (index 3). The guard is pushed before start and end are taken, so a
// reallocation by push_back cannot leave them pointing at the old storage.
TestSample::TestSample(std::vector<int16_t> values, int loopStart) : frames(std::move(values)) {
  const uint32_t playable = static_cast<uint32_t>(frames.size());
  frames.push_back(loopStart >= 0 ? frames[static_cast<size_t>(loopStart)] : frames.back());
  record.flags = loopStart >= 0 ? SampleFlag::kLooped : 0;
  record.volume = 64;
  record.panning = 128;
  record.loopLength = loopStart >= 0 ? playable - static_cast<uint32_t>(loopStart) : 0;
  record.start = frames.data();
  record.end = frames.data() + playable;
}

Channel makeVoice(const TestSample& sample, uint32_t frame, uint32_t stepInt, uint32_t stepFrac,
                  uint32_t leftVolume, uint32_t rightVolume, uint32_t frac) {
  Channel voice{};
  voice.sample = &sample.record;
  voice.position = sample.at(frame);
  voice.positionFrac = frac;
  voice.stepInt = stepInt;
  voice.stepFrac = stepFrac;
  voice.leftVolume = leftVolume;
  voice.rightVolume = rightVolume;
  voice.flags = ChannelFlag::kActive;
  return voice;
}

Accumulator::Accumulator(uint32_t count, int32_t fill) : values(count, fill) {
  module.mixAccumulator = values.data();
}

// Clearing the pointer keeps the module from holding the address of the vector once it is freed.
Accumulator::~Accumulator() {
  module.mixAccumulator = nullptr;
}

}  // namespace audio_test
