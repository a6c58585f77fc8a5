// vabrix-render --song: the embedded song or an XM file rendered to a WAV file.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "intro/embedded_assets.h"
#include "music/player.h"
#include "render/render_options.h"
#include "render/song_pcm.h"

namespace {

int fail(const std::string& message) {
  std::fprintf(stderr, "vabrix-render: %s\n", message.c_str());
  return 1;
}

bool readFile(const std::string& name, std::vector<uint8_t>& bytes, std::string& fault) {
  std::FILE* file = std::fopen(name.c_str(), "rb");
  if (file == nullptr) {
    fault = std::strerror(errno);
    return false;
  }
  uint8_t block[65536];
  size_t got = 0;
  while ((got = std::fread(block, 1, sizeof block, file)) > 0) {
    bytes.insert(bytes.end(), block, block + got);
    if (bytes.size() > 0xFFFFFFFFu) {
      std::fclose(file);
      fault = "larger than 4 GiB";
      return false;
    }
  }
  const bool readError = std::ferror(file) != 0;
  if (readError) fault = std::strerror(errno);
  std::fclose(file);
  return !readError;
}

// What is wrong with a song that the player refused: the signature, else its structure.
std::string refusal(const uint8_t* song, uint32_t size) {
  static const char kMagic[] = "Extended Module: ";
  if (size < 38) return "too short for an XM header (" + std::to_string(size) + " bytes)";
  if (std::memcmp(song, kMagic, 17) != 0)
    return "not an XM file (no \"Extended Module: \" at its start)";
  if (song[37] != 0x1A) return "not an XM file (byte 37 is not 0x1A)";
  return "refused by the XM loader: its header, patterns or instruments run past the end of the "
         "file or beyond the player's limits (1..32 channels, 1..256 patterns of at most 256 rows, "
         "a tempo of at least 1)";
}

void put16(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

// The 44-byte header of a PCM WAV file of dataBytes bytes.
std::vector<uint8_t> wavHeader(uint32_t rate, uint16_t channels, uint32_t dataBytes) {
  std::vector<uint8_t> h;
  const uint16_t blockAlign = static_cast<uint16_t>(channels * 2);
  h.insert(h.end(), {'R', 'I', 'F', 'F'});
  put32(h, 36 + dataBytes);
  h.insert(h.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put32(h, 16);
  put16(h, 1);  // PCM
  put16(h, channels);
  put32(h, rate);
  put32(h, rate * blockAlign);
  put16(h, blockAlign);
  put16(h, 16);
  h.insert(h.end(), {'d', 'a', 't', 'a'});
  put32(h, dataBytes);
  return h;
}

}  // namespace

int renderSong(const RenderOptions& options) {
  std::vector<uint8_t> file;
  const uint8_t* song = kSongXm;
  uint32_t size = kSongXmSize;
  const std::string name = options.songFile.empty() ? "the embedded song" : options.songFile;
  if (!options.songFile.empty()) {
    std::string fault;
    if (!readFile(options.songFile, file, fault)) {
      return fail("cannot read " + options.songFile + ": " + fault);
    }
    song = file.data();
    size = static_cast<uint32_t>(file.size());
  }

  SongPcmSettings settings;
  settings.rate = options.rate;
  settings.stereo = options.stereo;
  settings.amplification = options.amplification;
  settings.frames = uint64_t{options.seconds} * options.rate;
  const uint32_t frameBytes = options.stereo ? 4 : 2;
  if (settings.frames * frameBytes > 0xFFFFFFFFu - 36) {
    return fail("--seconds " + std::to_string(options.seconds) +
                " makes the WAV data larger than a WAV file can hold");
  }
  const auto dataBytes = static_cast<uint32_t>(settings.frames * frameBytes);

  std::FILE* out = std::fopen(options.wavFile.c_str(), "wb");
  if (out == nullptr) return fail("cannot write " + options.wavFile + ": " + std::strerror(errno));
  const std::vector<uint8_t> header = wavHeader(options.rate, options.stereo ? 2 : 1, dataBytes);
  bool writeFailed = std::fwrite(header.data(), 1, header.size(), out) != header.size();

  std::string error;
  const int32_t result = renderSongPcm(
      song, size, settings,
      [&](const uint8_t* bytes, uint32_t length, uint64_t framesDone) {
        if (std::fwrite(bytes, 1, length, out) != length) {
          writeFailed = true;
          return false;
        }
        if (options.progress) showProgress("song", framesDone, settings.frames);
        return true;
      },
      error);
  const bool closeFailed = std::fclose(out) != 0;

  if (result != 0) {
    std::remove(options.wavFile.c_str());
    if (writeFailed) return fail("cannot write " + options.wavFile + ": " + std::strerror(errno));
    switch (result) {
      case OpenResult::kNotASong:
        return fail(name + ": " + refusal(song, size));
      case OpenResult::kOutOfMemory:
        return fail(name + ": not enough memory to open it");
      case OpenResult::kNoOutputRate:
        return fail("the output rate must be above 0 frames per second");
      case OpenResult::kAmplificationTooHigh:
        return fail("the amplification " + std::to_string(options.amplification) +
                    " is above the player's largest, " + std::to_string(kMaxAmplification));
      case -1:
        return fail(name + ": " + error);
      default:
        return fail(name + ": the output stream could not be set up (result " +
                    std::to_string(result) + ")");
    }
  }
  if (writeFailed || closeFailed) {
    std::remove(options.wavFile.c_str());
    return fail("cannot write " + options.wavFile + ": " + std::strerror(errno));
  }
  return 0;
}
