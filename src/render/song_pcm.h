// The song as PCM, rendered offline through the player's open, tick, mix and fill code on the
// memory output: the mixing thread fills each half as the output's play position leaves it, and
// the halves are taken in play order, so the bytes are those a device would play from its start.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

struct SongPcmSettings {
  uint64_t frames = 0;  // exactly this many output frames
  uint32_t rate = 44100;
  bool stereo = false;
  uint32_t amplification = 7;
};

// Receives the PCM in play order, in pieces (16-bit little-endian, left before right), and the
// frames done so far; returns false to give up (the render then fails with its message).
using PcmSink = std::function<bool(const uint8_t* bytes, uint32_t size, uint64_t framesDone)>;

// Opens the XM image (the player's tables are built first), plays it and hands settings.frames
// frames to the sink. 0 on success; otherwise openSong's result (one of OpenResult), or -1 with
// the fault in error.
int32_t renderSongPcm(const uint8_t* song, uint32_t size, const SongPcmSettings& settings,
                      const PcmSink& sink, std::string& error);

// What one of openSong's results other than kOpened means, for the renderer's messages.
std::string describeOpenResult(int32_t result);

// Opens the song as renderSongPcm would and closes it again: the loader's result, with its
// report in loadReport.
int32_t checkSongPcm(const uint8_t* song, uint32_t size, const SongPcmSettings& settings);

// Output frames of one pass of the song at the rate: from its start until the order position
// first moves backwards (the song wraps to its restart position), at most `limit` frames.
// 0 when the song does not open.
uint64_t songPassFrames(const uint8_t* song, uint32_t size, uint32_t rate, uint64_t limit);

// The amplification at which the song's first settings.frames frames stay below full scale:
// one pass at amplification 1 finds the peak magnitude p; as the mix is linear in the
// amplification (a value at amplification a is at most a x (p + 1)), the result is the largest
// a with a x (p + 1) < 32767, at most `most`, at least 1. 0 with the fault in error; also 0
// when `keepGoing` (asked after each piece) says no.
uint32_t measureAmplification(const uint8_t* song, uint32_t size, SongPcmSettings settings,
                              uint32_t most, const std::function<void(uint64_t)>& progress,
                              std::string& error, const std::function<bool()>& keepGoing = {});
