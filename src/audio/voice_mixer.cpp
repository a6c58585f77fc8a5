// The eight mixing routines, generated from one template over the three choices.
#include "audio/voice_mixer.h"

namespace {

// Brings a frame index at or past the end back into the sample: a looping sample moves back by
// the loop length as often as needed (a step longer than the loop passes the end by more than
// one loop); a one-shot sample has ended. Returns false when the voice has ended.
inline bool foldIntoLoop(uint64_t& index, uint64_t end, uint64_t loopLength) {
  if (loopLength == 0) return false;
  const uint64_t loopStart = end - loopLength;
  index -= loopLength;  // the common case: once
  if (index >= end) index = loopStart + (index - loopStart) % loopLength;
  return true;
}

// The position is kept as one 64-bit value, frame index and fraction (32.32), so each frame
// advances it with one addition. A run is cut into stretches that end where the position
// reaches the sample's end, so the per-frame loop has no end test: a stretch is
// ceil(distance to the end / step) frames, and the end is handled once after it.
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
  // Steps of 2^31 frames and more (far beyond any pitch) are held below it, so that a position
  // before the end plus one step stays within 64 bits (sample data is below 2^31 frames).
  const uint32_t stepInt = voice.stepInt < 0x80000000u ? voice.stepInt : 0x7FFFFFFFu;
  const uint64_t step = (uint64_t{stepInt} << 32) | voice.stepFrac;
  const uint64_t endPosition = end << 32;
  int32_t* out = module.mixAccumulator;

  uint64_t index = static_cast<uint64_t>(voice.position - data);
  // A position handed over at or past the end is brought back before anything is read.
  bool ended = index >= end && !foldIntoLoop(index, end, loopLength);
  uint64_t position = (index << 32) | voice.positionFrac;

  uint32_t left = frames;
  while (!ended && left > 0) {
    uint32_t stretch = left;
    if (step != 0) {
      const uint64_t distance = endPosition - position;
      const uint64_t toEnd = distance / step + (distance % step != 0 ? 1 : 0);
      if (toEnd < stretch) stretch = static_cast<uint32_t>(toEnd);
    }
#pragma GCC unroll 4
    for (uint32_t i = 0; i < stretch; ++i) {
      const uint64_t frame = position >> 32;
      int32_t value = data[frame];
      if constexpr (kInterpolate) {
        // The next frame is the guard frame when this one is the last playable one.
        const int64_t delta = int64_t{data[frame + 1]} - value;
        const int64_t weight = static_cast<uint32_t>(position) >> 1;
        value += static_cast<int32_t>((delta * weight) >> 32) * 2;
      }
      const int32_t leftValue = value * leftVolume;
      if constexpr (kStore) {
        out[0] = leftValue;
        if constexpr (kStereo) out[1] = value * rightVolume;
      } else {
        // Unsigned addition: a sum beyond 32 bits (only with amplifications far above the
        // intro's and many voices) wraps instead of being undefined.
        out[0] =
            static_cast<int32_t>(static_cast<uint32_t>(out[0]) + static_cast<uint32_t>(leftValue));
        if constexpr (kStereo) {
          out[1] = static_cast<int32_t>(static_cast<uint32_t>(out[1]) +
                                        static_cast<uint32_t>(value * rightVolume));
        }
      }
      out += kStereo ? 2 : 1;
      position += step;
    }
    left -= stretch;
    if (position >= endPosition) {
      index = position >> 32;
      if (foldIntoLoop(index, end, loopLength)) {
        position = (index << 32) | static_cast<uint32_t>(position);
      } else {
        ended = true;
      }
    }
  }

  if (ended) {
    voice.flags &= static_cast<uint8_t>(~ChannelFlag::kActive);
    if constexpr (kStore) {
      const uint32_t rest = left * (kStereo ? 2 : 1);
      for (uint32_t i = 0; i < rest; ++i) out[i] = 0;
    }
    return;
  }
  voice.position = data + (position >> 32);
  voice.positionFrac = static_cast<uint32_t>(position);
}

}  // namespace

const MixRoutine mixVoice[8] = {
    mixRun<false, false, false>, mixRun<true, false, false>, mixRun<false, true, false>,
    mixRun<true, true, false>,   mixRun<false, false, true>, mixRun<true, false, true>,
    mixRun<false, true, true>,   mixRun<true, true, true>,
};
