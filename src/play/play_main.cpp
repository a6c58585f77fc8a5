// vabrix-play: XM songs played live through the SDL sound output, with a view in the terminal.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "audio/song_output.h"
#include "music/load_report.h"
#include "music/player.h"
#include "play/play_core.h"
#include "play/play_device.h"
#include "play/play_terminal.h"
#include "play/play_view.h"
#include "render/render_files.h"

namespace {

// Printed on standard output by -h or --help, and then main exits with status 0.
const char kUsage[] =
    "Usage: vabrix-play [--stereo] [--amp A] [--rate R] [--loop] FILE.xm...\n"
    "Plays each XM file live through the sound device with the intro's player and mixer,\n"
    "16-bit, mono unless --stereo, at the device's own rate unless --rate R (8000 to 192000)\n"
    "is given. Amplification: a first pass at amplification 1 measures the song's peak and\n"
    "takes the largest amplification up to 7 at which no sample reaches full scale; --amp A\n"
    "(0 to 255) forces one. Each song plays once, then the next file starts; --loop (or the\n"
    "l key) repeats the song instead.\n"
    "When standard output is a terminal, a view shows the file, the title, the position\n"
    "(order, pattern, row), the time and the song's length, speed, tempo, volume and one level\n"
    "bar per channel; otherwise one line per song is printed. Keys (when standard input is a\n"
    "terminal):\n"
    "  space        pause and resume\n"
    "  left, right  previous, next order entry\n"
    "  up, down     volume (the amplification) up, down\n"
    "  n, p         next, previous file\n"
    "  l            loop the song on or off\n"
    "  q, ESC       quit (Ctrl-C too)\n"
    "Song files: regular files or pipes of at most 64 MiB. A damaged song plays as far as its\n"
    "data goes, with a warning for each part left out; a refused one names the field at fault,\n"
    "and the next file plays. Exit status: 0 when a song played, 1 when none could be played\n"
    "or no sound device opens, 2 for a wrong command line, 128 + the signal's number after\n"
    "SIGINT (Ctrl-C: 130), SIGTERM or SIGHUP.\n"
    "Options: -h/--help (this text).\n";

// Every command-line error goes through here, so a wrong command line always exits with 2 after
// one message and the hint.
int usageError(const std::string& message) {
  std::fprintf(stderr, "vabrix-play: %s\n(vabrix-play --help for the usage)\n", message.c_str());
  return 2;
}

// Accepts only plain decimal digits: no sign, no spaces, no empty or missing text. The limit of 9
// characters keeps the value at or below 999999999, so the uint32_t cannot overflow before the
// range check. On failure out is left unchanged; for example, "192001" against a high of 192000
// returns false.
bool parseNumber(const char* text, uint32_t low, uint32_t high, uint32_t& out) {
  if (text == nullptr || *text == '\0' || std::strlen(text) > 9) return false;
  uint32_t value = 0;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return false;
    value = value * 10 + static_cast<uint32_t>(*c - '0');
  }
  if (value < low || value > high) return false;
  out = value;
  return true;
}

// The output stream's results: no device to play on.
bool noDevice(int32_t result) {
  return result == OpenResult::kNoSoundBuffer || result == OpenResult::kNoNotifyEvent ||
         result == OpenResult::kNoNotification;
}

// Only the loader's refusal and lack of memory get words of their own; any other openSong result
// is shown by its number.
std::string describeResult(int32_t result) {
  switch (result) {
    case OpenResult::kNotASong:
      return "refused by the XM loader";
    case OpenResult::kOutOfMemory:
      return "not enough memory to open it";
    default:
      return "the song could not be played (result " + std::to_string(result) + ")";
  }
}

// Songs longer than this are measured and timed only this far.
constexpr uint32_t kLongestSurveySeconds = 3600;
// Once the pass has ended, this much more is heard before the next file starts: the device's
// own buffering.
constexpr uint32_t kEndMarginDivisor = 8;
// Without force, the view is redrawn at most this often, however fast the loops that call draw
// run.
constexpr int kRedrawMs = 100;

// What playFile returns; main uses it to pick the next file, to stop, and to choose the exit
// status.
enum class Outcome { kNext, kPrevious, kQuit, kFailed, kNoDevice };

// The state that outlives one file: the command line's settings, which the keys may change (loop),
// the messages, and the view's data.
struct Player {
  std::vector<std::string> files;
  uint32_t rate = 0;
  bool stereo = false;
  bool ampGiven = false;
  uint32_t amplification = 0;
  bool loop = false;
  bool view = false;
  bool keys = false;
  std::vector<std::string> messages;  // shown after the view ends
  std::string latest;                 // the view's message line
  uint32_t reported = 0;              // messages since the last song started playing
  std::string deviceFault;
  ViewData data;
  std::chrono::steady_clock::time_point lastDraw{};

