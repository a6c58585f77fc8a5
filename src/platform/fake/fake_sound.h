// The fake backend's sound, event and thread controls. The fake's sound is the memory
// backend's (platform/memory/memory_platform.h: the caller moves the play position with
// memory::playSound, waits for writes with memory::waitForWrites and reads what the system wrote)
// with the fake's instrument linked in: the failures asked for here, and a record of what the
// system set up and did. The events and the thread are real, so the mixing thread runs as it
// does on a device.
//
// The mixing thread changes the record through the sound operations, under the fake's own
// mutex. While a mixing thread may run, read or change the record only inside withSound or after
// memory::waitForWrites; when no such thread runs (before start, after stop), sound() is plain
// data.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/snd.h"
#include "platform/win_types.h"

namespace fake {

struct SoundState {
  // Failures on request.
  bool failDevice = false;
  bool failCooperativeLevel = false;
  bool failPrimary = false;
  bool failPrimaryFormat = false;
  bool failStreamBuffer = false;
  int64_t failEventAt = -1;  // the n-th event creation from now (0-based) fails; -1 never
  bool failNotify = false;
  bool failPlay = false;
  bool failThread = false;
  int lockFailures = 0;     // the next n locks fail
  int restoreFailures = 0;  // the next n restores fail
  int waitFailures = 0;     // the next n waits fail at once (result 0xFFFFFFFF)
  bool bufferLost = false;  // the status reports the buffer lost (and locks fail) until restored
  bool signalAtPlayStart = true;  // Play signals the offset-0 notification at once
  uint8_t bufferFill = 0xA5;      // what a new streaming buffer holds

  // What the system set up; the objects alive now.
  bool deviceOpen = false;
  WindowHandle cooperativeWindow = nullptr;
  bool primaryOpen = false;
  bool primaryFormatSet = false;
  SoundFormat primaryFormat{};
  bool streamOpen = false;
  uint32_t streamFlags = 0;
  SoundFormat streamFormat{};
  uint32_t streamLength = 0;  // bytes of the streaming buffer
  bool notifyOpen = false;
  std::vector<SoundNotifyPosition> notifications;  // as registered
  int64_t eventsCreated = 0;
  int liveEvents = 0;
  int threadsCreated = 0;
  int liveThreads = 0;
  int32_t threadPriority = 0;  // the last priority set on a thread

  // The output's motion and the buffer operations seen.
  bool playing = false;
  int plays = 0;
  int stops = 0;
  int statusQueries = 0;
  int restores = 0;
  int locks = 0;    // successful locks
  int unlocks = 0;  // unlocks of a locked region
  bool locked = false;
  struct Fill {
    uint32_t offset;
    uint32_t length;
  };
  std::vector<Fill> fills;  // every unlocked region, in order
  bool misuse = false;      // a lock while locked, an unlock of another region, a stale object
};

// The record; see the note at the top about the mixing thread.
SoundState& sound();

// Back to the initial record above (memory::resetSound empties the output itself). Only while no
// mixing thread runs.
void resetSound();

// Runs f with the record while no sound operation changes it.
void withSound(const std::function<void(SoundState&)>& f);

}  // namespace fake
