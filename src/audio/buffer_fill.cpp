// The buffer fill: chunks that never cross a tick, every active voice mixed into the
// accumulator (the first one stores, the others add), converted into the locked half.
#include "audio/buffer_fill.h"

#include "audio/output_stream.h"
#include "audio/voice_mixer.h"
#include "music/module.h"
#include "music/tick_engine.h"
#include "platform/snd.h"

#if defined(__SSE2__) && !defined(VABRIX_NO_SIMD)
#define VABRIX_FILL_SSE2 1
#include <emmintrin.h>
#endif

TickRoutine fillTickRoutine = playTick;

namespace {

// Mixes output frames of every active channel into the accumulator; silence when none is active.
void renderChunk(uint32_t outputFrames, uint32_t stereoBit) {
  uint32_t storeBit = kMixStore;
  for (uint32_t c = 0; c < module.channelCount; ++c) {
    Channel& voice = module.channels[c];
    if ((voice.flags & ChannelFlag::kActive) == 0) continue;
    const uint32_t interpolateBit = voice.stepInt == 0 ? kMixInterpolate : 0;
    mixVoice[stereoBit | storeBit | interpolateBit](voice, outputFrames);
    storeBit = 0;
  }
  if (storeBit != 0) {
    const uint32_t values = stereoBit != 0 ? outputFrames * 2 : outputFrames;
    for (uint32_t i = 0; i < values; ++i) module.mixAccumulator[i] = 0;
  }
}

// The conversions take eight (16-bit) or sixteen (8-bit) values at a time where the vector
// unit has SSE2: shift, then the saturating packs clip exactly as the plain form does.
}  // namespace

uint8_t* convertMix16(const int32_t* mix, uint32_t values, uint8_t* out) {
  uint32_t i = 0;
#if VABRIX_FILL_SSE2
  for (; i + 8 <= values; i += 8) {
    const __m128i low =
        _mm_srai_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(mix + i)), 10);
    const __m128i high =
        _mm_srai_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(mix + i + 4)), 10);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packs_epi32(low, high));
    out += 16;
  }
#endif
  for (; i < values; ++i) {
    const auto value = static_cast<uint16_t>(mixTo16Bit(mix[i]));
    out[0] = static_cast<uint8_t>(value);
    out[1] = static_cast<uint8_t>(value >> 8);
    out += 2;
  }
  return out;
}

uint8_t* convertMix8(const int32_t* mix, uint32_t values, uint8_t* out) {
  uint32_t i = 0;
#if VABRIX_FILL_SSE2
  const __m128i zeroLevel = _mm_set1_epi8(static_cast<char>(0x80));
  for (; i + 16 <= values; i += 16) {
    const auto* in = reinterpret_cast<const __m128i*>(mix + i);
    const __m128i a = _mm_srai_epi32(_mm_loadu_si128(in), 18);
    const __m128i b = _mm_srai_epi32(_mm_loadu_si128(in + 1), 18);
    const __m128i c = _mm_srai_epi32(_mm_loadu_si128(in + 2), 18);
    const __m128i d = _mm_srai_epi32(_mm_loadu_si128(in + 3), 18);
    // Shifted values lie within 16 bits, so only the second pack clips.
    const __m128i bytes = _mm_packs_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_xor_si128(bytes, zeroLevel));
  }
#endif
  for (; i < values; ++i) out[i] = mixTo8Bit(mix[i]);
  return out + values;
}

void fillHalf(uint32_t half) {
  SoundBuffer* const buffer = outputStream.streamBuffer;
  const uint32_t halfBytes = outputStream.notifyOffsets[1];

  uint32_t status = 0;
  if (sndGetStatus(buffer, &status) != 0) status = 0;
  if ((status & kSoundBufferLost) != 0 && sndRestore(buffer) != 0) return;

  void* region = nullptr;
  uint32_t regionLength = 0;
  if (sndLock(buffer, half == kFirstHalf ? 0 : halfBytes, halfBytes, &region, &regionLength) != 0) {
    return;
  }

  const bool stereo = (module.playerFlags & PlayerFlag::kStereo) != 0;
  const bool sixteenBit = (module.playerFlags & PlayerFlag::k16Bit) != 0;
  const uint32_t stereoBit = stereo ? kMixStereo : 0;
  uint32_t outputFramesLeft = regionLength >> ((stereo ? 1 : 0) + (sixteenBit ? 1 : 0));
  auto* out = static_cast<uint8_t*>(region);

  while (outputFramesLeft > 0) {
    if (module.tickSamplesLeft == 0) {
      // Only a song without output frames per tick gets here; its ticks cannot be placed.
      break;
    }
    const uint32_t chunk =
        outputFramesLeft < module.tickSamplesLeft ? outputFramesLeft : module.tickSamplesLeft;
    outputFramesLeft -= chunk;
    module.tickSamplesLeft -= chunk;

    renderChunk(chunk, stereoBit);
    const uint32_t values = stereo ? chunk * 2 : chunk;
    out = sixteenBit ? convertMix16(module.mixAccumulator, values, out)
                     : convertMix8(module.mixAccumulator, values, out);

    if (module.tickSamplesLeft == 0) {
      fillTickRoutine();
      module.tickSamplesLeft = module.samplesPerTick;
    }
  }
  // Whatever could not be rendered is silence.
  const uint32_t silentBytes =
      regionLength - static_cast<uint32_t>(out - static_cast<uint8_t*>(region));
  for (uint32_t i = 0; i < silentBytes; ++i) out[i] = sixteenBit ? 0 : 0x80;

  sndUnlock(buffer, region, regionLength);
}
