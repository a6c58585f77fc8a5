// Fuzz target: openSong over arbitrary bytes. Whatever the bytes say, the loader reads only
// inside the image, writes only inside its blocks, and leaves no block behind once closed.
// Seed corpus: `vabrix-xm-seeds FOLDER` writes the XM writer's example songs.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "audio/song_output.h"
#include "music/module.h"
#include "music/player.h"
#include "platform/fake/fake_platform.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  buildPlayerTables();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > UINT32_MAX) return 0;
  // An exact-size copy, so that a read past the end is seen by the address sanitizer.
  std::unique_ptr<uint8_t[]> image(new uint8_t[size == 0 ? 1 : size]);
  if (size > 0) std::memcpy(image.get(), data, size);
  // Stereo on odd sizes, mono on even ones, so that both accumulator sizes are exercised.
  const uint32_t options = 0x36 | static_cast<uint32_t>(size & 1);
  const int32_t result =
      openSong(image.get(), static_cast<uint32_t>(size), nullptr, nullptr, 44100, options, 7);
  if (result == 0) {
    // Touch what the replay reads: every order entry's rows, every record's frames and guard.
    uint32_t sum = 0;
    for (uint32_t i = 0; i < module.songLength; ++i) {
      const uint32_t rows = module.orderRowCounts[i] == 0 ? 256 : module.orderRowCounts[i];
      const NoteCell* last = module.orderRows[i] + (rows * module.channelCount - 1);
      sum += last->flags + module.orderRows[i]->flags;
    }
    for (uint32_t i = 0; i < module.sampleCount; ++i) {
      const Sample& s = module.sampleRecords[i];
      if (s.end < s.start) std::abort();
      if ((s.flags & SampleFlag::kLooped) && s.loopLength == 0) std::abort();
      sum += static_cast<uint16_t>(s.start[0] + s.end[0]);  // the guard frame
    }
    for (uint32_t i = 0; i < module.instrumentCount; ++i) {
      const Instrument& ins = module.instrumentBlock[i];
      for (uint8_t n : ins.noteSamples) {
        if (n != kNoSample && n >= module.sampleCount) std::abort();
      }
      if (ins.flags & InstrumentFlag::kVolumeEnvelope) {
        const Envelope& e = ins.volumeEnvelope;
        if (e.length == 0 || e.length > kEnvelopeTicks) std::abort();
        sum += e.values[e.length - 1];
      }
    }
    if (module.restartPosition >= module.songLength) std::abort();
    if (module.mixAccumulator == nullptr) std::abort();
    module.mixAccumulator[0] = static_cast<int32_t>(sum);
  }
  closeSong();
  if (!fake::state().liveBlocks.empty()) std::abort();
  return 0;
}
