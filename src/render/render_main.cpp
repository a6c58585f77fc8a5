// vabrix-render's command line: one table of options from which the parser, the usage errors
// and the --help text (and so the manual page) are made.
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "render/render_options.h"
#include "render/render_stop.h"

namespace {

// Modes, as bits of the set of modes an option applies to.
constexpr unsigned kSong = 1, kFrames = 2, kVideo = 4, kTrace = 8;
// The order in which the usage lines and every list of modes name the modes. Each mode is a single
// bit, so a set of modes is their bitwise OR.
constexpr unsigned kModes[] = {kSong, kFrames, kVideo, kTrace};

// What follows an option on the command line.
enum class Takes {
  kNothing,       // a switch
  kOptionalFile,  // a file name unless the next argument is an option (or there is none)
  kName,          // a file or folder name
  kNumber,        // a whole decimal number in [low, high]
  kChoice,        // one of the choices
};

// A choice's text is matched exactly against the argument, and its value goes into the row's
// number field. Every choice array ends with an entry whose text is null; the loops in takeValue
// stop there.
struct Choice {
  const char* text;
  uint32_t value;
};

// One row drives the parser, the mode checks and the help text. A mode's own row has exactly that
// mode's bit in `modes`, which is how modeName and helpText find it. Rows may share a value's
// place: --song and --trace both store into songFile.
struct OptionRow {
  const char* name;
  unsigned modes = 0;   // the modes it applies to (a mode's own row: that mode)
  bool isMode = false;  // it chooses the mode
  unsigned needed = 0;  // the modes that cannot do without it
  Takes takes = Takes::kNothing;
  const char* value = "";  // its value as the usage names it
  // Used only for kNumber rows: parseNumber checks the value against them, and the help prints
  // them as "low to high".
  uint64_t low = 0, high = 0;
  const Choice* choices = nullptr;
  // Where it goes: the switch set when given, the value's place.
  bool RenderOptions::*given = nullptr;
  uint32_t RenderOptions::*number = nullptr;
  std::string RenderOptions::*text = nullptr;
  const char* help = "";
};

// The usage error lists the choices in this order, so a wrong --depth reads "--depth is 32, 24 or
// 16".
constexpr Choice kDepths[] = {{"32", 32}, {"24", 24}, {"16", 16}, {nullptr, 0}};
// A mode is named by its width; its height follows (4:3).
constexpr Choice kDisplayModes[] = {{"320x240", 320}, {"640x480", 640}, {nullptr, 0}};

// The help prints rows in this order, and each usage line lists its mode's needed options before
// its optional ones, each group in this order. Arguments must match a name here exactly; no
// abbreviation is accepted.
const OptionRow kOptions[] = {
    {.name = "--song",
     .modes = kSong,
     .isMode = true,
     .takes = Takes::kOptionalFile,
     .value = "FILE.xm",
     .given = &RenderOptions::song,
     .text = &RenderOptions::songFile,
     .help = "the embedded song (or FILE.xm) as 16-bit PCM in a WAV file, exactly S x R frames: "
             "mono, 44100 Hz unless told otherwise. Amplification: the intro's 7 for the embedded "
             "song; for a FILE, a first pass measures the song's peak and takes the largest "
             "amplification up to 7 at which no sample reaches full scale; --amp A forces one. "
             "Samples clipped at full scale are counted at the end."},
    {.name = "--frames",
     .modes = kFrames,
     .isMode = true,
     .takes = Takes::kNumber,
     .value = "N",
     .low = 1,
     .high = 10000000,
     .given = &RenderOptions::frames,
     .number = &RenderOptions::frameCount,
     .help = "N frames of the intro (frames K to K+N-1) as DIR/frame_NNNNN.png, as the display "
             "shows them in that mode."},
    {.name = "--video",
     .modes = kVideo,
     .isMode = true,
     .takes = Takes::kName,
     .value = "OUT.mp4",
     .given = &RenderOptions::video,
     .text = &RenderOptions::videoFile,
     .help = "the intro at 60 frames per second with its song, through ffmpeg: H.264 (yuv420p) "
             "and AAC in the container its extension names (.mp4, .mkv or .mov; any other is "
             "refused); S seconds, or one pass of the song without --seconds; the picture and "
             "sound fade out over the last second."},
    {.name = "--trace",
     .modes = kTrace,
     .isMode = true,
     .takes = Takes::kOptionalFile,
     .value = "FILE.xm",
     .given = &RenderOptions::trace,
     .text = &RenderOptions::songFile,
     .help = "the player's row trace of the embedded song (or FILE.xm) on standard output: "
             "order, row, and per channel note, instrument, volume, effect and pitch index."},
    {.name = "--seconds",
     .modes = kSong | kVideo,
     .needed = kSong,
     .takes = Takes::kNumber,
     .value = "S",
     .low = 1,
     .high = 86400,
     .number = &RenderOptions::seconds,
     .help = "the length in seconds, at most what a WAV file holds at the song's rate and "
             "channels (48695 for mono at 44100 Hz; the video's sound is such a WAV)."},
    {.name = "--wav",
     .modes = kSong,
     .needed = kSong,
     .takes = Takes::kName,
     .value = "OUT.wav",
     .text = &RenderOptions::wavFile,
     .help = "the WAV file written."},
    {.name = "--png",
     .modes = kFrames,
     .needed = kFrames,
     .takes = Takes::kName,
     .value = "DIR",
     .text = &RenderOptions::pngDir,
     .help = "the folder the frames go to (made if missing; other files in it stay)."},
    {.name = "--from",
     .modes = kFrames,
     .takes = Takes::kNumber,
     .value = "K",
     .low = 0,
     .high = 100000000,
     .number = &RenderOptions::firstFrame,
     .help = "the first frame written (default 0); the frames before it are composed, not "
             "written."},
    {.name = "--stereo",
     .modes = kSong,
     .given = &RenderOptions::stereo,
     .help = "two channels instead of one."},
    {.name = "--rate",
     .modes = kSong | kTrace,
     .takes = Takes::kNumber,
     .value = "R",
     .low = 8000,
     .high = 192000,
     .number = &RenderOptions::rate,
     .help = "the output rate in frames per second (default 44100)."},
    {.name = "--amp",
     .modes = kSong,
     .takes = Takes::kNumber,
     .value = "A",
     .low = 0,
     .high = 255,
     .given = &RenderOptions::ampGiven,
     .number = &RenderOptions::amplification,
     .help = "the mixer's amplification, instead of the one chosen as above."},
    {.name = "--depth",
     .modes = kFrames | kVideo,
     .takes = Takes::kChoice,
     .value = "32|24|16",
     .choices = kDepths,
     .number = &RenderOptions::depth,
     .help = "the display's colour depth in bits (default 32); 16 is drawn as 24, as the intro "
             "does."},
    {.name = "--mode",
     .modes = kFrames | kVideo,
     .takes = Takes::kChoice,
     .value = "320x240|640x480",
     .choices = kDisplayModes,
     .number = &RenderOptions::modeWidth,
     .help = "the display mode (default 320x240); 640x480 shows every pixel as 2 x 2."},
    {.name = "--bar",
     .modes = kFrames | kVideo,
     .given = &RenderOptions::bar,
     .help = "the info bar slid in, as after one SPACE."},
    {.name = "--scale",
     .modes = kVideo,
     .takes = Takes::kNumber,
     .value = "N",
     .low = 1,
     .high = 8,
     .number = &RenderOptions::scale,
     .help = "each pixel becomes N x N (nearest neighbour, default 4; an even N keeps every "
             "pixel's colour exact in H.264's yuv420p)."},
    {.name = "--rows",
     .modes = kTrace,
     .takes = Takes::kNumber,
     .value = "N",
     .low = 1,
     .high = 10000000,
     .number = &RenderOptions::rows,
     .help = "the rows traced (default 64; fewer when the song ends with F00)."},
    {.name = "--quiet",
     .modes = kSong | kFrames | kVideo,
     .given = &RenderOptions::quiet,
     .help = "no progress bar (it is shown only when standard error is a terminal)."},
};

// Also matched, with "-h", wherever it appears among the arguments.
const char kHelpName[] = "--help";

// Printed as it stands at the end of the help, not passed through wrapped(), so its own line
// breaks are kept.
const char kClosingText[] =
    "Song files: regular files or pipes of at most 64 MiB. A damaged song plays as far as its\n"
    "data goes, with a warning for each part left out; a refused one names the field at fault.\n"
    "Outputs are written beside their target under a temporary name and take its place only\n"
    "when complete. Refused as targets: folders, devices and other special files, the song\n"
    "being read (by any path or link), a file the user may not write or one without any write\n"
    "permission bit (also for root), and a symbolic link to nothing; a link to a file is\n"
    "written through.\n"
    "Exit status: 0 done; 1 the work failed (the message names the file and the fault); 2 a\n"
    "wrong command line; 130, 143 or 129 stopped by SIGINT, SIGTERM or SIGHUP (nothing is left\n"
    "behind and ffmpeg is stopped).\n";

// Finds the mode row whose `modes` equals `mode` exactly. For zero, or a set of several modes, no
// row matches and the result is empty.
const char* modeName(unsigned mode) {
  for (const OptionRow& row : kOptions) {
    if (row.isMode && row.modes == mode) return row.name;
  }
  return "";
}

// Names the modes in kModes order, joined by ", ". For example, kSong | kVideo gives "--song,
// --video".
std::string modeList(unsigned modes) {
  std::string list;
  for (const unsigned mode : kModes) {
    if ((modes & mode) == 0) continue;
    if (!list.empty()) list += ", ";
    list += modeName(mode);
  }
  return list;
}

// A space that does not break a line: an option and its value stay together.
constexpr char kJoin = '\x01';

// The text in lines of at most `width` characters, each line from column `indent`; the caller
// has written `column` characters of the first line already.
std::string wrapped(const std::string& text, size_t indent, size_t column, size_t width = 94) {
  std::string out;
  // If the caller has already written past the indent, the text starts on a fresh line. Otherwise
  // the current line is padded up to the indent, so for "  --seconds S" (13 characters) seven
  // spaces are added to reach column 20.
  if (column > indent) out += "\n", column = 0;
  out += std::string(indent - column, ' ');
  column = indent;
  size_t start = 0;
  while (start < text.size()) {
    // Words are split at single spaces only. kJoin is not a space, so "--rate\x01R" counts as one
    // word and is turned into a real space only after wrapping.
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    // A word goes to a new line only when something already stands on this one, counting the space
    // before it. A word longer than the line is still written, alone, past the width.
    if (column > indent && column + 1 + word.size() > width) {
      out += "\n" + std::string(indent, ' ');
      column = indent;
    } else if (column > indent) {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
    // Skips the space after the word. At the last word, `end` is the text's size, so `start`
    // passes it and the loop ends. Two spaces in a row give an empty word, which still adds a
    // space.
    start = end + 1;
  }
  for (char& c : out) c = c == kJoin ? ' ' : c;
  return out + "\n";
}

// For example, --song gives "--song\x01[FILE.xm]", and --rate as an optional gives
// "[--rate\x01R]". kJoin keeps the name and value on one line when wrapped.
std::string usageOf(const OptionRow& row, bool optional) {
  std::string usage = row.name;
  if (row.takes == Takes::kOptionalFile) {
    usage += kJoin + std::string("[") + row.value + "]";
  } else if (row.takes != Takes::kNothing) {
    usage += kJoin + std::string(row.value);
  }
  return optional ? "[" + usage + "]" : usage;
}

std::string helpText() {
  std::string help = "Usage:\n";
  for (const unsigned mode : kModes) {
    // Set for every mode, since each of the four modes in kModes has its row in kOptions;
    // modeRow->help below depends on that.
    const OptionRow* modeRow = nullptr;
    std::string line = "vabrix-render";
    for (const OptionRow& row : kOptions) {
      if (row.isMode && row.modes == mode) modeRow = &row, line += " " + usageOf(row, false);
    }
    // Two passes: first the options the mode needs, then, in brackets, those it may take.
    for (const bool optional : {false, true}) {
      for (const OptionRow& row : kOptions) {
        // Skips mode rows, rows not of this mode, and rows whose being needed does not match the
        // current pass.
        if (row.isMode || (row.modes & mode) == 0 || ((row.needed & mode) == 0) != optional) {
          continue;
        }
        line += " " + usageOf(row, optional);
      }
    }
    // Wrapped from column 6, the first line starts with six spaces. Dropping four puts
    // "vabrix-render" at column 2, while its continuation lines stay at column 6.
    help += wrapped(line, 6, 0).substr(4);  // the first line from column 2
    help += wrapped(modeRow->help, 6, 0);
  }
  help +=
      "Options (the modes they apply to; numbers are whole decimal numbers in the range shown,\n"
      "and each option is given at most once):\n";
  for (const OptionRow& row : kOptions) {
    if (row.isMode) continue;
    // For example, "(--song, --trace) R: 8000 to 192000; the output rate ...". Only number rows
    // get the range part.
    std::string text = "(" + modeList(row.modes) + ") ";
    if (row.takes == Takes::kNumber) {
      text += std::string(row.value) + ": " + std::to_string(row.low) + " to " +
              std::to_string(row.high) + "; ";
    }
    text += row.help;
    std::string head = "  " + usageOf(row, false);
    for (char& c : head) c = c == kJoin ? ' ' : c;
    // A head that leaves less than two spaces before column 20 is passed as column 21, so its text
    // starts on the next line. "  --mode 320x240|640x480" (24 characters) does this; shorter heads
    // are padded out to column 20.
    help += head + wrapped(text, 20, head.size() + 2 > 20 ? 21 : head.size());
  }
  help += "  -h, " + std::string(kHelpName);
  // "  -h, --help" is 12 characters, so the text is padded from column 12.
  help += wrapped("this text.", 20, 12);
  return help + kClosingText;
}

// Exit status 2 is the one the closing text gives for a wrong command line.
int usageError(const std::string& message) {
  std::fprintf(stderr, "vabrix-render: %s\n(vabrix-render --help for the usage)\n",
               message.c_str());
  return 2;
}

// A `why` given by the caller ends in a space and goes before the parenthesised range. For
// example: "--rate 500 is out of range (8000 to 192000)".
std::string outOfRange(const std::string& name, const std::string& text, uint64_t low,
                       uint64_t high, const std::string& why = "") {
  return name + " " + text + " is out of range " + why + "(" + std::to_string(low) + " to " +
         std::to_string(high) + ")";
}

// A whole decimal number of digits only, from low to high. Empty fault: parsed.
std::string parseNumber(const OptionRow& row, const char* text, uint64_t& out) {
  const std::string name = row.name;
  uint64_t value = 0;
  const size_t length = std::strlen(text);
  // Only digits are accepted, so signs, spaces, a leading "+" and the empty string are refused
  // here.
  const bool digits = length > 0 && std::strspn(text, "0123456789") == length;
  if (!digits) return name + " needs a whole number (digits only), not \"" + text + "\"";
  // Nineteen digits stay below 2^64, so the loop below cannot overflow. A longer text is refused
  // even when it is made of leading zeros.
  if (length > 19) return outOfRange(name, text, row.low, row.high);
  for (size_t i = 0; i < length; ++i) value = value * 10 + static_cast<uint64_t>(text[i] - '0');
  // The range check runs on the full 64-bit value, before takeValue narrows it to 32 bits. Every
  // number row's high fits in 32 bits, so the value is kept.
  if (value < row.low || value > row.high) return outOfRange(name, text, row.low, row.high);
  out = value;
  return "";
}

// One option's value (the next argument, if it takes one) put where it goes. Empty: done.
std::string takeValue(const OptionRow& row, int argc, char** argv, int& i, RenderOptions& o) {
  const std::string name = row.name;
  const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
  // The switch is set as soon as the option is seen, before its value is checked. A bad value
  // still ends the parse with its fault.
  if (row.given != nullptr) o.*row.given = true;
  switch (row.takes) {
    case Takes::kNothing:
      return "";
    case Takes::kOptionalFile:
      // A following argument that starts with '-' is taken as the next option and the default is
      // used. A file name starting with '-' therefore has to be written another way, such as
      // "./-x".
      if (next == nullptr || next[0] == '-') return "";
      // From here the argument is consumed as this option's value, even when it is then refused as
      // empty.
      ++i;
      // An empty name is most often an unset variable: no quiet fall-back to the embedded song.
      if (next[0] == '\0') return name + " needs a file name or nothing, not an empty name";
      o.*row.text = next;
      return "";
    case Takes::kName:
      if (next == nullptr) return name + " needs " + row.value;
      ++i;
      if (next[0] == '\0') return name + " needs " + row.value + ", not an empty name";
      o.*row.text = next;
      return "";
    case Takes::kNumber: {
      if (next == nullptr) return name + " needs a number";
      ++i;
      uint64_t value = 0;
      std::string fault = parseNumber(row, next, value);
      if (fault.empty()) o.*row.number = static_cast<uint32_t>(value);
      return fault;
    }
    // With no next argument, or a text matching no choice, control reaches the list of choices
    // below and returns it as the fault.
    case Takes::kChoice:
      if (next != nullptr) {
        ++i;
        for (const Choice* c = row.choices; c->text != nullptr; ++c) {
          if (std::strcmp(next, c->text) == 0) {
            o.*row.number = c->value;
            return "";
          }
        }
      }
      std::string list;
      for (const Choice* c = row.choices; c->text != nullptr; ++c) {
        // ", " goes between choices and " or " before the last one, as in "32, 24 or 16" or
        // "320x240 or 640x480".
        list += list.empty() ? "" : (c[1].text == nullptr ? " or " : ", ");
        list += c->text;
      }
      return name + " is " + list;
  }
  return "";
}

// Step 1: every argument through the table, each option at most once. Empty: parsed; "help":
// --help was asked for.
std::string parseArguments(int argc, char** argv, RenderOptions& o,
                           std::vector<const OptionRow*>& given) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Help wins only if it is reached before an earlier fault. An argument consumed as a value is
    // not seen here, so "--wav -h" names a WAV file "-h".
    if (arg == "-h" || arg == kHelpName) return "help";
    const OptionRow* row = nullptr;
    for (const OptionRow& candidate : kOptions) {
      if (arg == candidate.name) row = &candidate;
    }
    if (row == nullptr) return "unknown option " + arg;
    // A repeat is found by its row, so the same option given twice is refused whatever values
    // follow it.
    for (const OptionRow* earlier : given) {
      if (earlier == row) return arg + " is given twice (each option is given at most once)";
    }
    given.push_back(row);
    // takeValue advances `i` past the value it consumed, so the loop resumes at the next option.
    if (std::string fault = takeValue(*row, argc, argv, i, o); !fault.empty()) return fault;
  }
  return "";
}

