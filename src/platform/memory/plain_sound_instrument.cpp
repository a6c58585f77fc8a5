// The offline renderer's sound instrument: every operation goes ahead and nothing is recorded.
#include "platform/memory/memory_sound_instrument.h"

namespace memory {

SoundInstrument& soundInstrument() {
  static SoundInstrument plain;
  return plain;
}

}  // namespace memory
