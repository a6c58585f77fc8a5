// Stopping a render from outside: SIGINT, SIGTERM and SIGHUP. The handler only notes the
// signal; the render loops look at it between pieces of work (a frame, a part of the song, a
// block read) and give up through their ordinary failure paths, so that every temporary file
// and folder is removed and ffmpeg is stopped and reaped. The program then exits with 128 plus
// the signal's number (130, 143, 129). Signals after the first are noted and change nothing, so
// that the clean-up runs to its end. A signal ignored when the program starts stays ignored.
#pragma once

// Installs the handler for the three signals (without SA_RESTART: a blocked read or wait
// returns early).
void catchStopSignals();

// The first stop signal received, or 0.
int stopSignal();

inline bool stopRequested() {
  return stopSignal() != 0;
}
