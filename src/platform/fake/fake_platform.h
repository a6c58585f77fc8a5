// The fake backend's controls: everything in memory and under the caller's control.
// Tests and the offline renderer use it in place of a real platform.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "platform/win_types.h"

// Thrown by sysExitProcess: the process would end here with this code.
struct ProcessExit {
  uint32_t code;
};

// Thrown when a message loop keeps polling past the fake's limit (a test that would hang).
struct FakeLoopLimit : std::runtime_error {
  using std::runtime_error::runtime_error;
};

namespace fake {

struct MessageBoxRecord {
  std::string text;
  std::string caption;
};

struct Mode {
  uint32_t width, height, bitsPerPixel;
  auto operator<=>(const Mode&) const = default;
};

struct State {
  // Process.
  uint32_t time = 100000;        // milliseconds; the caller sets or advances it
  uint32_t timeStepPerPoll = 0;  // added to the time at every message poll
  std::string commandLine = "\"vabrix-intro\"";
  std::vector<MessageBoxRecord> messageBoxes;
  int threadPriorityRaises = 0;
  // Memory blocks.
  int64_t failAllocationAt = -1;  // the n-th request from now (0-based) fails; -1 never
  int64_t allocationCount = 0;    // requests made
  std::set<void*> liveBlocks;

  // Window and messages.
  WindowProcedure procedure = nullptr;
  std::string className;
  uint32_t iconResource = 0;
  bool windowCreated = false;
  bool failWindowCreation = false;
  bool windowShown = false;
  bool windowHidden = false;
  bool cursorHidden = false;
  int focusCount = 0;
  int paintCount = 0;
  std::deque<Message> queue;
  uint64_t polls = 0;
  uint64_t pollLimit = 5'000'000;  // FakeLoopLimit past this many polls
  // Called when a poll finds the queue empty (before it answers), with the number of frames
  // presented so far: the place for a scenario to post its next message or move the clock.
  std::function<void()> onIdle;
  std::vector<uint32_t> dispatched;  // message numbers handed to the procedure
  std::vector<uint32_t> defaultHandled;
  int waitCount = 0;

  // Display.
  int32_t failCreate = 0;       // non-zero results returned by the display object's creation
  int32_t failCooperative = 0;  // ... by the cooperative level (a missing window fails too)
  int32_t failPrimary = 0;
  int32_t failPalette = 0;
  int32_t failSetPalette = 0;
  std::set<Mode> acceptedModes = {{320, 240, 32}, {320, 240, 24}, {640, 480, 32}, {640, 480, 24}};
  std::vector<Mode> modesTried;
  bool displayCreated = false;
  bool displayReleased = false;
  bool primaryCreated = false;
  bool primaryReleased = false;
  Mode mode{0, 0, 0};
  int32_t extraPitch = 0;      // bytes added to each surface row beyond its width
  uint8_t surfaceFill = 0xA5;  // what a new surface holds before anything is written
  std::vector<uint8_t> surface;
  int32_t pitch = 0;
  bool locked = false;
  int lockFailures = 0;  // the next n locks fail
  int locks = 0;
  int unlocks = 0;
  int restores = 0;
  int verticalBlanks = 0;
  // What vidFramesDue answers, one entry per call; 1 (one frame per present) once it is empty.
  std::deque<uint32_t> framesDue;
  uint32_t framesPerSecondAsked = 0;  // the rate the last call asked for
  int colourFills = 0;
  uint64_t presented = 0;           // unlocks after a successful lock
  std::function<void()> onPresent;  // called after every unlock, the surface as shown
};

// The one fake platform; reset() brings back the initial state above.
State& state();
void reset();

// Adds a message to the end of the queue.
void post(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0);

// The bytes of the visible surface, row by row with the current pitch.
const uint8_t* surfaceRow(int row);

}  // namespace fake
