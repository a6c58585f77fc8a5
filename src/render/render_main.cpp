// vabrix-render's command line.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "render/render_files.h"
#include "render/render_options.h"

namespace {

const char kUsage[] =
    "Usage:\n"
    "  vabrix-render --song [FILE.xm] --seconds N --wav OUT.wav [--stereo] [--rate R] [--amp A]\n"
    "      the embedded song (or FILE.xm) as 16-bit PCM, exactly N x R frames: mono, 44100 Hz\n"
    "      unless told otherwise. Amplification: the intro's 7 for the embedded song; for a\n"
    "      FILE, a first pass measures the song's peak and takes the largest amplification up\n"
    "      to 7 at which no sample reaches full scale; --amp A (0 to 255) forces one. Samples\n"
    "      clipped at full scale are counted at the end.\n"
    "  vabrix-render --frames N [--from K] [--depth 32|24|16] [--mode 320x240|640x480] [--bar]\n"
    "                --png DIR\n"
    "      N frames of the intro (frames K to K+N-1) as DIR/frame_NNNNN.png, as the display shows\n"
    "      them in that mode\n"
    "  vabrix-render --video OUT.mp4 [--seconds S] [--scale N] [--depth ...] [--mode ...] [--bar]\n"
    "      the intro at 60 frames per second with its song, through ffmpeg: S seconds, or one\n"
    "      pass of the song without --seconds; each pixel becomes N x N (nearest neighbour,\n"
    "      default 4; an even N keeps every pixel's colour exact in H.264's yuv420p); the\n"
    "      picture and sound fade out over the last second\n"
    "  vabrix-render --trace [FILE.xm] [--rows N] [--rate R]\n"
    "      the player's row trace: order, row, and per channel note, instrument, volume,\n"
    "      effect and pitch index\n"
    "Song files: regular files or pipes of at most 64 MiB. A damaged song plays as far as its\n"
    "data goes, with a warning for each part left out; a refused one names the field at fault.\n"
    "Outputs are written beside their target under a temporary name and take its place only\n"
    "when complete; folders, devices and other special files are refused as targets.\n"
    "Options: --quiet (no progress bar; --song, --frames, --video), -h/--help (this text).\n";

int usageError(const std::string& message) {
  std::fprintf(stderr, "vabrix-render: %s\n(vabrix-render --help for the usage)\n",
               message.c_str());
  return 2;
}

// Modes, as bits of the set of modes an option belongs to.
constexpr unsigned kSong = 1, kFrames = 2, kVideo = 4, kTrace = 8;

const char* modeName(unsigned mode) {
  switch (mode) {
    case kSong:
      return "--song";
    case kFrames:
      return "--frames";
    case kVideo:
      return "--video";
    default:
      return "--trace";
  }
}

std::string modeList(unsigned modes) {
  std::string list;
  for (unsigned m = kSong; m <= kTrace; m <<= 1) {
    if ((modes & m) == 0) continue;
    if (!list.empty()) list += ", ";
    list += modeName(m);
  }
  return list;
}

// A whole decimal number of digits only, from low to high. Empty fault: parsed.
std::string parseNumber(const char* option, const char* text, uint64_t low, uint64_t high,
                        uint64_t& out) {
  const std::string name = option;
  if (text == nullptr) return name + " needs a number";
  uint64_t value = 0;
  const size_t length = std::strlen(text);
  bool digits = length > 0 && length <= 19;
  for (size_t i = 0; digits && i < length; ++i) {
    digits = text[i] >= '0' && text[i] <= '9';
    value = value * 10 + static_cast<uint64_t>(text[i] - '0');
  }
  if (!digits && length > 19 && std::strspn(text, "0123456789") == length) {
    return name + " " + text + " is out of range (" + std::to_string(low) + " to " +
           std::to_string(high) + ")";
  }
  if (!digits) return name + " needs a whole number (digits only), not \"" + text + "\"";
  if (value < low || value > high) {
    return name + " " + text + " is out of range (" + std::to_string(low) + " to " +
           std::to_string(high) + ")";
  }
  out = value;
  return "";
}

}  // namespace

void showProgress(const char* what, uint64_t done, uint64_t total) {
  static const bool terminal = isatty(2) != 0;
  if (!terminal || total == 0) return;
  const int width = 40;
  const int filled = static_cast<int>(done * width / total);
  std::fprintf(stderr, "\r%-8s [%.*s%*s] %3d%%", what, filled,
               "########################################", width - filled, "",
               static_cast<int>(done * 100 / total));
  if (done >= total) std::fputc('\n', stderr);
  std::fflush(stderr);
}

