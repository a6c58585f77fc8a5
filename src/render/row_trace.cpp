// vabrix-render --trace: what the player does, row by row, as text that can be compared.
//
// The song (the embedded one, or an XM file) is opened on the memory platform, rewound and
// stepped tick by tick; right after each row start one line is printed. Format, version 1:
//
//   # vabrix row trace 1
//   # title "<song title>" channels <n> speed <s> samplesPerTick <t>
//   # ord row | note in vl ef:pa pitch | ...
//   000 000 | C-4 01 30 04:48 06144 | ... .. .. ..:.. ..... | ...
//
// Each row line: the order index and the row within its pattern (3 decimal digits each), then
// per channel, after " | ":
//   note   the note the cell gives: C-0 .. B-7 (sharps as C#4), "===" key-off, "..." none
//   in     the channel's instrument number, 1-based, 2 hex digits; ".." while silent
//   vl     the channel's volume after the row start, 2 hex digits (00..40); ".." while silent
//   ef:pa  the cell's effect as handler index and the parameter its later ticks use, both
//          2 hex digits; "..:.." when the cell has no effect
//   pitch  the pitch index the voice sounds at, 5 decimal digits (00000..15487); "....." while
//          silent
// A channel is silent when its voice is not active. When the row's F00 ends the song, the line
// "# the song ends (F00)" follows it and the trace stops. Lines end with "\n"; nothing else is
// printed on standard output. Errors go to standard error and give a non-zero exit code.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "audio/song_output.h"
#include "embedded/embedded_assets.h"
#include "music/load_report.h"
#include "music/module.h"
#include "music/player.h"
#include "music/tick_engine.h"
#include "platform/memory/memory_platform.h"
#include "render/render_files.h"
#include "render/render_options.h"
#include "render/render_stop.h"
#include "render/song_pcm.h"

namespace {

void printNote(const NoteCell& cell) {
  static const char kNames[] = "C-C#D-D#E-F-F#G-G#A-A#B-";
  if ((cell.flags & CellFlag::kNote) == 0) {
    std::fputs("...", stdout);
  } else if (cell.note == kKeyOffNote) {
    std::fputs("===", stdout);
  } else {
    const int semitone = cell.note % 12;
    std::printf("%c%c%d", kNames[semitone * 2], kNames[semitone * 2 + 1], cell.note / 12);
  }
}

void printChannel(const Channel& channel, const NoteCell& cell) {
  std::fputs(" | ", stdout);
  printNote(cell);
  const bool sounding = (channel.flags & ChannelFlag::kActive) != 0;
  if (sounding) {
    std::printf(" %02X %02X", channel.instrumentIndex + 1, channel.volume);
  } else {
    std::fputs(" .. ..", stdout);
  }
  if (cell.flags & CellFlag::kEffect) {
    std::printf(" %02X:%02X", channel.effect, channel.effectParam);
  } else {
    std::fputs(" ..:..", stdout);
  }
  if (sounding) {
    std::printf(" %05d", static_cast<int>(soundingPitchIndex(channel)));
  } else {
    std::fputs(" .....", stdout);
  }
}

// Standard output as a message names it: "standard output (FILE)".
std::string standardOutputName() {
  char target[PATH_MAX];
  const ssize_t length = readlink("/proc/self/fd/1", target, sizeof target - 1);
  if (length <= 0) return "standard output";
  return "standard output (" + std::string(target, static_cast<size_t>(length)) + ")";
}

// A trace appended to the very song it reads would grow it as it is read: refused.
bool outputIsInput(const FileIdentity& input) {
  struct stat st {};
  return input.known && fstat(1, &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == input.device &&
         st.st_ino == input.inode;
}

// After a failed write: the message naming the file, and the exit code.
int writeFailed(int error) {
  std::fprintf(stderr, "vabrix-render: cannot write the row trace to %s: %s\n",
               standardOutputName().c_str(), std::strerror(error));
  return 1;
}

}  // namespace

int renderTrace(const RenderOptions& options) {
  std::vector<uint8_t> fileData;
  const uint8_t* song = kSongXm;
  uint32_t size = static_cast<uint32_t>(kSongXmSize);
  const std::string name = options.songFile.empty() ? "the embedded song" : options.songFile;
  if (!options.songFile.empty()) {
    std::string fault;
    FileIdentity identity;
    if (!readInput(options.songFile, fileData, fault, &identity)) {
      if (!stopRequested())
        std::fprintf(stderr, "vabrix-render: %s: %s\n", name.c_str(), fault.c_str());
      return 1;
    }
    if (outputIsInput(identity)) {
      std::fprintf(stderr,
                   "vabrix-render: %s: will not write the row trace into it: it is the "
                   "song being read\n",
                   standardOutputName().c_str());
      return 1;
    }
    song = fileData.data();
    size = static_cast<uint32_t>(fileData.size());
  }

  memory::reset();
  buildPlayerTables();
  char title[21] = {};
  const int32_t result = openSong(song, size, title, nullptr, options.rate,
                                  OpenOption::k16Bit | OpenOption::kKeepSong, 7);
  printLoadReport(name);
  if (result != 0) {
    if (loadReport.refusal.issue == LoadIssue::kNone) {
      std::fprintf(stderr, "vabrix-render: %s: %s\n", name.c_str(),
                   describeOpenResult(result).c_str());
    }
    return 1;
  }

  rewindSong();
  std::printf("# vabrix row trace 1\n");
  std::printf("# title \"%s\" channels %u speed %u samplesPerTick %u\n", title, module.channelCount,
              module.speed, module.samplesPerTick);
  std::printf("# ord row");
  for (uint32_t k = 0; k < module.channelCount; ++k) std::printf(" | note in vl ef:pa pitch");
  std::printf("\n");

  int writeError = 0;  // errno of the first failed write
  for (uint32_t r = 0; r < options.rows && !stopRequested(); ++r) {
    if (std::ferror(stdout)) {
      writeError = errno;
      break;
    }
    playTick();  // the row start: the countdown stands at 1 between rows
    std::printf("%03u %03u", playedRow.order, playedRow.row);
    for (uint32_t k = 0; k < module.channelCount; ++k) {
      printChannel(module.channels[k], playedRow.cells[k]);
    }
    std::printf("\n");
    if (module.songEnded) {  // F00: no row follows
      std::printf("# the song ends (F00)\n");
      break;
    }
    while (module.tickCountdown != 1) playTick();
  }
  errno = 0;
  const bool flushed = std::fflush(stdout) == 0;
  if (writeError == 0) writeError = errno;
  closeSong();
  if (!flushed || std::ferror(stdout)) return writeFailed(writeError != 0 ? writeError : EIO);
  return 0;
}
