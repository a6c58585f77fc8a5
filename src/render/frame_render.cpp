// The intro's frames rendered offline: the real display set-up on the memory platform, then per
// frame the composer, the info bar and the presentation, and the presented surface written out
// as PNG files or piped into ffmpeg as raw video together with the song.
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#if defined(VABRIX_HAVE_PNG)
#include <png.h>
#endif

#include "display/display_state.h"
#include "embedded/embedded_assets.h"
#include "platform/memory/memory_platform.h"
#include "platform/win.h"
#include "render/render_files.h"
#include "render/render_options.h"
#include "render/song_pcm.h"
#include "shell/shell_state.h"

namespace {

constexpr uint32_t kFramesPerSecond = 60;

// The display set-up of the intro, on a memory display that accepts exactly the requested mode.
// A 16-bit display is drawn by the intro exactly as a 24-bit one, and the display's mode table
// offers no 16-bit mode, so depth 16 is set up at 24 bits.
bool setUpIntro(const RenderOptions& options) {
  memory::reset();
  const uint32_t depth = options.depth == 16 ? 24 : options.depth;
  memory::acceptMode(options.modeWidth, options.modeHeight, depth);
  shellState = ShellState{};
  shellState.noSound = 1;
  try {
    startIntro();
  } catch (const memory::ProcessExit&) {
    const std::string message =
        memory::lastMessage().empty() ? "unknown failure" : memory::lastMessage();
    std::fprintf(stderr, "vabrix-render: the display set-up failed: %s\n", message.c_str());
    return false;
  }
  if (options.bar) windowProc(shellState.window, WM_KEYDOWN, VK_SPACE, 0);
  return true;
}

// One pass of the main loop's frame: the intro's clock is the count of composed frames, and
// the memory clock moves 1/60 s per frame so that the status line reads the rate of a 60 Hz
// display.
void renderOneFrame(uint64_t frame) {
  memory::setTime(static_cast<uint32_t>(100000 + frame * 1000 / kFramesPerSecond));
  runIntroFrame();
}

uint32_t surfaceBytesPerPixel() {
  return displayState.modeDepth == 32 ? 4 : 3;
}

#if defined(VABRIX_HAVE_PNG)
// The presented surface as an RGB picture (blue, green, red in memory; a fourth byte dropped).
bool writePng(const std::string& path, std::vector<uint8_t>& rgb) {
  const uint32_t width = memory::frameWidth();
  const uint32_t height = memory::frameHeight();
  const uint32_t bytes = surfaceBytesPerPixel();
  rgb.resize(static_cast<size_t>(width) * height * 3);
  uint8_t* out = rgb.data();
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* in = memory::frameRow(static_cast<int>(y));
    for (uint32_t x = 0; x < width; ++x, in += bytes, out += 3) {
      out[0] = in[2];
      out[1] = in[1];
      out[2] = in[0];
    }
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_RGB;
  if (png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) == 0) {
    std::fprintf(stderr, "vabrix-render: cannot write %s: %s\n", path.c_str(), image.message);
    png_image_free(&image);
    return false;
  }
  return true;
}
#endif

// Looks for an executable on the PATH.
bool onPath(const char* program) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  std::string dirs = path;
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    // An empty entry is the current folder. Made in one expression: GCC 12 at -O3 warns falsely
    // of an overlapping copy when a literal is assigned over the substring.
    const std::string dir = end > start ? dirs.substr(start, end - start) : std::string(".");
    if (access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

std::string shellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

}  // namespace

int renderFrames(const RenderOptions& options) {
#if !defined(VABRIX_HAVE_PNG)
  (void)options;
  std::fprintf(stderr,
               "vabrix-render: this build has no PNG writer (libpng was not found when it was "
               "configured); install libpng-dev and configure again\n");
  return 1;
#else
  std::string fault;
  if (!checkOutputFolder(options.pngDir, fault)) {
    std::fprintf(stderr, "vabrix-render: %s: %s\n", options.pngDir.c_str(), fault.c_str());
    return 1;
  }
  if (options.depth == 16) {
    std::fprintf(stderr, "vabrix-render: depth 16 is drawn as 24 bits, as the intro does\n");
  }
  if (!setUpIntro(options)) return 1;
  // The frames go to a folder beside the target and are moved into it once all are written.
  OutputFolder folder(options.pngDir);
  if (!folder.open(fault)) {
    std::fprintf(stderr, "vabrix-render: %s: %s\n", options.pngDir.c_str(), fault.c_str());
    return 1;
  }

  const uint64_t first = options.firstFrame;
  const uint64_t last = first + options.frameCount;  // one past the last frame written
  std::vector<uint8_t> rgb;
  char name[32];
  for (uint64_t frame = 0; frame < last; ++frame) {
    renderOneFrame(frame);
    if (frame < first) {
      if (options.progress) showProgress("skipping", frame + 1, first);
      continue;
    }
    std::snprintf(name, sizeof name, "frame_%05llu.png", static_cast<unsigned long long>(frame));
    if (!writePng(folder.file(name), rgb)) {
      std::fprintf(stderr, "vabrix-render: no frame written to %s\n", options.pngDir.c_str());
      return 1;
    }
    if (options.progress) showProgress("frames", frame + 1 - first, options.frameCount);
  }
  if (!folder.commit(fault)) {
    std::fprintf(stderr, "vabrix-render: %s: %s\n", options.pngDir.c_str(), fault.c_str());
    return 1;
  }
  std::fprintf(stderr, "vabrix-render: wrote %u frames to %s\n", options.frameCount,
               options.pngDir.c_str());
  return 0;
#endif
}

