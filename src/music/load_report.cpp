// The load report and its message table.
#include "music/load_report.h"

#include <cinttypes>
#include <cstdio>

// Starts zeroed, so the refusal is kNone and warningCount is 0 until the first warnLoad or
// refuseLoad.
LoadReport loadReport{};

namespace {

// Per issue: its text. Fields: %i index, %r index or range ("3" or "3 to 9"), %s sample,
// %q sample or range, %v value, %x value in hex, %o offset, %l limit. The second text, when
// given, is used when the note is about more than one pattern, instrument, sample or entry.
struct Message {
  // The text for a single item; it is also used whenever `many` is null.
  const char* one;
  // May be null, and describeLoadNote then falls back to `one`.
  const char* many;
};

// Indexed by the LoadIssue value, so the entries must follow the enum's order; the static_assert
// below checks only their count.
constexpr Message kMessages[] = {
    {"no problem", nullptr},
    {"not an XM file: no \"Extended Module: \" at byte 0", nullptr},
    {"not an XM file: byte 37 is 0x%x, not 0x1A", nullptr},
    {"the file ends at byte %v, inside the song header (its fields need %l bytes)", nullptr},
    {"song header: %v channels (field at byte %o); the player holds 1 to %l", nullptr},
    {"song header: %v patterns (field at byte %o); the player holds 1 to %l", nullptr},
    {"song header: song length %v (field at byte %o); a song needs at least 1 order entry",
     nullptr},
    {"song header: tempo %v (field at byte %o); the tempo must be at least 1", nullptr},
    {"pattern %i: %v rows (field at byte %o); at most %l", nullptr},
    {"instrument %i: %v samples (field at byte %o); at most %l in one instrument", nullptr},
    {"instrument %i (header at byte %o): its samples make %v non-empty samples; the player holds "
     "at most %l",
     nullptr},
    {"song header: song length %v; the player plays the first %l order entries", nullptr},
    {"song header: speed %v (field at byte %o); played as speed %l", nullptr},
    {"song header: tempo %v (field at byte %o); played as tempo %l", nullptr},
    {"song header: %v instruments; the player keeps the first %l", nullptr},
    {"order table: the file ends at byte %o; entry %i is missing and plays pattern 0",
     "order table: the file ends at byte %o; %v entries from %i on are missing and play "
     "pattern 0"},
    {"pattern %r: not in the file (it ends at byte %o); played as an empty 64-row pattern",
     "patterns %r: not in the file (it ends at byte %o); played as empty 64-row patterns"},
    {"pattern %i: data ends %v bytes early; rest of pattern empty", nullptr},
    {"instrument %r: header cut or missing (the file ends at byte %o); silent",
     "instruments %r: headers cut or missing (the file ends at byte %o); silent"},
    {"instrument %i, sample %q: header cut (the file ends at byte %o); silent",
     "instrument %i, samples %q: headers cut (the file ends at byte %o); silent"},
    {"instrument %i, sample %s: data ends %v bytes early; sample shortened to %l sample values",
     nullptr},
};
static_assert(sizeof kMessages / sizeof kMessages[0] == static_cast<size_t>(LoadIssue::kCount));

}  // namespace

void clearLoadReport() {
  loadReport = LoadReport{};
}

// Past the 16th warning, notes are counted but not stored. After 20 warnings, warnings[0..15] hold
// the first sixteen and warningCount is 20, so readers must clamp the count.
void warnLoad(const LoadNote& note) {
  if (loadReport.warningCount < kMaxLoadWarnings)
    loadReport.warnings[loadReport.warningCount] = note;
  loadReport.warningCount += 1;
}

// A later refusal overwrites an earlier one.
bool refuseLoad(const LoadNote& note) {
  loadReport.refusal = note;
  return false;
}

// Relies on enum order: every refusal lies between kNone and kSongLengthCut, the first warning.
bool isLoadRefusal(LoadIssue issue) {
  return issue != LoadIssue::kNone && issue < LoadIssue::kSongLengthCut;
}

size_t describeLoadNote(const LoadNote& note, char* out, size_t size) {
  const auto kind = static_cast<size_t>(note.issue);
  // An issue outside the table is described as entry 0, "no problem".
  const Message& m = kMessages[kind < static_cast<size_t>(LoadIssue::kCount) ? kind : 0];
  // Plural when the note spans several indices or samples. Missing orders carry their count in
  // value, not in last, so they are tested separately.
  const bool many = note.last > note.index || note.lastSample > note.sample ||
                    (note.issue == LoadIssue::kOrdersCut && note.value > 1);
  const char* text = many && m.many != nullptr ? m.many : m.one;
  size_t length = 0;
  // Counts every character, even those not stored, so the result is the full length needed.
  // Characters are stored only while room for the terminator is left: with size 10 and a
  // 25-character message, 9 characters are written and 25 is returned.
  auto put = [&](const char* piece, size_t n) {
    for (size_t k = 0; k < n; ++k, ++length) {
      if (length + 1 < size) out[length] = piece[k];
    }
  };
  // Gives "3 to 9" when last exceeds first, else just "3".
  auto range = [&](char* buffer, size_t bufferSize, uint32_t first, uint32_t last) {
    return last > first ? std::snprintf(buffer, bufferSize, "%u to %u", first, last)
                        : std::snprintf(buffer, bufferSize, "%u", first);
  };
  for (const char* p = text; *p != '\0'; ++p) {
    // A '%' at the very end of the text is copied as it is.
    if (*p != '%' || p[1] == '\0') {
      put(p, 1);
      continue;
    }
    // Large enough for two 32-bit numbers with " to ", or one 64-bit number of at most 20 digits.
    char field[48];
    int n = 0;
    switch (*++p) {
      case 'i':
        n = std::snprintf(field, sizeof field, "%u", note.index);
        break;
      case 'r':
        n = range(field, sizeof field, note.index, note.last);
        break;
      case 's':
        n = std::snprintf(field, sizeof field, "%u", note.sample);
        break;
      case 'q':
        n = range(field, sizeof field, note.sample, note.lastSample);
        break;
      case 'v':
        n = std::snprintf(field, sizeof field, "%" PRIu64, note.value);
        break;
      case 'x':
        // Uppercase hex padded to at least two digits: value 0x1A gives "1A".
        n = std::snprintf(field, sizeof field, "%02" PRIX64, note.value);
        break;
      case 'o':
        n = std::snprintf(field, sizeof field, "%" PRIu64, note.offset);
        break;
      case 'l':
        n = std::snprintf(field, sizeof field, "%" PRIu64, note.limit);
        break;
      default:
        // An unknown field letter is reproduced as '%' followed by that letter.
        n = std::snprintf(field, sizeof field, "%%%c", *p);
        break;
    }
    put(field, static_cast<size_t>(n));
  }
  // Terminates right after the text, or at size - 1 when the text was cut; with size 0 nothing is
  // written.
  if (size > 0) out[length < size ? length : size - 1] = '\0';
  return length;
}
