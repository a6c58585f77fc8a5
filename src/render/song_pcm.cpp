// Offline song rendering on the memory output.
#include "render/song_pcm.h"

#include <algorithm>
#include <vector>

#include "audio/output_stream.h"
#include "audio/playback.h"
#include "audio/song_output.h"
#include "music/module.h"
#include "music/player.h"
#include "music/tick_engine.h"
#include "platform/memory/memory_platform.h"

namespace {

// The intro's options (16-bit, two-second buffer, high priority, song kept), mono or stereo.
constexpr uint32_t kRenderOptions = OpenOption::k16Bit | OpenOption::kLongBuffer |
                                    OpenOption::kHighPriority | OpenOption::kKeepSong;

}  // namespace

// Every path after a successful open reaches stopPlayback and closeSong; result stays 0 only while
// each step succeeds, and the loop's condition skips all copying once a step has failed.
int32_t renderSongPcm(const uint8_t* song, uint32_t size, const SongPcmSettings& settings,
                      const PcmSink& sink, std::string& error) {
  memory::resetSound();
  buildPlayerTables();
  const uint32_t options = kRenderOptions | (settings.stereo ? OpenOption::kStereo : 0);
  const int32_t opened =
      openSong(song, size, nullptr, nullptr, settings.rate, options, settings.amplification);
  if (opened != 0) return opened;

  // The output signals the start of the buffer when it starts playing, so the thread renders
  // the second half at once, as on a device.
  int32_t result = 0;
  if (const int32_t started = startPlayback(); started != StartResult::kPlaying) {
    error = "playback did not start (result " + std::to_string(started) + ")";
    result = -1;
  }
  // waitForWrites is given the total number of fills expected so far: two once playback starts,
  // then one more for each half played through.
  int fills = 2;
  if (result == 0 && !memory::waitForWrites(fills)) {
    error = "the mixing thread did not fill the buffer";
    result = -1;
  }

  // The second notify offset is where the second half begins, so it is the size of one half in
  // bytes; the halves sit at offsets 0 and halfBytes.
  const uint32_t halfBytes = outputStream.notifyOffsets[1];
  const uint32_t frameBytes = settings.stereo ? 4 : 2;
  // Example: 44100 stereo frames make 176400 bytes; the last piece is cut to what remains, so
  // exactly settings.frames frames reach the sink.
  const uint64_t totalBytes = settings.frames * frameBytes;
  std::vector<uint8_t> piece(halfBytes);
  uint64_t written = 0;
  uint32_t half = 0;
  while (result == 0 && written < totalBytes) {
    // The half the play position enters next holds its latest fill; the thread is idle.
    const auto size = static_cast<uint32_t>(std::min<uint64_t>(halfBytes, totalBytes - written));
    memory::readSound(half * halfBytes, size, piece.data());
    written += size;
    // The sink gets the running frame total for its progress; a false return ends the loop with -1
    // and the message below.
    if (!sink(piece.data(), size, written / frameBytes)) {
      error = "the output could not be written";
      result = -1;
      break;
    }
    // After the last piece nothing is played or awaited, so the thread is never asked for a fill
    // that would not be read.
    if (written >= totalBytes) break;
    // Playing this half through signals its end, and the thread renders it anew.
    memory::playSound(halfBytes);
    if (!memory::waitForWrites(++fills)) {
      error = "the mixing thread did not fill the buffer";
      result = -1;
    }
    // The halves alternate 0, 1, 0, 1, so the buffer is read in the order it is played.
    half ^= 1;
  }
  stopPlayback();
  closeSong();
  return result;
}

std::string describeOpenResult(int32_t result) {
  switch (result) {
    case OpenResult::kNotASong:
      return "refused by the XM loader";
    case OpenResult::kOutOfMemory:
      return "not enough memory to open it";
    case OpenResult::kNoOutputRate:
      return "the output rate must be above 0 frames per second";
    case OpenResult::kAmplificationTooHigh:
      return "the amplification is above the player's largest, " +
             std::to_string(kMaxAmplification);
    default:
      return "the output stream could not be set up (result " + std::to_string(result) + ")";
  }
}

// The same reset, tables and open options as renderSongPcm, but no playback is started before the
// song is closed again.
int32_t checkSongPcm(const uint8_t* song, uint32_t size, const SongPcmSettings& settings) {
  memory::resetSound();
  buildPlayerTables();
  const uint32_t options = kRenderOptions | (settings.stereo ? OpenOption::kStereo : 0);
  const int32_t opened =
      openSong(song, size, nullptr, nullptr, settings.rate, options, settings.amplification);
  closeSong();
  return opened;
}

uint64_t songPassFrames(const uint8_t* song, uint32_t size, uint32_t rate, uint64_t limit) {
  memory::resetSound();
  buildPlayerTables();
  // Only playTick runs here, so the count comes from the tick timing; nothing is mixed or read
  // from the output.
  if (openSong(song, size, nullptr, nullptr, rate, kRenderOptions, 7) != 0) return 0;
  rewindSong();
  uint64_t frames = 0;
  int32_t lastOrder = -1;
  while (frames < limit) {
    playTick();
    // The order index falling below the last one seen means the song wrapped to its restart
    // position; that tick is not counted.
    if (static_cast<int32_t>(playedRow.order) < lastOrder) break;
    lastOrder = playedRow.order;
    // Each tick adds the frames it lasts: at 882 frames per tick, a row of 6 ticks adds 5292
    // frames.
    frames += module.samplesPerTick;
    if (module.songEnded) break;  // F00: the song stops here
  }
  closeSong();
  // The last tick counted can pass the limit; the result is cut back to it.
  return std::min(frames, limit);
}

uint32_t measureAmplification(const uint8_t* song, uint32_t size, SongPcmSettings settings,
                              uint32_t most, const std::function<void(uint64_t)>& progress,
                              std::string& error, const std::function<bool()>& keepGoing) {
  // settings is a copy, so mixing at amplification 1 here does not reach the caller's settings.
  settings.amplification = 1;
  uint32_t peak = 0;
  const int32_t result = renderSongPcm(
      song, size, settings,
      [&](const uint8_t* bytes, uint32_t length, uint64_t framesDone) {
        for (uint32_t i = 0; i + 1 < length; i += 2) {
          // Each little-endian 16-bit value is checked; in stereo left and right count alike, and
          // -32768 gives a magnitude of 32768.
          const int32_t v = static_cast<int16_t>(bytes[i] | (bytes[i + 1] << 8));
          peak = std::max<uint32_t>(peak, static_cast<uint32_t>(v < 0 ? -v : v));
        }
        if (progress) progress(framesDone);
        // With no keepGoing the pass runs to the end; when it says no, the sink returns false and
        // renderSongPcm gives -1, so 0 is returned below.
        return !keepGoing || keepGoing();
      },
      error);
  if (result != 0) {
    // -1 already carries its fault in error; any other result is openSong's and gets a message
    // here.
    if (result != -1) error = "the song did not open (result " + std::to_string(result) + ")";
    return 0;
  }
  // Example: peak 4680 gives 32766 / 4681 = 6 in integer division, and 6 x 4681 = 28086 stays
  // below full scale; a silent song gives 32766, so `most` decides; `most` of 0 acts as 1.
  return std::clamp<uint32_t>(32766 / (peak + 1), 1, std::max<uint32_t>(most, 1));
}
