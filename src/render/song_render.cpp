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
#include "render/render_progress.h"
#include "render/render_stop.h"
#include "render/song_pcm.h"

namespace {

// Always returns 1: `return fail(...)` gives the exit code, and `fail(...) == 0` gives false for
// the bool helpers.
int fail(const std::string& message) {
  std::fprintf(stderr, "vabrix-render: %s\n", message.c_str());
  return 1;
}

void put16(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}
// Little-endian, low half first: 44100 is written as the bytes 44 AC 00 00.
void put32(std::vector<uint8_t>& out, uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

// The 44-byte header of a PCM WAV file of dataBytes bytes.
std::vector<uint8_t> wavHeader(uint32_t rate, uint16_t channels, uint32_t dataBytes) {
  std::vector<uint8_t> h;
  const uint16_t blockAlign = static_cast<uint16_t>(channels * 2);
  h.insert(h.end(), {'R', 'I', 'F', 'F'});
  // The RIFF size counts everything after this field: 4 for WAVE, 24 for the fmt chunk, 8 for the
  // data chunk's header, then the data.
  put32(h, 36 + dataBytes);
  h.insert(h.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put32(h, 16);
  put16(h, 1);  // PCM
  put16(h, channels);
  put32(h, rate);
  // The byte rate: at 44100 Hz stereo, 44100 x 4 = 176400.
  put32(h, rate * blockAlign);
  put16(h, blockAlign);
  put16(h, 16);
  h.insert(h.end(), {'d', 'a', 't', 'a'});
  put32(h, dataBytes);
  return h;
}

// The song to play: the embedded one, or a file read whole.
struct SongInput {
  std::vector<uint8_t> file;
  // Set to the embedded song by default; readSong points data into file, so the SongInput must
  // outlive every use of data.
  const uint8_t* data = kSongXm;
  uint32_t size = kSongXmSize;
  std::string name = "the embedded song";
  FileIdentity identity;
};

// Reads the song file, if one is named. False after the message.
bool readSong(const RenderOptions& options, SongInput& input) {
  if (options.songFile.empty()) return true;
  input.name = options.songFile;
  std::string fault;
  // A read cut short by a stop signal prints nothing; the caller turns the stop into the signal's
  // exit code.
  if (!readInput(options.songFile, input.file, fault, &input.identity)) {
    if (!stopRequested()) fail(options.songFile + ": " + fault);
    return false;
  }
  input.data = input.file.data();
  input.size = static_cast<uint32_t>(input.file.size());
  return true;
}

// The amplification: --amp's, the intro's for the embedded song, or the one measured for a
// song file (a first pass with its own progress bar). The song is checked first, so that a
// refused one fails before any output. False after the message (or on a stop signal).
bool chooseAmplification(const RenderOptions& options, const SongInput& input,
                         SongPcmSettings& settings) {
  // The check opens at amplification 1, so it tests the song alone; an --amp above the player's
  // largest is reported later, by writeWav's open.
  settings.amplification = 1;
  if (const int32_t opened = checkSongPcm(input.data, input.size, settings); opened != 0) {
    // A refusal is reported even with quietLoad; the generic message is added only when the report
    // names no loader issue.
    printLoadReport(input.name);
    if (loadReport.refusal.issue == LoadIssue::kNone) {
      fail(input.name + ": " + describeOpenResult(opened));
    }
    return false;
  }
  if (!options.quietLoad) printLoadReport(input.name);
  settings.amplification = options.ampGiven ? options.amplification : kIntroAmplification;
  // --amp wins, the embedded song keeps the intro's value, and only a song file is measured.
  if (options.ampGiven || options.songFile.empty()) return true;
  std::string error;
  // `most` is kIntroAmplification, so a measured value never exceeds the intro's.
  settings.amplification = measureAmplification(
      input.data, input.size, settings, kIntroAmplification,
      [&](uint64_t framesDone) {
        if (!options.quiet) showProgress("measure", framesDone, settings.frames);
      },
      error, [] { return !stopRequested(); });
  // 0 means a fault or a stop; only a fault is reported.
  if (settings.amplification == 0 && !stopRequested()) fail(input.name + ": " + error);
  return settings.amplification != 0;
}

// Renders the song into the WAV file, counting the samples at full scale. False after the
// message (or on a stop signal, without one).
bool writeWav(const RenderOptions& options, const SongInput& input, const SongPcmSettings& settings,
              uint64_t& clipped) {
  OutputFile out(options.wavFile);
  std::string fault;
  if (!out.open(fault, ".wav")) return fail(options.wavFile + ": " + fault) == 0;
  // Fits in 32 bits: renderSong refused any frame count whose data passes 0xFFFFFFFF - 36 bytes.
  const auto dataBytes = static_cast<uint32_t>(settings.frames * (options.stereo ? 4 : 2));
  const std::vector<uint8_t> header = wavHeader(options.rate, options.stereo ? 2 : 1, dataBytes);
  // The header can carry the final sizes up front, because renderSongPcm delivers exactly
  // settings.frames frames.
  out.write(header.data(), header.size());
  std::string error;
  const int32_t result = renderSongPcm(
      input.data, input.size, settings,
      [&](const uint8_t* bytes, uint32_t length, uint64_t framesDone) {
        for (uint32_t i = 0; i + 1 < length; i += 2) {
          const auto v = static_cast<int16_t>(bytes[i] | (bytes[i + 1] << 8));
          // Values at either end of the 16-bit range are counted as clipped.
          clipped += (v == 32767 || v == -32768) ? 1 : 0;
        }
        // Returning false makes renderSongPcm give -1; the checks after the render tell a stop, a
        // write fault and a render fault apart.
        if (stopRequested() || !out.write(bytes, length)) return false;
        if (!options.quiet) showProgress("song", framesDone, settings.frames);
        return true;
      },
      error);
  // On a stop the function returns without a commit and without a message.
  if (stopRequested()) return false;
  if (result != 0) {
    // A write fault also shows up as -1 from the render, so the file's own fault is checked first
    // and named in the message.
    if (!out.fault().empty())
      return fail("cannot write " + options.wavFile + ": " + out.fault()) == 0;
    return fail(input.name + ": " + (result == -1 ? error : describeOpenResult(result))) == 0;
  }
  // The commit comes only after every piece was written; its failure is reported as a write fault.
  if (!out.commit(fault)) return fail("cannot write " + options.wavFile + ": " + fault) == 0;
  return true;
}

void reportWav(const RenderOptions& options, const SongPcmSettings& settings, uint64_t clipped) {
  // values counts single samples, frames times channels, the same unit in which clipped is
  // counted.
  const uint64_t values = settings.frames * (options.stereo ? 2 : 1);
  if (!options.quietLoad) {
    std::fprintf(
        stderr, "vabrix-render: wrote %s: %llu frames, %u Hz %s, amplification %u%s\n",
        options.wavFile.c_str(), static_cast<unsigned long long>(settings.frames), options.rate,
        options.stereo ? "stereo" : "mono", settings.amplification,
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
}

}  // namespace

int renderSong(const RenderOptions& options) {
  SongInput input;
  if (!readSong(options, input)) return 1;
  SongPcmSettings settings;
  settings.rate = options.rate;
  settings.stereo = options.stereo;
  settings.frames =
      options.frameTotal != 0 ? options.frameTotal : uint64_t{options.seconds} * options.rate;
  // Example: at 44100 Hz stereo 24347 seconds fit, while 24348 seconds make 4294987200 bytes,
  // above 4294967259, and are refused.
  if (settings.frames * (options.stereo ? 4 : 2) > 0xFFFFFFFFu - 36) {
    return fail("--seconds " + std::to_string(options.seconds) +
                " makes the WAV data larger than a WAV file can hold");
  }
  std::string fault;
  // The output is checked before any rendering, with the input's identity given, so a bad output
  // name fails before the amplification pass.
  if (!checkOutputFile(options.wavFile, fault, &input.identity)) {
    return fail(options.wavFile + ": " + fault);
  }
  // The amplification is chosen, with its load report, before writeWav opens the output, so a
  // refused song or a stop here leaves no output opened.
  if (!chooseAmplification(options, input, settings)) return 1;
  uint64_t clipped = 0;
  if (!writeWav(options, input, settings, clipped)) return 1;
  // The report runs only after a write that completed and was committed.
  reportWav(options, settings, clipped);
  return 0;
}
