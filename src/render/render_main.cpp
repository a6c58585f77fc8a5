// vabrix-render's command line.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "render/render_options.h"

namespace {

const char kUsage[] =
    "Usage:\n"
    "  vabrix-render --song [FILE.xm] --seconds N --wav OUT.wav [--stereo] [--rate R] [--amp A]\n"
    "      the embedded song (or FILE.xm) as 16-bit PCM: mono, 44100 Hz, amplification 7 unless\n"
    "      told otherwise; exactly N x R frames\n"
    "  vabrix-render --frames N [--from K] [--depth 32|24|16] [--mode 320x240|640x480] [--bar]\n"
    "                --png DIR\n"
    "      N frames of the intro (frames K to K+N-1) as DIR/frame_NNNNN.png, as the display shows\n"
    "      them in that mode\n"
    "  vabrix-render --video OUT.mp4 --seconds S [--depth ...] [--mode ...] [--bar]\n"
    "      S seconds of the intro at 60 frames per second with its song, through ffmpeg\n"
    "  vabrix-render --trace [FILE.xm] [--rows N]\n"
    "      the player's row trace: order, row, and per channel note, instrument, volume,\n"
    "      effect and pitch index\n"
    "Options: --quiet (no progress bar), -h/--help (this text).\n";

bool parseNumber(const char* text, uint32_t& out) {
  if (text == nullptr || *text == '\0') return false;
  char* end = nullptr;
  const unsigned long value = std::strtoul(text, &end, 10);
  if (*end != '\0' || value > 0xFFFFFFFFul) return false;
  out = static_cast<uint32_t>(value);
  return true;
}

int usageError(const std::string& message) {
  std::fprintf(stderr, "vabrix-render: %s\n\n%s", message.c_str(), kUsage);
  return 2;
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
  RenderOptions o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](const char* name) -> const char* {
      if (i + 1 >= argc) return nullptr;
      (void)name;
      return argv[++i];
    };
    auto optionalFile = [&](std::string& out) {
      if (i + 1 < argc && argv[i + 1][0] != '-') out = argv[++i];
    };
    auto number = [&](uint32_t& out) -> bool { return parseNumber(value(arg.c_str()), out); };
    if (arg == "-h" || arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "--song") {
      o.song = true;
      optionalFile(o.songFile);
    } else if (arg == "--trace") {
      o.trace = true;
      optionalFile(o.songFile);
    } else if (arg == "--wav") {
      const char* v = value("--wav");
      if (v == nullptr) return usageError("--wav needs a file name");
      o.wavFile = v;
    } else if (arg == "--png") {
      const char* v = value("--png");
      if (v == nullptr) return usageError("--png needs a folder");
      o.pngDir = v;
    } else if (arg == "--video") {
      const char* v = value("--video");
      if (v == nullptr) return usageError("--video needs a file name");
      o.video = true;
      o.videoFile = v;
    } else if (arg == "--frames") {
      o.frames = true;
      if (!number(o.frameCount)) return usageError("--frames needs a number");
    } else if (arg == "--from") {
      if (!number(o.firstFrame)) return usageError("--from needs a number");
    } else if (arg == "--seconds") {
      if (!number(o.seconds)) return usageError("--seconds needs a number");
    } else if (arg == "--rate") {
      if (!number(o.rate) || o.rate < 8000 || o.rate > 192000) {
        return usageError("--rate needs a number from 8000 to 192000");
      }
    } else if (arg == "--amp") {
      if (!number(o.amplification) || o.amplification > 255) {
        return usageError("--amp needs a number from 0 to 255");
      }
    } else if (arg == "--rows") {
      if (!number(o.rows)) return usageError("--rows needs a number");
    } else if (arg == "--stereo") {
      o.stereo = true;
    } else if (arg == "--bar") {
      o.bar = true;
    } else if (arg == "--quiet") {
      o.progress = false;
    } else if (arg == "--depth") {
      if (!number(o.depth) || (o.depth != 32 && o.depth != 24 && o.depth != 16)) {
        return usageError("--depth is 32, 24 or 16");
      }
    } else if (arg == "--mode") {
      const char* v = value("--mode");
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
  const int modes = (o.song ? 1 : 0) + (o.frames ? 1 : 0) + (o.video ? 1 : 0) + (o.trace ? 1 : 0);
  if (modes != 1) return usageError("choose one of --song, --frames, --video, --trace");
  if (o.song) {
    if (o.wavFile.empty()) return usageError("--song needs --wav OUT.wav");
    if (o.seconds == 0) return usageError("--song needs --seconds N");
    return renderSong(o);
  }
  if (o.frames) {
    if (o.pngDir.empty()) return usageError("--frames needs --png DIR");
    return renderFrames(o);
  }
  if (o.video) {
    if (o.seconds == 0) return usageError("--video needs --seconds S");
    return renderVideo(o);
  }
  return renderTrace(o);
}
