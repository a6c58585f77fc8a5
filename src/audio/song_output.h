// The song and its output together: openSong loads the song and opens the output stream,
// closeSong ends playback and releases both.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

// Opens an XM file image of size bytes into the player's memory form and sets up the output
// stream. Returns one of OpenResult (music/player.h); a rate of 0 or an amplification above
// kMaxAmplification is refused before anything else is done. The song data is given back
// (sysFreeBlock) unless the options keep it.
int32_t openSong(const uint8_t* song, uint32_t size, char* titleOut, WindowHandle window,
                 uint32_t rate, uint32_t options, uint32_t amplification);

// Stops playback and releases the stream and the song's memory; nothing when no song is open.
void closeSong();
