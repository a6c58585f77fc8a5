// Writer-made songs that exercise the format's features: the fuzz seed corpus and the loader
// benchmark use them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "xm_writer/xm_writer.h"

namespace xmw {

// A few small songs, each with a file name, covering packed and raw cells, every effect kind,
// envelopes, auto-vibrato, 8- and 16-bit samples with every loop kind, empty samples and
// instruments, empty patterns and a 32-channel pattern of 256 rows.
std::vector<std::pair<std::string, Song>> exampleSongs();

// A large song: patterns x rows x channels of busy cells and instruments of long samples.
Song largeSong(int patterns, int rows, int channels, int instruments, uint32_t sampleFrames);

}  // namespace xmw
