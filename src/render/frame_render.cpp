// The intro's frames rendered offline: the real display set-up on the memory platform, then per
// frame the composer, the info bar and the presentation, and the presented surface written out
// as PNG files or piped into ffmpeg as raw video together with the song.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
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
#include "render/render_progress.h"
#include "render/render_stop.h"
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
// The presented surface as an RGB picture (blue, green, red in memory; a fourth byte dropped),
// written to path; its faults name `shownName`, the file the user will see.
bool writePng(const std::string& path, const std::string& shownName, std::vector<uint8_t>& rgb) {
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
  errno = 0;
  if (png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) == 0) {
    const std::string why = errno != 0 ? std::strerror(errno) : image.message;
    std::fprintf(stderr, "vabrix-render: cannot write %s: %s\n", shownName.c_str(), why.c_str());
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

// --- Frames: the steps of renderFrames.

std::string frameName(uint64_t frame) {
  char name[32];
  std::snprintf(name, sizeof name, "frame_%05llu.png", static_cast<unsigned long long>(frame));
  return name;
}

// The folder may be written, and no frame about to be written replaces what may not be
// replaced. False after the message.
bool checkFrameTargets(const RenderOptions& options) {
  std::string fault;
  if (!checkOutputFolder(options.pngDir, fault)) {
    std::fprintf(stderr, "vabrix-render: %s: %s\n", options.pngDir.c_str(), fault.c_str());
    return false;
  }
  struct stat st {};
  if (stat(options.pngDir.c_str(), &st) != 0) return true;  // a new folder
  for (uint64_t frame = options.firstFrame; frame < options.firstFrame + options.frameCount;
       ++frame) {
    const std::string path = options.pngDir + "/" + frameName(frame);
    if (!checkReplaceable(path, fault)) {
      std::fprintf(stderr, "vabrix-render: %s: %s\n", path.c_str(), fault.c_str());
      return false;
    }
  }
  return true;
}

// Composes frames 0 to K+N-1 and writes K to K+N-1 into the temporary folder. False after
// the message, or when a stop signal came.
bool writeFrames(const RenderOptions& options, OutputFolder& folder) {
  const uint64_t first = options.firstFrame;
  const uint64_t last = first + options.frameCount;  // one past the last frame written
  std::vector<uint8_t> rgb;
  for (uint64_t frame = 0; frame < last; ++frame) {
    if (stopRequested()) return false;
    renderOneFrame(frame);
    if (frame < first) {
      if (!options.quiet) showProgress("skipping", frame + 1, first);
      continue;
    }
    const std::string name = frameName(frame);
    if (!writePng(folder.file(name), options.pngDir + "/" + name, rgb)) {
      std::fprintf(stderr, "vabrix-render: no frame written to %s\n", options.pngDir.c_str());
      return false;
    }
    if (!options.quiet) showProgress("frames", frame + 1 - first, options.frameCount);
  }
  return true;
}

// --- Video: the steps of renderVideo.

// The container a video name's extension asks for (the command line allows these only).
struct Container {
  const char* extension;
  const char* format;  // ffmpeg's name for it
  bool indexAtFront;   // the index (moov) moved before the data
  uint8_t magic[4];    // the bytes it starts with, from byte magicAt
  uint32_t magicAt;
};
constexpr Container kContainers[] = {
    {".mp4", "mp4", true, {'f', 't', 'y', 'p'}, 4},
    {".mov", "mov", true, {'f', 't', 'y', 'p'}, 4},
    {".mkv", "matroska", false, {0x1A, 0x45, 0xDF, 0xA3}, 0},
};

const Container& containerOf(const std::string& name) {
  std::string extension = name.substr(std::min(name.size(), name.find_last_of('.')));
  for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  for (const Container& container : kContainers) {
    if (extension == container.extension) return container;
  }
  return kContainers[0];
}

// The video's length in frames: the seconds asked for, or one pass of the song (at most an
// hour).
uint64_t videoFrameCount(const RenderOptions& options) {
  uint64_t frames = uint64_t{options.seconds} * kFramesPerSecond;
  if (frames == 0) {
    const uint64_t songFrames = songPassFrames(kSongXm, kSongXmSize, 44100, 3600ull * 44100);
    frames = (songFrames * kFramesPerSecond + 44099) / 44100;
    if (frames == 0) frames = 20 * kFramesPerSecond;
  }
  return frames;
}

// The song for `frames` video frames, through the same code as --song, into wavPath. False
// when it could not be made (after a warning: the video is then silent) or a stop came.
bool renderVideoSound(const RenderOptions& options, uint64_t frames, const std::string& wavPath) {
  RenderOptions song = options;
  song.song = true;
  song.video = false;
  song.songFile.clear();
  song.wavFile = wavPath;
  song.seconds = static_cast<uint32_t>((frames + kFramesPerSecond - 1) / kFramesPerSecond);
  song.frameTotal = frames * 44100 / kFramesPerSecond;
  song.rate = 44100;
  song.stereo = false;
  song.quietLoad = true;
  if (renderSong(song) == 0) return true;
  if (!stopRequested()) {
    std::fprintf(stderr,
                 "vabrix-render: warning: the song could not be rendered; the video is silent\n");
  }
  return false;
}

std::vector<std::string> ffmpegArguments(const RenderOptions& options, uint64_t frames,
                                         const std::string& wavPath, const std::string& output) {
  const double seconds = static_cast<double>(frames) / kFramesPerSecond;
  const double fade = std::min(1.0, seconds / 4);
  char fadeOut[160];
  std::vector<std::string> args = {
      "ffmpeg",
      "-hide_banner",
      "-loglevel",
      "error",
      "-y",
      "-f",
      "rawvideo",
      "-pix_fmt",
      surfaceBytesPerPixel() == 4 ? "bgr0" : "bgr24",
      "-s",
      std::to_string(memory::frameWidth()) + "x" + std::to_string(memory::frameHeight()),
      "-r",
      std::to_string(kFramesPerSecond),
      "-i",
      "-"};
  if (!wavPath.empty()) args.insert(args.end(), {"-i", wavPath});
  std::snprintf(fadeOut, sizeof fadeOut, "fade=t=out:st=%.3f:d=%.3f", seconds - fade, fade);
  args.insert(args.end(),
              {"-vf", std::string(fadeOut) + ",scale=iw*" + std::to_string(options.scale) + ":ih*" +
                          std::to_string(options.scale) + ":flags=neighbor"});
  args.insert(args.end(), {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-preset", "medium", "-tune",
                           "animation", "-crf", "20"});
  if (!wavPath.empty()) {
    std::snprintf(fadeOut, sizeof fadeOut, "afade=t=out:st=%.3f:d=%.3f", seconds - fade, fade);
    args.insert(args.end(), {"-af", fadeOut, "-c:a", "aac", "-b:a", "192k", "-shortest"});
  }
  const Container& container = containerOf(options.videoFile);
  if (container.indexAtFront) args.insert(args.end(), {"-movflags", "+faststart"});
  args.insert(args.end(), {"-f", container.format, output});
  return args;
}

// ffmpeg as a child reading raw frames from a pipe; it is killed should this process die.
struct Ffmpeg {
  pid_t pid = -1;
  int input = -1;  // the pipe's writing end
};

bool startFfmpeg(const std::vector<std::string>& args, Ffmpeg& ffmpeg) {
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) {
    std::fprintf(stderr, "vabrix-render: cannot start ffmpeg: %s\n", std::strerror(errno));
    return false;
  }
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    // The child: only calls that are safe after fork, then ffmpeg.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    dup2(ends[0], 0);
    signal(SIGPIPE, SIG_DFL);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(ends[0]);
  if (pid < 0) {
    close(ends[1]);
    std::fprintf(stderr, "vabrix-render: cannot start ffmpeg: %s\n", std::strerror(errno));
    return false;
  }
  ffmpeg.pid = pid;
  ffmpeg.input = ends[1];
  return true;
}