int renderVideo(const RenderOptions& options) {
  if (!onPath("ffmpeg")) {
    std::fprintf(stderr,
                 "vabrix-render: ffmpeg is not installed (not found on the PATH); install it "
                 "(for example: apt-get install ffmpeg) or write the frames as PNG files with "
                 "--frames N --png DIR\n");
    return 1;
  }
  std::string fault;
  if (!checkOutputFile(options.videoFile, fault)) {
    std::fprintf(stderr, "vabrix-render: %s: %s\n", options.videoFile.c_str(), fault.c_str());
    return 1;
  }
  // Length: the seconds asked for, or one pass of the song (at most an hour), in whole frames.
  uint64_t frames = uint64_t{options.seconds} * kFramesPerSecond;
  if (frames == 0) {
    const uint64_t songFrames = songPassFrames(kSongXm, kSongXmSize, 44100, 3600ull * 44100);
    frames = (songFrames * kFramesPerSecond + 44099) / 44100;
    if (frames == 0) frames = 20 * kFramesPerSecond;
  }
  const double seconds = static_cast<double>(frames) / kFramesPerSecond;
  const double fade = std::min(1.0, seconds / 4);

  // The song first, through the same code as --song, into a temporary WAV file.
  char wavPath[] = "/tmp/vabrix-render-XXXXXX.wav";
  const int wavFile = mkstemps(wavPath, 4);
  bool withSound = false;
  if (wavFile < 0) {
    std::fprintf(stderr,
                 "vabrix-render: warning: no temporary file for the song (%s); the video "
                 "is silent\n",
                 std::strerror(errno));
  } else {
    close(wavFile);
    RenderOptions song = options;
    song.song = true;
    song.video = false;
    song.songFile.clear();
    song.wavFile = wavPath;
    song.seconds = static_cast<uint32_t>((frames + kFramesPerSecond - 1) / kFramesPerSecond);
    song.frameTotal = frames * 44100 / kFramesPerSecond;
    song.rate = 44100;
    song.quietLoad = true;
    withSound = renderSong(song) == 0;
    if (!withSound) {
      std::fprintf(stderr,
                   "vabrix-render: warning: the song could not be rendered; the video "
                   "is silent\n");
    }
  }

  if (options.depth == 16) {
    std::fprintf(stderr, "vabrix-render: depth 16 is drawn as 24 bits, as the intro does\n");
  }
  OutputFile out(options.videoFile);
  const size_t dot = options.videoFile.find_last_of("./");
  const std::string extension = dot != std::string::npos && options.videoFile[dot] == '.'
                                    ? options.videoFile.substr(dot)
                                    : ".mp4";
  if (!setUpIntro(options) || !out.open(fault, extension)) {
    if (!fault.empty()) {
      std::fprintf(stderr, "vabrix-render: %s: %s\n", options.videoFile.c_str(), fault.c_str());
    }
    if (wavFile >= 0) unlink(wavPath);
    return 1;
  }
  const uint32_t width = memory::frameWidth();
  const uint32_t height = memory::frameHeight();
  const uint32_t bytes = surfaceBytesPerPixel();
  char fades[160];
  std::snprintf(fades, sizeof fades, "fade=t=out:st=%.3f:d=%.3f", seconds - fade, fade);
  std::string command = "ffmpeg -hide_banner -loglevel error -y -f rawvideo -pix_fmt ";
  command += bytes == 4 ? "bgr0" : "bgr24";
  command += " -s " + std::to_string(width) + "x" + std::to_string(height) + " -r " +
             std::to_string(kFramesPerSecond) + " -i -";
  if (withSound) command += " -i " + shellQuoted(wavPath);
  command += std::string(" -vf '") + fades + ",scale=iw*" + std::to_string(options.scale) + ":ih*" +
             std::to_string(options.scale) + ":flags=neighbor'";
  command += " -c:v libx264 -pix_fmt yuv420p -preset medium -tune animation -crf 20";
  if (withSound) {
    std::snprintf(fades, sizeof fades, "afade=t=out:st=%.3f:d=%.3f", seconds - fade, fade);
    command += std::string(" -af ") + fades + " -c:a aac -b:a 192k -shortest";
  }
  command += " -movflags +faststart -f mp4 " + shellQuoted(out.temporaryPath());

  // A failing ffmpeg shows as a failed write rather than ending this process.
  signal(SIGPIPE, SIG_IGN);
  FILE* pipe = popen(command.c_str(), "w");
  if (pipe == nullptr) {
    std::fprintf(stderr, "vabrix-render: cannot start ffmpeg: %s\n", std::strerror(errno));
    if (wavFile >= 0) unlink(wavPath);
    return 1;
  }
  const size_t rowBytes = static_cast<size_t>(width) * bytes;
  bool written = true;
  for (uint64_t frame = 0; frame < frames && written; ++frame) {
    renderOneFrame(frame);
    for (uint32_t y = 0; y < height && written; ++y) {
      written = std::fwrite(memory::frameRow(static_cast<int>(y)), 1, rowBytes, pipe) == rowBytes;
    }
    if (options.progress) showProgress("video", frame + 1, frames);
  }
  const int status = pclose(pipe);
  if (wavFile >= 0) unlink(wavPath);
  if (!written || status != 0) {
    std::fprintf(stderr, "vabrix-render: ffmpeg failed to write %s\n", options.videoFile.c_str());
    return 1;
  }
  if (!out.commit(fault)) {
    std::fprintf(stderr, "vabrix-render: %s: %s\n", options.videoFile.c_str(), fault.c_str());
    return 1;
  }
  std::fprintf(stderr,
               "vabrix-render: wrote %s (%.2f s, %ux%u scaled %ux, 60 frames per second%s)\n",
               options.videoFile.c_str(), seconds, width, height, options.scale,
               withSound ? ", with the song" : ", silent");
  return 0;
}
