// What openSong found wrong with a song: why it refused it, or what it tolerated in one it
// opened (data cut short, headers claiming more than the file holds). The intro ignores it; the
// offline renderer prints it. One fixed-size global record, filled by every openSong.
#pragma once

#include <cstddef>
#include <cstdint>

enum class LoadIssue : uint8_t {
  kNone = 0,
  // Refusals: the song cannot be played.
  kNoSignature,          // the file does not start with "Extended Module: "
  kNoMarker,             // value: the byte at offset 37, which must be 0x1A
  kHeaderCut,            // value: the file's size; limit: bytes the song header's fields need
  kChannels,             // value: the channel count; limit: the most the player holds
  kPatternCount,         // value: the pattern count; limit: the most the player holds
  kSongLength,           // value: the song length (0)
  kTempo,                // value: the header's tempo field (0)
  kRows,                 // index: pattern; value: its row count; limit: the most rows
  kSamplesInInstrument,  // index: instrument; value: its sample count; limit: the most
  kSampleRecords,        // index: instrument; value: non-empty samples up to it; limit: the most
  // Warnings: the song plays, with what is described left out.
  kSongLengthCut,       // value: the song length; limit: order entries played
  kSpeedMended,         // value: the header's speed field; limit: the speed played
  kTempoMended,         // value: the header's tempo field; limit: the tempo played
  kInstrumentCountCut,  // value: the instrument count; limit: instruments kept
  kOrdersCut,           // index: first missing order entry; value: entries missing
  kPatternsMissing,     // index..last: patterns whose header lies past the end
  kPatternDataShort,    // index: pattern; value: bytes missing
  kInstrumentsMissing,  // index..last: instruments whose header lies past the end or is cut
  kSampleHeadersCut,    // index: instrument; sample..last: samples whose header is cut
  kSampleDataShort,  // index: instrument; sample; value: bytes missing; limit: sample values kept
  kCount
};

// One refusal or warning. Patterns and samples are numbered from 0, instruments from 1 (as
// pattern cells name them). offset: the place in the file the message is about.
struct LoadNote {
  LoadIssue issue = LoadIssue::kNone;
  uint32_t index = 0;
  uint32_t last = 0;
  uint32_t sample = 0;
  uint32_t lastSample = 0;
  uint64_t value = 0;
  uint64_t offset = 0;
  uint64_t limit = 0;
};

inline constexpr uint32_t kMaxLoadWarnings = 16;

struct LoadReport {
  LoadNote refusal;       // issue kNone: the song was not refused by its content
  uint32_t warningCount;  // every warning, also those past the kept ones
  LoadNote warnings[kMaxLoadWarnings];
};

extern LoadReport loadReport;

// Empties the report (at the start of every openSong).
void clearLoadReport();
// Records a warning (the first kMaxLoadWarnings are kept, all are counted).
void warnLoad(const LoadNote& note);
// Records the refusal; returns false, for `return refuseLoad(...)` in the loader's checks.
bool refuseLoad(const LoadNote& note);
// Whether the issue is a refusal (else a warning).
bool isLoadRefusal(LoadIssue issue);

// The message for a note, from the one message table, into out (always terminated); returns
// the length it needs, as snprintf does.
size_t describeLoadNote(const LoadNote& note, char* out, size_t size);
