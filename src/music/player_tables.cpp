// The pitch table (sample values per second per pitch index) and the four oscillator waveforms.
#include <cmath>
#include <numbers>

#include "music/module.h"
#include "music/player.h"

void buildPlayerTables() {
  // Pitch index n is n/128 semitones above C-0; index 6144 (C-4) plays at 8363 sample values per
  // second. The rate is rounded to the nearest integer first and only then divided by 16, which
  // is not the same as one rounding of the quotient (index 68 gives 539, not 538).
  for (int n = 0; n < kPitchTableSize; ++n) {
    const double rate = 8363.0 * std::pow(2.0, static_cast<double>(n) / 1536.0);
    const uint64_t nearest = static_cast<uint64_t>(std::llround(rate));
    module.pitchTable[n] = static_cast<uint32_t>(nearest >> 4);
    // The Amiga period of the same pitch: 1712 at C-4, doubling per octave down.
    const double period = 1712.0 * std::pow(2.0, static_cast<double>(6144 - n) / 1536.0);
    module.amigaPeriodTable[n] = static_cast<uint32_t>(std::llround(period));
  }
  for (int i = 0; i < kWaveformLength; ++i) {
    const double angle = static_cast<double>(i) * std::numbers::pi / 128.0;
    module.waveformTables[0][i] = static_cast<int32_t>(std::lround(255.0 * std::sin(angle)));
    module.waveformTables[1][i] = i < 128 ? 255 : -255;
    module.waveformTables[2][i] = i < 128 ? -2 * i : 511 - 2 * i;
    module.waveformTables[3][i] = i < 128 ? 2 * i : 2 * i - 511;
  }
}
