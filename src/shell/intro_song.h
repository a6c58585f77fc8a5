// The intro's own song as the start-up opens it: the embedded XM, mono 16-bit at 44100 Hz in a
// two-second looping buffer, its thread at high priority, the song's image kept (it is part of
// the program), at the amplification the song was made for. The offline renderer plays the same
// song at the same amplification.
#pragma once

#include <cstdint>

#include "music/module.h"

inline constexpr uint32_t kIntroOutputRate = 44100;
inline constexpr uint32_t kIntroOpenOptions = OpenOption::k16Bit | OpenOption::kLongBuffer |
                                              OpenOption::kHighPriority | OpenOption::kKeepSong;
inline constexpr uint32_t kIntroAmplification = 7;
