// Playback control used by the loader shell, and the mixing thread.
#pragma once

#include <cstdint>

// Rewinds the song, starts the mixing thread and the output. 0 playing, 1 refused,
// 2 thread not created, 3 output not started.
int32_t startPlayback();

// Silences the output and ends the mixing thread; nothing unless playing. When it returns no
// fill runs any more, the buffer is not locked and the thread is released.
void stopPlayback();

// The mixing thread: waits for either notification and fills the half just played, until
// stopPlayback asks it to end.
void mixingThread();

// One pass of the mixing thread: waits for either notification and fills the half just
// played; false once stopPlayback has asked the thread to end. A host without threads runs
// the thread cooperatively by calling it when a notification is due.
bool mixingStep();
