// The intro's song: composed from note tables and built with the project's XM writer, with every
// sample synthesized by integer arithmetic, so that the same bytes come out on every build.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "xm_writer/xm_writer.h"

namespace songgen {

inline constexpr int kChannels = 8;
inline constexpr int kRows = 64;
inline constexpr uint8_t kRestartPosition = 9;

// Channels of the arrangement.
enum Channel : int {
  kKickChannel,
  kSnareChannel,
  kHatChannel,
  kBassChannel,
  kChordChannel,  // pad chords held by the arpeggio effect
  kArpChannel,    // broken chords and swells on the pad
  kLeadChannel,
  kEchoChannel,  // the lead again, three rows later and softer
};

// Instrument numbers as the patterns give them (1-based).
enum InstrumentNumber : uint8_t {
  kKick = 1,
  kSnare,
  kHat,
  kBass,
  kPad,
  kLead,
};

// The whole song as writer tables.
xmw::Song composeSong();

// Clears every cell of the channels not named by a digit in channels, except pattern breaks.
void keepChannels(xmw::Song& song, std::string_view channels);

// The song's XM file image.
std::vector<uint8_t> songImage();

}  // namespace songgen
