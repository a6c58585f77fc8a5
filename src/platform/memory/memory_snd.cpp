// Memory sound output and thread: a looping buffer in memory that the caller plays and
// drains, the shared auto-reset events and a real thread, so the mixing thread runs as it does
// on a device.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/auto_reset_event.h"
#include "platform/memory/memory_platform.h"
#include "platform/snd.h"

struct SoundDevice {
  int unused;
};
struct SoundBuffer {
  int unused;
};
struct SoundNotify {
  int unused;
};
struct ThreadObject {
  std::thread thread;
};

namespace {

SoundDevice theDevice{};
SoundBuffer thePrimary{};
SoundBuffer theStream{};
SoundNotify theNotify{};

// The buffer and its motion, under one mutex; the condition wakes the caller after a write.
struct Output {
  std::vector<uint8_t> buffer;
  std::vector<SoundNotifyPosition> notifications;
  uint32_t playPosition = 0;
  bool playing = false;
  int writes = 0;  // regions unlocked since the reset
};

std::mutex outputMutex;
std::condition_variable written;
Output output;

// Signals the events whose offset is the play position; with the mutex held.
void signalAtPosition() {
  const auto length = static_cast<uint32_t>(output.buffer.size());
  for (const SoundNotifyPosition& n : output.notifications) {
    if (length != 0 && n.offset % length == output.playPosition) events::signal(n.event);
  }
}

}  // namespace

namespace memory {

void resetSound() {
  std::lock_guard<std::mutex> lock(outputMutex);
  output = Output{};
}

void playSound(uint32_t bytes) {
  std::lock_guard<std::mutex> lock(outputMutex);
  const auto length = static_cast<uint32_t>(output.buffer.size());
  if (!output.playing || length == 0) return;
  while (bytes > 0) {
    // The nearest notification ahead (one at the current position was reached before).
    uint32_t step = bytes;
    for (const SoundNotifyPosition& n : output.notifications) {
      uint32_t distance = (n.offset % length + length - output.playPosition) % length;
      if (distance == 0) distance = length;
      step = std::min(step, distance);
    }
    output.playPosition = (output.playPosition + step) % length;
    bytes -= step;
    signalAtPosition();
  }
}

bool waitForWrites(int n, uint32_t timeoutMs) {
  std::unique_lock<std::mutex> lock(outputMutex);
  return written.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                          [n] { return output.writes >= n; });
}

void readSound(uint32_t offset, uint32_t length, uint8_t* out) {
  std::lock_guard<std::mutex> lock(outputMutex);
  if (uint64_t{offset} + length > output.buffer.size()) return;
  std::copy_n(output.buffer.begin() + offset, length, out);
}

}  // namespace memory

int32_t sndCreateDevice(SoundDevice** device) {
  *device = &theDevice;
  return 0;
}

int32_t sndSetCooperativeLevel(SoundDevice*, WindowHandle) {
  return 0;
}

int32_t sndCreatePrimaryBuffer(SoundDevice*, SoundBuffer** buffer) {
  *buffer = &thePrimary;
  return 0;
}

int32_t sndSetFormat(SoundBuffer*, const SoundFormat&) {
  return 0;
}

int32_t sndCreateStreamBuffer(SoundDevice*, uint32_t, uint32_t length, const SoundFormat&,
                              SoundBuffer** buffer) {
  std::lock_guard<std::mutex> lock(outputMutex);
  output.buffer.assign(length, 0);
  output.playPosition = 0;
  output.playing = false;
  *buffer = &theStream;
  return 0;
}

int32_t sndQueryNotify(SoundBuffer*, SoundNotify** notify) {
  *notify = &theNotify;
  return 0;
}

int32_t sndSetNotificationPositions(SoundNotify*, uint32_t count,
                                    const SoundNotifyPosition* positions) {
  std::lock_guard<std::mutex> lock(outputMutex);
  output.notifications.assign(positions, positions + count);
  return 0;
}

int32_t sndPlayLooping(SoundBuffer*) {
  std::lock_guard<std::mutex> lock(outputMutex);
  output.playing = true;
  // Playing starts at a notification offset: its event is signalled at once, so the second
  // half is rendered before the first has played.
  signalAtPosition();
  return 0;
}

void sndStop(SoundBuffer*) {
  std::lock_guard<std::mutex> lock(outputMutex);
  output.playing = false;
}

int32_t sndGetStatus(SoundBuffer*, uint32_t* status) {
  std::lock_guard<std::mutex> lock(outputMutex);
  *status = output.playing ? 1u : 0u;
  return 0;
}

int32_t sndRestore(SoundBuffer*) {
  return 0;
}

int32_t sndLock(SoundBuffer*, uint32_t offset, uint32_t length, void** region,
                uint32_t* regionLength) {
  std::lock_guard<std::mutex> lock(outputMutex);
  if (uint64_t{offset} + length > output.buffer.size()) {
    *region = nullptr;
    *regionLength = 0;
    return -1;
  }
  *region = output.buffer.data() + offset;
  *regionLength = length;
  return 0;
}

void sndUnlock(SoundBuffer*, void*, uint32_t) {
  std::lock_guard<std::mutex> lock(outputMutex);
  output.writes += 1;
  written.notify_all();
}

void sndReleaseNotify(SoundNotify*) {}

void sndReleaseBuffer(SoundBuffer* buffer) {
  if (buffer != &theStream) return;
  std::lock_guard<std::mutex> lock(outputMutex);
  output.playing = false;
}

void sndReleaseDevice(SoundDevice*) {}

EventHandle sndCreateEvent() {
  return events::create();
}

void sndSignalEvent(EventHandle event) {
  events::signal(event);
}

void sndResetEvent(EventHandle event) {
  events::reset(event);
}

uint32_t sndWaitForEither(const EventHandle events[2]) {
  return events::waitForEither(events);
}

void sndCloseEvent(EventHandle event) {
  events::close(event);
}

ThreadHandle sndCreateThread(ThreadProcedure procedure, uint32_t) {
  auto* thread = new ThreadObject;
  thread->thread = std::thread(procedure);
  return thread;
}

void sndSetThreadPriority(ThreadHandle, int32_t) {}

void sndJoinThread(ThreadHandle thread) {
  if (thread == nullptr) return;
  thread->thread.join();
  delete thread;
}