// Step 2: exactly one mode, every option one of its own, every option it needs there.
std::string checkModes(const std::vector<const OptionRow*>& given, unsigned& mode) {
  mode = 0;
  for (const OptionRow* row : given) {
    // The mode bits are ORed, so two modes give a set such as 5 (song and video) and no mode gives
    // 0. Neither equals a single mode, and both are refused just below.
    if (row->isMode) mode |= row->modes;
  }
  if (mode != kSong && mode != kFrames && mode != kVideo && mode != kTrace) {
    return "choose one of " + modeList(kSong | kFrames | kVideo | kTrace);
  }
  for (const OptionRow* row : given) {
    if ((row->modes & mode) == 0) {
      return std::string(row->name) + " does not apply to " + modeName(mode) +
             " (it is an option of " + modeList(row->modes) + ")";
    }
  }
  // Rows are checked in table order, so the first missing needed option is the one reported, as in
  // "--song needs --wav OUT.wav".
  for (const OptionRow& row : kOptions) {
    bool there = false;
    for (const OptionRow* g : given) there = there || g == &row;
    if ((row.needed & mode) != 0 && !there) {
      return std::string(modeName(mode)) + " needs " + row.name + " " + row.value;
    }
  }
  return "";
}

// Step 3: what depends on more than one option: the display mode's height, the video's
// container and the longest WAV file.
std::string checkCombinations(unsigned mode, RenderOptions& o) {
  // Width 320 gives 240 and 640 gives 480.
  o.modeHeight = o.modeWidth * 3 / 4;
  if (mode == kVideo) {
    // Searching for the last dot or slash keeps a dot in a folder name from counting as an
    // extension. For "out.d/video" the last match is the '/', so the extension is empty and the
    // name is refused.
    const size_t dot = o.videoFile.find_last_of("./");
    std::string extension = dot == std::string::npos || o.videoFile[dot] != '.'
                                ? std::string()
                                : o.videoFile.substr(dot);
    // ASCII upper case is lowered, so "CLIP.MP4" is accepted as .mp4.
    for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    if (extension != ".mp4" && extension != ".mkv" && extension != ".mov") {
      return "--video " + o.videoFile +
             ": the container follows the name's extension, which is .mp4, .mkv or .mov";
    }
  }
  if (mode == kSong || mode == kVideo) {
    // The video's sound is taken as 44100 Hz mono, because --rate and --stereo are options of
    // other modes and are refused for --video.
    const uint32_t rate = mode == kSong ? o.rate : 44100;
    const uint32_t channels = mode == kSong && o.stereo ? 2 : 1;
    // The longest WAV file at this rate and channel count bounds --seconds. The help gives 48695
    // for mono at 44100 Hz.
    const uint64_t most = wavSecondsLimit(rate, channels);
    if (o.seconds > most) {
      return outOfRange("--seconds", std::to_string(o.seconds), 1, most,
                        std::string(mode == kVideo ? "for the video's sound, " : "for ") +
                            "a WAV file of " + std::to_string(rate) + " Hz " +
                            (channels == 2 ? "stereo" : "mono") + " ");
    }
  }
  return "";
}

