// The vector forms of the mixing routines against the plain form: random voices (samples of
// every length, looped and one-shot, steps from zero to far beyond the loop, edge volumes and
// frame values, positions near the ends) must leave the accumulator and the voice identical.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "audio/voice_mixer.h"
#include "support/audio_fixtures.h"

namespace {

using audio_test::TestSample;

struct Form {
  const char* name;
  const MixRoutine* routines;
};

std::vector<Form> vectorForms() {
  std::vector<Form> forms;
#if VABRIX_MIX_SSE2
  forms.push_back({"sse2", mixVoiceSse2});
#endif
#if VABRIX_MIX_AVX2
  if (mixerCpuHasAvx2()) forms.push_back({"avx2", mixVoiceAvx2});
#endif
  return forms;
}

// Frame values: noise, full-scale extremes (which give the largest interpolation terms), slow
// ramps and constants.
std::vector<int16_t> randomFrames(std::mt19937& random, uint32_t length) {
  std::vector<int16_t> frames(length);
  const uint32_t kind = random() % 4;
  for (uint32_t i = 0; i < length; ++i) {
    switch (kind) {
      case 0:
        frames[i] = static_cast<int16_t>(random());
        break;
      case 1:
        frames[i] = (random() & 1) != 0 ? int16_t{32767} : int16_t{-32768};
        break;
      case 2:
        frames[i] = static_cast<int16_t>(i * 37 - 20000);
        break;
      default:
        frames[i] = -32768;
        break;
    }
  }
  return frames;
}

uint32_t pick(std::mt19937& random, std::initializer_list<uint32_t> edges) {
  if (random() % 2 == 0) return random();
  return edges.begin()[random() % edges.size()];
}

// Volumes up to 65000: a frame value (at most 32770 in magnitude after interpolation) times
// the volume stays within 32 bits in the plain form, below 2^14 the vector forms multiply in
// 16-bit lanes, above it in 32-bit lanes.
uint32_t randomVolume(std::mt19937& random) {
  const uint32_t edges[] = {0, 1, 64, 448, 0x3FFF, 0x4000, 0x4001, 30000, 65000};
  if (random() % 3 == 0) return random() % 65001;
  return edges[random() % 9];
}

// A step for the routine: interpolating ones mostly below 1.0, truncating ones from 1.0 up, and
// now and then any step for either (the routines do not depend on the step's size).
void randomStep(std::mt19937& random, bool interpolate, uint32_t& stepInt, uint32_t& stepFrac) {
  stepFrac = pick(random, {0, 1, 0x80000000u, 0xFFFFFFFFu, 0x3090B4C4u});
  const uint32_t ints[] = {0, 1, 2, 3, 7, 100, 5000, 0xFFFFFF, 0x1000000, 0x7FFFFFFF, 0xFFFFFFFF};
  if (interpolate && random() % 4 != 0) {
    stepInt = 0;
  } else if (random() % 4 == 0) {
    stepInt = ints[random() % 11];
  } else {
    stepInt = 1 + random() % 4;
  }
}

TEST(VoiceMixerForms, VectorFormsEqualThePlainFormOnRandomVoices) {
  const std::vector<Form> forms = vectorForms();
  if (forms.empty()) GTEST_SKIP() << "no vector form in this build";
  std::mt19937 random(20261213);
  for (int trial = 0; trial < 6000; ++trial) {
    const uint32_t index = static_cast<uint32_t>(trial) % 8;
    const bool stereo = (index & kMixStereo) != 0;
    const uint32_t lengths[] = {1, 2, 3, 7, 8, 9, 17, 64, 1000, 4096};
    const uint32_t length = random() % 3 == 0 ? 1 + random() % 3000 : lengths[random() % 10];
    const int loopStart = random() % 3 == 0 ? -1 : static_cast<int>(random() % length);
    const TestSample sample(randomFrames(random, length), loopStart);

    Channel voice{};
    voice.sample = &sample.record;
    // Mostly before the end, sometimes just before it, now and then at or past it.
    const uint32_t frame = random() % 8 == 0   ? length + random() % 3
                           : random() % 4 == 0 ? length - 1
                                               : random() % length;
    voice.position = sample.frames.data() + frame;
    voice.positionFrac = pick(random, {0, 1, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu});
    randomStep(random, (index & kMixInterpolate) != 0, voice.stepInt, voice.stepFrac);
    voice.leftVolume = randomVolume(random);
    voice.rightVolume = randomVolume(random);
    voice.flags = ChannelFlag::kActive | ChannelFlag::kReleased;
    const uint32_t frames = random() % 4 == 0 ? 1 + random() % 40 : 1 + random() % 2000;

    std::vector<int32_t> start(2 * 2000 + 64);
    for (int32_t& v : start) v = static_cast<int32_t>(random() >> (random() % 32));

    std::vector<int32_t> expected = start;
    Channel plainVoice = voice;
    module.mixAccumulator = expected.data();
    mixVoiceScalar[index](plainVoice, frames);

    for (const Form& form : forms) {
      std::vector<int32_t> actual = start;
      Channel vectorVoice = voice;
      module.mixAccumulator = actual.data();
      form.routines[index](vectorVoice, frames);
      SCOPED_TRACE(testing::Message()
                   << form.name << " routine " << index << " trial " << trial << " length "
                   << length << " loop " << loopStart << " frame " << frame << " frac "
                   << voice.positionFrac << " step " << voice.stepInt << "." << voice.stepFrac
                   << " volumes " << voice.leftVolume << "/" << voice.rightVolume << " frames "
                   << frames << (stereo ? " stereo" : " mono"));
      ASSERT_EQ(actual, expected);
      ASSERT_EQ(vectorVoice.position, plainVoice.position);
      ASSERT_EQ(vectorVoice.positionFrac, plainVoice.positionFrac);
      ASSERT_EQ(vectorVoice.flags, plainVoice.flags);
    }
    module.mixAccumulator = nullptr;
  }
}

// The routine table holds the fastest form this machine runs.
TEST(VoiceMixerForms, TableHoldsTheFastestForm) {
  const std::string form = mixVoiceForm();
#if VABRIX_MIX_AVX2
  EXPECT_EQ(form, mixerCpuHasAvx2() ? "avx2" : "sse2");
#elif VABRIX_MIX_SSE2
  EXPECT_EQ(form, "sse2");
#else
  EXPECT_EQ(form, "scalar");
#endif
}

}  // namespace