  // With the view on, writing to standard error would land on the view's screen, so the message is
  // kept for main to print after terminal::leave and only a summary goes to the message line. For
  // example, a third message since the song started shows as "3 messages, the last: ..." with the
  // file-name prefix removed.
  void report(const std::string& text) {
    if (view) {
      messages.push_back("vabrix-play: " + text);
      ++reported;
      // The file being played is named on the view's first line.
      const std::string prefix = data.file + ": ";
      const std::string shown =
          text.compare(0, prefix.size(), prefix) == 0 ? text.substr(prefix.size()) : text;
      latest = reported > 1 ? std::to_string(reported) + " messages, the last: " + shown : shown;
    } else {
      std::fprintf(stderr, "vabrix-play: %s\n", text.c_str());
    }
  }

  // The loader's report: the refusal, if any, and the warnings, in vabrix-render's words.
  void reportLoad(const std::string& name) {
    char text[256];
    if (loadReport.refusal.issue != LoadIssue::kNone) {
      describeLoadNote(loadReport.refusal, text, sizeof text);
      report(name + ": refused: " + text);
    }
    // The report holds at most kMaxLoadWarnings notes, while warningCount counts them all. With 40
    // warnings and room for 32, for example, 32 lines are reported and then one line for the 8
    // more.
    const uint32_t kept = std::min(loadReport.warningCount, kMaxLoadWarnings);
    for (uint32_t i = 0; i < kept; ++i) {
      describeLoadNote(loadReport.warnings[i], text, sizeof text);
      report(name + ": warning: " + text);
    }
    if (loadReport.warningCount > kept) {
      report(name + ": warning: " + std::to_string(loadReport.warningCount - kept) +
             " more problems of the same kinds");
    }
  }

  // force bypasses the kRedrawMs throttle; it is used when a file starts and when the terminal
  // asks for a full redraw.
  void draw(bool force) {
    if (!view) return;
    const auto now = std::chrono::steady_clock::now();
    if (!force && now - lastDraw < std::chrono::milliseconds(kRedrawMs)) return;
    lastDraw = now;
    int columns = 80;
    int rows = 24;
    terminal::size(columns, rows);
    data.message = latest;
    terminal::write(formatView(data, columns, rows));
  }

  Outcome playFile(size_t index);
};

// The survey's progress: the view shows it, and a key can end it.
Player* surveying = nullptr;
// Set by surveyProgress and read by playFile only when surveySong returns kSurveyStopped.
Outcome surveyOutcome = Outcome::kNext;

// readKeys(0) does not wait, so the survey runs at full speed between checks. Returning false ends
// the survey. The loop key only toggles p.loop, and that value later goes to startSong.
bool surveyProgress(uint64_t frames) {
  Player& p = *surveying;
  for (const PlayKey key : decodeKeys(terminal::readKeys(0))) {
    if (key == PlayKey::kQuit) surveyOutcome = Outcome::kQuit;
    if (key == PlayKey::kNextFile) surveyOutcome = Outcome::kNext;
    if (key == PlayKey::kPreviousFile) surveyOutcome = Outcome::kPrevious;
    if (key == PlayKey::kLoop) p.loop = !p.loop;
    if (key == PlayKey::kQuit || key == PlayKey::kNextFile || key == PlayKey::kPreviousFile) {
      return false;
    }
  }
  if (terminal::quitRequested()) {
    surveyOutcome = Outcome::kQuit;
    return false;
  }
  p.data.loop = p.loop;
  p.data.status = "Measuring the song: " + formatTime(frames, p.rate);
  p.draw(false);
  return true;
}

