// The music player's entry points used by the display set-up and the shutdown.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

// Builds the pitch and waveform tables; once, before the first openSong.
void buildPlayerTables();

// Opens an XM file image of size bytes into the player's memory form and sets up the output
// stream. Results: 0 success, 4 out of memory, 5 not a playable XM song, 6 to 8 output stream.
int32_t openSong(const uint8_t* song, uint32_t size, char* titleOut, WindowHandle window,
                 uint32_t rate, uint32_t options, uint32_t amplification);

// Stops playback and releases the stream and the song's memory; nothing when no song is open.
void closeSong();
