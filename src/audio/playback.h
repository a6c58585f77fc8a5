// Playback control used by the shell, and the mixing thread.
#pragma once

#include <cstdint>

// startPlayback's results.
namespace StartResult {
inline constexpr int32_t kPlaying = 0;
inline constexpr int32_t kRefused = 1;  // no song open, or already playing
inline constexpr int32_t kNoThread = 2;
inline constexpr int32_t kOutputNotStarted = 3;
}  // namespace StartResult

// Rewinds the song, starts the mixing thread and the output; one of StartResult.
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