Outcome Player::playFile(size_t index) {
  const std::string& name = files[index];
  // The view starts empty for each file, so nothing from the previous song is shown.
  data = ViewData{};
  data.file = name;
  data.fileNumber = static_cast<uint32_t>(index + 1);
  data.fileCount = static_cast<uint32_t>(files.size());
  data.rate = rate;
  data.stereo = stereo;
  data.loop = loop;
  data.status = "Reading the file";
  draw(true);

  std::vector<uint8_t> song;
  std::string fault;
  if (!readInput(name, song, fault)) {
    report(name + ": " + fault);
    return Outcome::kFailed;
  }
  const auto size = static_cast<uint32_t>(song.size());

  // One pass at amplification 1: the length, each entry's time and the peak.
  static SongSurvey survey;
  // This must be set before surveySong, because the progress callback dereferences it.
  surveying = this;
  surveyOutcome = Outcome::kNext;
  const int32_t surveyed =
      surveySong(song.data(), size, rate, stereo, uint64_t{kLongestSurveySeconds} * rate, survey,
                 view || keys ? surveyProgress : nullptr);
  // A key or signal ended the measuring: no message, just the key's outcome.
  if (surveyed == kSurveyStopped) return surveyOutcome;
  if (surveyed != OpenResult::kOpened) {
    if (noDevice(surveyed)) {
      deviceFault = ::deviceFault();
      return Outcome::kNoDevice;
    }
    reportLoad(name);
    // The generic wording is used only when the loader's report did not already name the refusal's
    // field.
    if (loadReport.refusal.issue == LoadIssue::kNone)
      report(name + ": " + describeResult(surveyed));
    return Outcome::kFailed;
  }
  reported = 0;  // the messages of the files before it stay in the line until this one's come
  reportLoad(name);
  const uint32_t measured = loudnessAmplification(survey.peak);
  // --amp wins over the measured value. The view is told 0 for the measured amplification in that
  // case.
  uint32_t amplification = ampGiven ? this->amplification : measured;
  data.survey = &survey;
  data.measuredAmplification = ampGiven ? 0 : measured;
  data.status.clear();

  // A result of 100 or more is startPlayback's result plus 100; a smaller nonzero one is
  // openSong's result.
  const int32_t started = startSong(song.data(), size, rate, stereo, amplification, loop, survey);
  if (started != 0) {
    if (noDevice(started)) {
      deviceFault = ::deviceFault();
      return Outcome::kNoDevice;
    }
    report(name + ": " +
           (started >= 100 ? "playback did not start (result " + std::to_string(started - 100) + ")"
                           : describeResult(started)));
    return Outcome::kFailed;
  }
  // Without the view, each song gets its one line on standard output, flushed at once so a pipe
  // sees it.
  if (!view) {
    std::fputs(songLine(data, amplification).c_str(), stdout);
    std::fflush(stdout);
  }

  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  Clock::duration pausedFor{};
  Clock::time_point pausedAt{};
  bool paused = false;
  // Estimates the frame being heard from wall time since the start, minus the time spent paused,
  // and holds still while paused. For example, 1.5 s at 48000 Hz gives 72000. It is capped at
  // renderedFrames, since nothing beyond that exists yet.
  auto heardFrames = [&]() -> uint64_t {
    const Clock::time_point now = paused ? pausedAt : Clock::now();
    const auto us =
        std::chrono::duration_cast<std::chrono::microseconds>(now - start - pausedFor).count();
    const uint64_t heard = us > 0 ? static_cast<uint64_t>(us) * rate / 1000000u : 0;
    return std::min(heard, playCore.renderedFrames.load(std::memory_order_relaxed));
  };

  Outcome outcome = Outcome::kNext;
  bool done = false;
  while (!done) {
    const uint64_t heard = heardFrames();
    data.haveTick = snapshotAt(heard, data.tick);
    // The 20 ms wait for keys also paces the whole loop.
    for (const PlayKey key : decodeKeys(terminal::readKeys(done ? 0 : 20))) {
      // The order the next step starts from: a jump asked for or not yet heard, else the heard.
      int32_t order = playCore.jumpRequest.load(std::memory_order_acquire);
      if (order < 0 && playCore.jumpOrder.load(std::memory_order_acquire) >= 0 &&
          heardFrames() < playCore.jumpFrame.load(std::memory_order_relaxed)) {
        order = playCore.jumpOrder.load(std::memory_order_relaxed);
      }
      if (order < 0) order = data.haveTick ? data.tick.order : 0;
      switch (key) {
        case PlayKey::kPause:
          paused = !paused;
          if (paused) {
            pausedAt = Clock::now();
          } else {
            pausedFor += Clock::now() - pausedAt;
          }
          pauseSong(paused);
          break;
        case PlayKey::kPreviousOrder:
          // At entry 0 this asks for entry 0 again, which restarts it from row 0.
          requestOrder(static_cast<uint8_t>(order > 0 ? order - 1 : 0));
          break;
        case PlayKey::kNextOrder:
          // The last order entry has no next one, so the key does nothing there.
          if (static_cast<uint32_t>(order) + 1 < survey.songLength) {
            requestOrder(static_cast<uint8_t>(order + 1));
          }
          break;
        case PlayKey::kLouder:
          // The local amplification follows every step, so presses accumulate within 0 to
          // kMostPlayAmplification.
          if (amplification < kMostPlayAmplification) requestAmplification(++amplification);
          break;
        case PlayKey::kQuieter:
          if (amplification > 0) requestAmplification(--amplification);
          break;
        case PlayKey::kNextFile:
          outcome = Outcome::kNext;
          done = true;
          break;
        case PlayKey::kPreviousFile:
          outcome = Outcome::kPrevious;
          done = true;
          break;
        case PlayKey::kLoop:
          loop = !loop;
          requestLoop(loop);
          break;
        case PlayKey::kQuit:
          outcome = Outcome::kQuit;
          done = true;
          break;
      }
      // Once a key ends the song, any keys after it in the same read are dropped.
      if (done) break;
    }
    if (terminal::quitRequested()) {
      outcome = Outcome::kQuit;
      done = true;
    }
    // The next file waits until the heard position passes the pass end plus an eighth of a second
    // of frames (6000 at 48000 Hz), so the device's buffered tail is not cut off.
    if (!done && playCore.passEnded.load(std::memory_order_acquire) &&
        heardFrames() >=
            playCore.passEndFrame.load(std::memory_order_relaxed) + rate / kEndMarginDivisor) {
      done = true;
    }
    data.paused = paused;
    data.loop = loop;
    // takeRedraw is set after the process is continued from a stop, so the screen is redrawn in
    // full.
    draw(terminal::takeRedraw());
  }
  // Every path that gets past startSong ends here.
  stopSong();
  return outcome;
}

}  // namespace

