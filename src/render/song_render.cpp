// vabrix-render --song: the embedded song or an XM file rendered to a WAV file.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "embedded/embedded_assets.h"
#include "music/load_report.h"
#include "music/player.h"
#include "render/render_files.h"
#include "render/render_options.h"
#include "render/song_pcm.h"

namespace {

int fail(const std::string& message) {
  std::fprintf(stderr, "vabrix-render: %s\n", message.c_str());
  return 1;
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
    if (!readInput(options.songFile, file, fault)) return fail(options.songFile + ": " + fault);
    song = file.data();
    size = static_cast<uint32_t>(file.size());
  }

  SongPcmSettings settings;
  settings.rate = options.rate;
  settings.stereo = options.stereo;
  settings.frames =
      options.frameTotal != 0 ? options.frameTotal : uint64_t{options.seconds} * options.rate;
  const uint32_t frameBytes = options.stereo ? 4 : 2;
  if (settings.frames * frameBytes > 0xFFFFFFFFu - 36) {
    return fail("--seconds " + std::to_string(options.seconds) +
                " makes the WAV data larger than a WAV file can hold");
  }
  const auto dataBytes = static_cast<uint32_t>(settings.frames * frameBytes);
  std::string fault;
  if (!checkOutputFile(options.wavFile, fault)) return fail(options.wavFile + ": " + fault);

  // The song is checked (and, without --amp for a song file, measured) before any output.
  settings.amplification = 1;
  if (const int32_t opened = checkSongPcm(song, size, settings); opened != 0) {
    printLoadReport(name);
    if (loadReport.refusal.issue != LoadIssue::kNone) return 1;
    return fail(name + ": " + describeOpenResult(opened));
  }
  if (!options.quietLoad) printLoadReport(name);
  uint32_t amplification = options.amplification;
  if (!options.ampGiven) {
    amplification = kIntroAmplification;
    if (!options.songFile.empty()) {
      std::string error;
      amplification = measureAmplification(
          song, size, settings, kIntroAmplification,
          [&](uint64_t framesDone) {
            if (options.progress) showProgress("measure", framesDone, settings.frames);
          },
          error);
      if (amplification == 0) return fail(name + ": " + error);
    }
  }
  settings.amplification = amplification;

  OutputFile out(options.wavFile);
  if (!out.open(fault, ".wav")) return fail(options.wavFile + ": " + fault);
  const std::vector<uint8_t> header = wavHeader(options.rate, options.stereo ? 2 : 1, dataBytes);
  out.write(header.data(), header.size());

  uint64_t clipped = 0;
  std::string error;
  const int32_t result = renderSongPcm(
      song, size, settings,
      [&](const uint8_t* bytes, uint32_t length, uint64_t framesDone) {
        for (uint32_t i = 0; i + 1 < length; i += 2) {
          const auto v = static_cast<int16_t>(bytes[i] | (bytes[i + 1] << 8));
          clipped += (v == 32767 || v == -32768) ? 1 : 0;
        }
        if (!out.write(bytes, length)) return false;
        if (options.progress) showProgress("song", framesDone, settings.frames);
        return true;
      },
      error);
  if (result != 0) {
    if (!out.fault().empty()) return fail("cannot write " + options.wavFile + ": " + out.fault());
    return fail(name + ": " + (result == -1 ? error : describeOpenResult(result)));
  }
  if (!out.commit(fault)) return fail("cannot write " + options.wavFile + ": " + fault);

  const uint64_t values = settings.frames * (options.stereo ? 2 : 1);
  if (!options.quietLoad) {
    std::fprintf(
        stderr, "vabrix-render: wrote %s: %llu frames, %u Hz %s, amplification %u%s\n",
        options.wavFile.c_str(), static_cast<unsigned long long>(settings.frames), options.rate,
        options.stereo ? "stereo" : "mono", amplification,
        options.ampGiven ? "" : (options.songFile.empty() ? " (the intro's)" : " (measured)"));
  }
  if (clipped != 0) {
    std::fprintf(stderr,
                 "vabrix-render: %s: %llu of %llu samples (%.3f%%) at full scale, clipped; a lower "
                 "--amp avoids it\n",
                 options.wavFile.c_str(), static_cast<unsigned long long>(clipped),
                 static_cast<unsigned long long>(values), 100.0 * double(clipped) / double(values));
  } else if (!options.quietLoad) {
    std::fprintf(stderr, "vabrix-render: %s: no sample clipped\n", options.wavFile.c_str());
  }
  return 0;
}