// Step 4: the render.
int run(unsigned mode, const RenderOptions& o) {
  // After checkModes the mode is exactly one of the four, so the default case is --trace.
  switch (mode) {
    case kSong:
      return renderSong(o);
    case kFrames:
      return renderFrames(o);
    case kVideo:
      return renderVideo(o);
    default:
      return renderTrace(o);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // A file grown past the process's size limit fails its write rather than ending the process.
  signal(SIGXFSZ, SIG_IGN);
  RenderOptions options;
  std::vector<const OptionRow*> given;
  unsigned mode = 0;
  std::string fault = parseArguments(argc, argv, options, given);
  // The help goes to standard output, and a failed flush, such as on a closed pipe, makes the exit
  // status 1.
  if (fault == "help") {
    std::fputs(helpText().c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  // Each step runs only if the ones before it found nothing, so only the first fault is reported.
  if (fault.empty()) fault = checkModes(given, mode);
  if (fault.empty()) fault = checkCombinations(mode, options);
  if (!fault.empty()) return usageError(fault);

  // The stop signals are caught only after the command line has been accepted. A signal arriving
  // during parsing takes its default action.
  catchStopSignals();
  const int result = run(mode, options);
  if (const int signalNumber = stopSignal(); signalNumber != 0) {
    // Any nonzero stop signal other than SIGINT and SIGTERM is reported as SIGHUP.
    const char* name = signalNumber == SIGINT    ? "SIGINT"
                       : signalNumber == SIGTERM ? "SIGTERM"
                                                 : "SIGHUP";
    // The files are gone; a trace already printed part of its lines.
    std::fprintf(stderr, "vabrix-render: stopped by %s%s\n", name,
                 mode == kTrace ? "" : "; nothing was written");
    // With SIGINT 2, SIGTERM 15 and SIGHUP 1, this gives the 130, 143 and 129 the help names.
    return 128 + signalNumber;
  }
  return result;
}