// Composes the frames and writes each to ffmpeg. False when ffmpeg stopped reading or a stop
// signal came.
bool pipeFrames(const RenderOptions& options, uint64_t frames, const Ffmpeg& ffmpeg) {
  const uint32_t height = memory::frameHeight();
  const size_t rowBytes = size_t{memory::frameWidth()} * surfaceBytesPerPixel();
  std::vector<uint8_t> picture(rowBytes * height);
  for (uint64_t frame = 0; frame < frames; ++frame) {
    if (stopRequested()) return false;
    renderOneFrame(frame);
    for (uint32_t y = 0; y < height; ++y) {
      std::memcpy(picture.data() + y * rowBytes, memory::frameRow(static_cast<int>(y)), rowBytes);
    }
    size_t done = 0;
    while (done < picture.size()) {
      const ssize_t put = write(ffmpeg.input, picture.data() + done, picture.size() - done);
      if (put < 0 && errno == EINTR && !stopRequested()) continue;
      if (put <= 0) return false;
      done += static_cast<size_t>(put);
    }
    if (!options.quiet) showProgress("video", frame + 1, frames);
  }
  return true;
}

// Ends ffmpeg's input and waits for it; killed at once when a stop signal comes (or came).
// Its exit status, or -1 when it did not exit normally.
int finishFfmpeg(Ffmpeg& ffmpeg) {
  close(ffmpeg.input);
  ffmpeg.input = -1;
  int status = 0;
  bool killed = false;
  for (;;) {
    if (stopRequested() && !killed) {
      kill(ffmpeg.pid, SIGKILL);
      killed = true;
    }
    const pid_t done = waitpid(ffmpeg.pid, &status, killed ? 0 : WNOHANG);
    if (done == ffmpeg.pid) break;
    if (done < 0 && errno != EINTR) return -1;
    if (done == 0) {
      const timespec pause{0, 20 * 1000 * 1000};
      nanosleep(&pause, nullptr);
    }
  }
  ffmpeg.pid = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// ffmpeg's exit status is not enough: the file must be there, not empty, and start as its
// container does. "" or the fault.
std::string finishedVideoFault(const std::string& path, const Container& container) {
  uint8_t head[16] = {};
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "ffmpeg reported success but wrote no file";
  struct stat st {};
  const bool sized = fstat(fd, &st) == 0;
  const ssize_t got = read(fd, head, sizeof head);
  close(fd);
  if (!sized || st.st_size == 0) return "ffmpeg reported success but wrote an empty file";
  if (got < static_cast<ssize_t>(container.magicAt + 4) ||
      std::memcmp(head + container.magicAt, container.magic, 4) != 0) {
    return std::string("ffmpeg reported success but the file is no ") + container.format +
           " file (" + std::to_string(st.st_size) + " bytes)";
  }
  return "";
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
  if (!checkFrameTargets(options)) return 1;
  if (options.depth == 16) {
    std::fprintf(stderr, "vabrix-render: depth 16 is drawn as 24 bits, as the intro does\n");
  }
  if (!setUpIntro(options)) return 1;
  // The frames go to a temporary folder and are moved into place once all are written.
  OutputFolder folder(options.pngDir);
  std::string fault;
  if (!folder.open(fault) || !writeFrames(options, folder) || !folder.commit(fault)) {
    if (!fault.empty()) {
      std::fprintf(stderr, "vabrix-render: %s: %s\n", options.pngDir.c_str(), fault.c_str());
    }
    return 1;
  }
  std::fprintf(stderr, "vabrix-render: wrote %u frames to %s\n", options.frameCount,
               options.pngDir.c_str());
  return 0;
#endif
}

int renderVideo(const RenderOptions& options) {
  const std::string& target = options.videoFile;
  if (!onPath("ffmpeg")) {
    std::fprintf(stderr,
                 "vabrix-render: ffmpeg is not installed (not found on the PATH); install it "
                 "(for example: apt-get install ffmpeg) or write the frames as PNG files with "
                 "--frames N --png DIR\n");
    return 1;
  }
  // The sound and the video are made in a private folder beside the target and removed with
  // it; the finished video then takes the target's place.
  std::string fault;
  TemporaryFolder work;
  if (!checkOutputFile(target, fault) || !work.createBeside(target, fault)) {
    std::fprintf(stderr, "vabrix-render: %s: %s\n", target.c_str(), fault.c_str());
    return 1;
  }
  const uint64_t frames = videoFrameCount(options);
  const std::string wavPath = work.path() + "/sound.wav";
  const bool withSound = renderVideoSound(options, frames, wavPath);
  if (stopRequested()) return 1;

  if (options.depth == 16) {
    std::fprintf(stderr, "vabrix-render: depth 16 is drawn as 24 bits, as the intro does\n");
  }
  if (!setUpIntro(options)) return 1;
  const Container& container = containerOf(target);
  const std::string videoPath = work.path() + "/video" + container.extension;
  // A failing ffmpeg shows as a failed write rather than ending this process.
  signal(SIGPIPE, SIG_IGN);
  Ffmpeg ffmpeg;
  if (!startFfmpeg(ffmpegArguments(options, frames, withSound ? wavPath : "", videoPath), ffmpeg)) {
    return 1;
  }
  const bool piped = pipeFrames(options, frames, ffmpeg);
  const int status = finishFfmpeg(ffmpeg);
  if (stopRequested()) return 1;
  if (!piped || status != 0) {
    std::fprintf(stderr, "vabrix-render: ffmpeg failed to write %s (%s)\n", target.c_str(),
                 status > 0    ? ("exit status " + std::to_string(status)).c_str()
                 : status == 0 ? "it stopped reading the frames"
                               : "it was ended by a signal");
    return 1;
  }
  if (fault = finishedVideoFault(videoPath, container);
      !fault.empty() || !placeFile(videoPath, target, fault)) {
    std::fprintf(stderr, "vabrix-render: %s: %s\n", target.c_str(), fault.c_str());
    return 1;
  }
  std::fprintf(stderr,
               "vabrix-render: wrote %s (%.2f s, %ux%u scaled %ux, 60 frames per second%s)\n",
               target.c_str(), static_cast<double>(frames) / kFramesPerSecond, memory::frameWidth(),
               memory::frameHeight(), options.scale, withSound ? ", with the song" : ", silent");
  return 0;
}
