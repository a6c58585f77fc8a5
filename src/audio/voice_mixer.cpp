// The eight mixing routines, generated from one template over the three choices.
#include "audio/voice_mixer.h"

namespace {

// Brings a frame index at or past the end back into the sample: a looping sample moves back by
// the loop length as often as needed (a step longer than the loop passes the end by more than
// one loop), a one-shot sample has ended. Returns false when the voice has ended.
inline bool foldIntoLoop(uint64_t& index, uint64_t end, uint64_t loopLength) {
  if (loopLength == 0) return false;
  const uint64_t loopStart = end - loopLength;
  index = loopStart + (index - loopStart) % loopLength;
  return true;
}

template <bool kStereo, bool kStore, bool kInterpolate>
void mixRun(Channel& voice, uint32_t frames) {
  const Sample& sample = *voice.sample;
  const int16_t* const data = sample.start;
  const uint64_t end = static_cast<uint64_t>(sample.end - data);
  // A looping sample whose loop would be empty cannot wrap; it ends like a one-shot sample.
  const uint64_t loopLength =
      (sample.flags & SampleFlag::kLooped) != 0 && sample.loopLength <= end ? sample.loopLength : 0;
  const int32_t leftVolume = static_cast<int32_t>(voice.leftVolume);
  const int32_t rightVolume = static_cast<int32_t>(voice.rightVolume);
  const uint32_t stepInt = voice.stepInt;
  const uint32_t stepFrac = voice.stepFrac;
  uint64_t index = static_cast<uint64_t>(voice.position - data);
  uint32_t frac = voice.positionFrac;
  int32_t* out = module.mixAccumulator;

  // A position handed over at or past the end is brought back before anything is read.
  bool ended = index >= end && !foldIntoLoop(index, end, loopLength);

  uint32_t done = 0;
  while (!ended && done < frames) {
    int32_t value = data[index];
    if constexpr (kInterpolate) {
      // The next frame is the guard frame when index is the last playable one.
      const int64_t delta = int64_t{data[index + 1]} - value;
      const int64_t weight = frac >> 1;
      value += static_cast<int32_t>((delta * weight) >> 32) * 2;
    }
    const int32_t left = value * leftVolume;
    if constexpr (kStore) {
      out[0] = left;
      if constexpr (kStereo) out[1] = value * rightVolume;
    } else {
      // Unsigned addition: a sum beyond 32 bits (only with amplifications far above the
      // intro's) wraps instead of being undefined.
      out[0] = static_cast<int32_t>(static_cast<uint32_t>(out[0]) + static_cast<uint32_t>(left));
      if constexpr (kStereo) {
        out[1] = static_cast<int32_t>(static_cast<uint32_t>(out[1]) +
                                      static_cast<uint32_t>(value * rightVolume));
      }
    }
    out += kStereo ? 2 : 1;
    ++done;

    const uint64_t sum = uint64_t{frac} + stepFrac;
    frac = static_cast<uint32_t>(sum);
    index += stepInt + (sum >> 32);
    if (index >= end) {
      index -= loopLength;
      if (index >= end && !foldIntoLoop(index, end, loopLength)) ended = true;
    }
  }

  if (ended) {
    voice.flags &= static_cast<uint8_t>(~ChannelFlag::kActive);
    if constexpr (kStore) {
      const uint32_t rest = (frames - done) * (kStereo ? 2 : 1);
      for (uint32_t i = 0; i < rest; ++i) out[i] = 0;
    }
    return;
  }
  voice.position = data + index;
  voice.positionFrac = frac;
}

}  // namespace

const MixRoutine mixVoice[8] = {
    mixRun<false, false, false>, mixRun<true, false, false>, mixRun<false, true, false>,
    mixRun<true, true, false>,   mixRun<false, false, true>, mixRun<true, false, true>,
    mixRun<false, true, true>,   mixRun<true, true, true>,
};
