// The music player's entry points used by the display set-up and the shutdown.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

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
inline constexpr int32_t kNoOutputRate = 9;           // an output rate of 0 frames per second
inline constexpr int32_t kAmplificationTooHigh = 10;  // above kMaxAmplification
}  // namespace OpenResult

// The largest amplification: a voice's volume is at most 64 x amplification, and the mixer's
// product of a frame (down to -32768) and that volume must fit a signed 32-bit value, so
// 32768 x 64 x 1024 = 2^31 is the limit.
inline constexpr uint32_t kMaxAmplification = 1024;

// Opens an XM file image of size bytes into the player's memory form and sets up the output
// stream. Returns one of OpenResult; a rate of 0 or an amplification above kMaxAmplification is
// refused before anything else is done (the song data is still released unless kept).
int32_t openSong(const uint8_t* song, uint32_t size, char* titleOut, WindowHandle window,
                 uint32_t rate, uint32_t options, uint32_t amplification);

// Stops playback and releases the stream and the song's memory; nothing when no song is open.
void closeSong();
