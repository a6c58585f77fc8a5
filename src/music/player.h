// The music player's tables, openSong's results and the song's loading.
#pragma once

#include <cstdint>

// Builds the pitch and waveform tables; once, before the first openSong.
void buildPlayerTables();

// openSong's results.
namespace OpenResult {
inline constexpr int32_t kOpened = 0;
inline constexpr int32_t kOutOfMemory = 4;
inline constexpr int32_t kNotASong = 5;  // not an XM song this player can open
// The output stream could not be set up: the device or its buffer, a notification event, or the
// buffer's notification interface.
inline constexpr int32_t kNoSoundBuffer = 6;
inline constexpr int32_t kNoNotifyEvent = 7;
inline constexpr int32_t kNoNotification = 8;
inline constexpr int32_t kNoOutputRate = 9;  // an output rate of 0 output frames per second
inline constexpr int32_t kAmplificationTooHigh = 10;  // above kMaxAmplification
}  // namespace OpenResult

// The largest amplification: a voice's volume is at most 64 x amplification, and the mixer's
// product of a sample value (down to -32768) and that volume must fit a signed 32-bit value, so
// 32768 x 64 x 1024 = 2^31 is the limit.
inline constexpr uint32_t kMaxAmplification = 1024;

// The song's loading, in the two parts openSong (audio/song_output.h) runs around opening the
// output stream. The first checks the image and builds the memory form up to the patterns: one of
// OpenResult (kOpened, kNoOutputRate, kAmplificationTooHigh, kNotASong, kOutOfMemory); a rate of 0
// or an amplification above kMaxAmplification is refused before anything else is done.
int32_t loadSongPatterns(const uint8_t* song, uint32_t size, char* titleOut, uint32_t rate,
                         uint32_t options, uint32_t amplification);

// The second part: the player flags for the options, then the instruments and samples; kOpened
// (the song is ready to play) or kOutOfMemory.
int32_t loadSongInstruments(uint32_t options, uint32_t amplification);

// Gives back all the memory a load took and marks the player songless; the one way a song's
// memory is released, after a failed load and when a song is closed.
void releaseSongMemory();
