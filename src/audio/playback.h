// Playback control used by the loader shell.
#pragma once

#include <cstdint>

// Rewinds the song, starts the mixing thread and the output. 0 playing, 1 refused,
// 2 thread not created, 3 output not started.
int32_t startPlayback();

// Silences the output and ends the mixing thread; nothing unless playing.
void stopPlayback();