int main(int argc, char** argv) {
  Player player;
  bool rateGiven = false;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
    // After "--", or for any argument not starting with '-', including an empty one, the argument
    // is taken as a file name.
    if (optionsEnded || arg.empty() || arg[0] != '-') {
      player.files.push_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "-h" || arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "--stereo") {
      player.stereo = true;
    } else if (arg == "--loop") {
      player.loop = true;
    } else if (arg == "--amp") {
      // At the end of the command line, next is null, so a missing value is reported like a bad
      // one.
      if (!parseNumber(next, 0, kMostPlayAmplification, player.amplification)) {
        return usageError("--amp needs a whole number from 0 to 255");
      }
      player.ampGiven = true;
      ++i;
    } else if (arg == "--rate") {
      if (!parseNumber(next, 8000, 192000, player.rate)) {
        return usageError("--rate needs a whole number from 8000 to 192000");
      }
      rateGiven = true;
      ++i;
    } else {
      return usageError("unknown option " + arg);
    }
  }
  if (player.files.empty()) return usageError("no XM file given");

  // The device is asked for its rate only when --rate was not given.
  if (!rateGiven) {
    std::string fault;
    player.rate = deviceRate(fault);
    if (player.rate == 0) {
      std::fprintf(stderr, "vabrix-play: no sound device: %s\n",
                   fault.empty() ? "none opens" : fault.c_str());
      return 1;
    }
  }

  player.view = isatty(STDOUT_FILENO) != 0;
  player.keys = isatty(STDIN_FILENO) != 0;
  terminal::enter(player.keys, player.view);
  bool played = false;
  bool noDevice = false;
  size_t index = 0;
  int direction = 1;
  while (index < player.files.size()) {
    Outcome outcome = Outcome::kFailed;
    // If playFile throws after startSong, the song is still playing, so it is stopped here before
    // the message. The outcome stays kFailed.
    try {
      outcome = player.playFile(index);
    } catch (const std::exception& e) {
      stopSong();
      player.report(player.files[index] + ": " + e.what());
    }
    if (outcome == Outcome::kNoDevice) {
      noDevice = true;
      break;
    }
    // Quitting counts as having played, so q exits with 0 even when no song could play.
    if (outcome == Outcome::kQuit) {
      played = true;
      break;
    }
    if (outcome != Outcome::kFailed) played = true;
    if (outcome == Outcome::kPrevious) direction = -1;
    if (outcome == Outcome::kNext) direction = 1;
    if (direction < 0 && index == 0) {
      // Before the first file: it starts again (or, when it cannot play, the ones after it).
      direction = 1;
      // The first file is played again with index unchanged. Only a failed first file moves on to
      // the files after it.
      if (outcome != Outcome::kFailed) continue;
    }
    // A file that fails is skipped in the direction last travelled, so going back passes over
    // songs that cannot play.
    index = direction > 0 ? index + 1 : index - 1;
  }
  terminal::leave();
  // The messages kept while the view was on reach standard error only now, after the terminal has
  // been given back.
  for (const std::string& message : player.messages) std::fprintf(stderr, "%s\n", message.c_str());
  if (noDevice) {
    std::fprintf(
        stderr, "vabrix-play: no sound device: %s\n",
        player.deviceFault.empty() ? "the output could not be opened" : player.deviceFault.c_str());
    return 1;
  }
  // Ended by a signal: the shell's convention, 128 + its number (130 after Ctrl-C).
  if (terminal::quitRequested()) return 128 + terminal::quitSignalNumber();
  // Status 1 when no file got as far as playing.
  return played ? 0 : 1;
}