int main(int argc, char** argv) {
  // A file grown past the process's size limit fails its write rather than ending the process.
  signal(SIGXFSZ, SIG_IGN);
  RenderOptions o;
  unsigned modes = 0;
  struct Given {
    std::string name;
    unsigned modes;
  };
  std::vector<Given> given;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
    auto text = [&]() -> const char* {
      if (next != nullptr) ++i;
      return next;
    };
    // Parses the option's number into out; false after printing the fault.
    std::string fault;
    auto number = [&](uint64_t low, uint64_t high, auto& out) {
      uint64_t value = 0;
      fault = parseNumber(arg.c_str(), text(), low, high, value);
      if (fault.empty()) out = static_cast<std::remove_reference_t<decltype(out)>>(value);
      return fault.empty();
    };
    auto optionalFile = [&](std::string& out) {
      if (next != nullptr && next[0] != '-') out = argv[++i];
    };
    auto option = [&](unsigned optionModes) { given.push_back({arg, optionModes}); };

    if (arg == "-h" || arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "--song") {
      o.song = true, modes |= kSong;
      optionalFile(o.songFile);
    } else if (arg == "--trace") {
      o.trace = true, modes |= kTrace;
      optionalFile(o.songFile);
    } else if (arg == "--video") {
      o.video = true, modes |= kVideo;
      const char* v = text();
      if (v == nullptr) return usageError("--video needs a file name");
      o.videoFile = v;
    } else if (arg == "--frames") {
      o.frames = true, modes |= kFrames;
      if (!number(1, 10000000, o.frameCount)) return usageError(fault);
    } else if (arg == "--wav") {
      option(kSong);
      const char* v = text();
      if (v == nullptr) return usageError("--wav needs a file name");
      o.wavFile = v;
    } else if (arg == "--png") {
      option(kFrames);
      const char* v = text();
      if (v == nullptr) return usageError("--png needs a folder");
      o.pngDir = v;
    } else if (arg == "--from") {
      option(kFrames);
      if (!number(0, 100000000, o.firstFrame)) return usageError(fault);
    } else if (arg == "--seconds") {
      option(kSong | kVideo);
      if (!number(1, 86400, o.seconds)) return usageError(fault);
    } else if (arg == "--rate") {
      option(kSong | kTrace);
      if (!number(8000, 192000, o.rate)) return usageError(fault);
    } else if (arg == "--amp") {
      option(kSong);
      if (!number(0, 255, o.amplification)) return usageError(fault);
      o.ampGiven = true;
    } else if (arg == "--rows") {
      option(kTrace);
      if (!number(1, 10000000, o.rows)) return usageError(fault);
    } else if (arg == "--scale") {
      option(kVideo);
      if (!number(1, 8, o.scale)) return usageError(fault);
    } else if (arg == "--stereo") {
      option(kSong);
      o.stereo = true;
    } else if (arg == "--bar") {
      option(kFrames | kVideo);
      o.bar = true;
    } else if (arg == "--quiet") {
      option(kSong | kFrames | kVideo);
      o.progress = false;
    } else if (arg == "--depth") {
      option(kFrames | kVideo);
      const char* v = text();
      if (v != nullptr &&
          (std::strcmp(v, "32") == 0 || std::strcmp(v, "24") == 0 || std::strcmp(v, "16") == 0)) {
        o.depth = static_cast<uint32_t>(std::atoi(v));
      } else {
        return usageError("--depth is 32, 24 or 16");
      }
    } else if (arg == "--mode") {
      option(kFrames | kVideo);
      const char* v = text();
      if (v != nullptr && std::strcmp(v, "320x240") == 0) {
        o.modeWidth = 320, o.modeHeight = 240;
      } else if (v != nullptr && std::strcmp(v, "640x480") == 0) {
        o.modeWidth = 640, o.modeHeight = 480;
      } else {
        return usageError("--mode is 320x240 or 640x480");
      }
    } else {
      return usageError("unknown option " + arg);
    }
  }
  if (modes != kSong && modes != kFrames && modes != kVideo && modes != kTrace) {
    return usageError("choose one of --song, --frames, --video, --trace");
  }
  for (const Given& g : given) {
    if ((g.modes & modes) == 0) {
      return usageError(g.name + " does not apply to " + modeName(modes) + " (it is an option of " +
                        modeList(g.modes) + ")");
    }
  }
  if (o.song) {
    if (o.wavFile.empty()) return usageError("--song needs --wav OUT.wav");
    if (o.seconds == 0) return usageError("--song needs --seconds N");
    return renderSong(o);
  }
  if (o.frames) {
    if (o.pngDir.empty()) return usageError("--frames needs --png DIR");
    return renderFrames(o);
  }
  if (o.video) return renderVideo(o);
  return renderTrace(o);
}
