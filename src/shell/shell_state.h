// The shell's global record and its entry points.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

struct ShellState {
  int32_t exitState = 0;  // 0 running, 1 ESC, 2 left released, 3 right released, -1 shut down now
  uint32_t targetRate = 60;  // frames composed for each second of wall time, on every display
  uint32_t frameCount = 0;   // frames composed since the last measurement
  uint32_t lastMeasureTime = 0;
  int32_t noSound = 0;
  int32_t noKeys = 0;
  int32_t active = 0;
  int32_t mouseExitNotify = 1;
  int32_t paused = 0;  // never set to 1 and never read (nothing pauses); notifyExit clears it
  ModuleHandle instance = nullptr;
  WindowHandle window = nullptr;
  Message message{};  // its wParam is the exit code on every way out
};

extern ShellState shellState;

// Tests: the shell's record back to its initial state.
void resetShellState();

inline constexpr const char* kWindowTitle = "Vabrix Intro";
inline constexpr const char* kWindowClassName = "VABRIX iNTRO LOADER";
inline constexpr const char* kHelpText =
    "Allowed command line parameters are:\r\n\r\n-h -?    View this help screen\r\n-nos     "
    "Disable sound\r\n-nok     Disable keys/mouse (Alt-F4 to quit)\r\n";

// Process entry: startIntroProcess, then the main loop. Never returns.
[[noreturn]] void runIntro();

// The process's start-up: module handle, option scan, then startIntro. Returns ready for the
// main loop.
void startIntroProcess();

// The intro's start-up, shared by every host (the process, the offline renderer, tests and
// benchmarks), in this order: window class and window, the display (setUpDisplay), unless
// shellState.noSound is 1 the player's tables and the song with its output stream, the intro's
// pictures and tables (initIntro) at the display's depth, the info bar's byte geometry, the
// expanded info font, the thread priority, and last the music unless shellState.noSound is 1.
void startIntro();

// One frame of the intro: compose it, count it, and draw the info bar over it when the bar is on
// (the composer's status number handed to the bar).
void composeIntroFrame();

// One frame of the intro for hosts that present every frame they compose (the offline renderer,
// tests and benchmarks): composeIntroFrame, measureRate, presentFrame.
void runIntroFrame();

// What one pass of the main loop did.
enum class LoopPass {
  kMessage,  // dispatched one message
  kWaited,   // inactive: waited for a message
  kNotDue,   // active: no new frame was due, the refresh showed the last one again
  kFrame,    // composed the frames due and presented the last one at a refresh
};

// Reads the one command-line option into shellState; the help option shows its box and exits.
void scanOptions();

// The main loop: runMainLoopPass over and over; never returns.
[[noreturn]] void runMainLoop();

// One pass of the main loop: one message, or a wait while inactive, or one refresh of the
// display (the frames due composed, then presented); then the shutdown when an exit was asked
// for. A host that cannot block calls it from its own loop (the browser, once per animation
// frame, until a refresh was presented).
LoopPass runMainLoopPass();

// Frame-rate measurement, called once per present before it: once a second, the frames composed
// per second into the digit buffer (plus one) for the status line.
void measureRate();

// The shell's window procedure.
intptr_t windowProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// Run after each exit request made by input.
void notifyExit();

// The process's exit status after a fatal error (the user's ways out end with the last
// message's wParam: 0 after a mouse button, 27 after ESC, SC_CLOSE after Alt-F4).
inline constexpr uint32_t kFatalExitCode = 1;

// Ends set-up with a message box and kFatalExitCode when code is not 0; returns at once when it
// is 0.
void fatalCheck(int32_t code, const char* message);

// The orderly end: black screen, music stopped and closed, window hidden, display released.
[[noreturn]] void shutDown();

inline constexpr const char* kFatalCaption = "** VABRIX LOADER ERROR**";
