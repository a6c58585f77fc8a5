// vabrix-play's terminal: single keys from standard input (no line mode, no echo) and the view
// on the alternate screen with the cursor hidden, both undone on every way out: a normal end,
// SIGINT, SIGTERM, SIGHUP (noted by vabrix-render's stop-signal handler: the main loop ends), a
// fatal signal, and around a stop (Ctrl-Z).
#pragma once

#include <csignal>
#include <string>

namespace terminal {

// Takes the terminal: keys from standard input when it is a terminal (`keys`), the view on
// standard output when it is one (`view`). Installs the signal handlers either way.
void enter(bool keys, bool view);

// Gives the terminal back as it was; also safe to call more than once and from a handler.
void leave();

// The first signal (SIGINT, SIGTERM or SIGHUP) that asked the program to end, 0 before one came.
int quitSignalNumber();
inline bool quitRequested() {
  return quitSignalNumber() != 0;
}

// Set when a stop and continue has redrawn the screen's contents away.
bool takeRedraw();

// Reads the bytes standard input has ready, waiting at most timeoutMs for the first; a lone ESC
// waits a little longer for the rest of a key sequence. Empty on timeout or a signal.
std::string readKeys(int timeoutMs);

// Writes all of text to standard output.
void write(const std::string& text);

// The terminal's columns and rows (80 x 24 when unknown).
void size(int& columns, int& rows);

}  // namespace terminal
