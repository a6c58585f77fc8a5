// Fake sound output, events and thread: a looping buffer in memory moved by the caller, real
// auto-reset events and a real thread.
#include "platform/fake/fake_sound.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/auto_reset_event.h"
#include "platform/snd.h"

struct SoundDevice {
  int unused;
};
struct SoundBuffer {
  bool primary;
};
struct SoundNotify {
  int unused;
};
struct ThreadObject {
  std::thread thread;
};

namespace fake {
namespace {

SoundDevice theDevice{};
SoundBuffer thePrimary{true};
SoundBuffer theStream{false};
SoundNotify theNotify{};

// One mutex for the sound state; the condition wakes waiters on any change. Events are the
// shared auto-reset events, signalled with this mutex held (never the other way round).
std::mutex& soundMutex() {
  static std::mutex m;
  return m;
}
std::condition_variable& changed() {
  static std::condition_variable c;
  return c;
}

SoundState& raw() {
  static SoundState s;
  return s;
}

}  // namespace

SoundState& sound() {
  return raw();
}

void resetSound() {
  std::lock_guard<std::mutex> lock(soundMutex());
  raw() = SoundState{};
}

void withSound(const std::function<void(SoundState&)>& f) {
  std::lock_guard<std::mutex> lock(soundMutex());
  f(raw());
}

void advancePlay(uint32_t bytes) {
  std::lock_guard<std::mutex> lock(soundMutex());
  SoundState& s = raw();
  const uint32_t length = static_cast<uint32_t>(s.buffer.size());
  if (!s.playing || length == 0) return;
  while (bytes > 0) {
    // The nearest notification ahead (one at the current position was reached before).
    uint32_t step = bytes;
    for (const SoundNotifyPosition& n : s.notifications) {
      uint32_t distance = (n.offset % length + length - s.playPosition) % length;
      if (distance == 0) distance = length;
      if (distance < step) step = distance;
    }
    s.playPosition = (s.playPosition + step) % length;
    bytes -= step;
    for (const SoundNotifyPosition& n : s.notifications) {
      if (n.offset % length == s.playPosition) events::signal(n.event);
    }
  }
}

bool waitForUnlocks(int n, uint32_t timeoutMs) {
  std::unique_lock<std::mutex> lock(soundMutex());
  return changed().wait_for(lock, std::chrono::milliseconds(timeoutMs),
                            [n] { return raw().unlocks >= n; });
}

}  // namespace fake

using fake::raw;
using fake::soundMutex;

int32_t sndCreateDevice(SoundDevice** device) {
  std::lock_guard<std::mutex> lock(soundMutex());
  fake::SoundState& s = raw();
  if (s.failDevice) {
    *device = nullptr;
    return -1;
  }
  if (s.deviceOpen) s.misuse = true;
  s.deviceOpen = true;
  *device = &fake::theDevice;
  return 0;
}

int32_t sndSetCooperativeLevel(SoundDevice* device, WindowHandle window) {
  std::lock_guard<std::mutex> lock(soundMutex());
  fake::SoundState& s = raw();
  if (device != &fake::theDevice || !s.deviceOpen) s.misuse = true;
  s.cooperativeWindow = window;
  return s.failCooperativeLevel ? -1 : 0;
}

int32_t sndCreatePrimaryBuffer(SoundDevice* device, SoundBuffer** buffer) {
  std::lock_guard<std::mutex> lock(soundMutex());
  fake::SoundState& s = raw();
  if (device != &fake::theDevice || !s.deviceOpen) s.misuse = true;
  if (s.failPrimary) {
    *buffer = nullptr;
    return -1;
  }
  s.primaryOpen = true;
  *buffer = &fake::thePrimary;
  return 0;
}

int32_t sndSetFormat(SoundBuffer* buffer, const SoundFormat& format) {
  std::lock_guard<std::mutex> lock(soundMutex());
  fake::SoundState& s = raw();
  if (buffer != &fake::thePrimary || !s.primaryOpen) s.misuse = true;
  if (s.failPrimaryFormat) return -1;
  s.primaryFormatSet = true;
  s.primaryFormat = format;
  return 0;
}

int32_t sndCreateStreamBuffer(SoundDevice* device, uint32_t flags, uint32_t length,
                              const SoundFormat& format, SoundBuffer** buffer) {
  std::lock_guard<std::mutex> lock(soundMutex());
  fake::SoundState& s = raw();
  if (device != &fake::theDevice || !s.deviceOpen || s.streamOpen) s.misuse = true;
  if (s.failStreamBuffer) {
    *buffer = nullptr;
    return -1;
  }
  s.streamOpen = true;
  s.streamFlags = flags;
  s.streamFormat = format;
  s.buffer.assign(length, s.bufferFill);
  s.playPosition = 0;
  s.playing = false;
  *buffer = &fake::theStream;
  return 0;
}

int32_t sndQueryNotify(SoundBuffer* buffer, SoundNotify** notify) {
  std::lock_guard<std::mutex> lock(soundMutex());
  fake::SoundState& s = raw();
  if (buffer != &fake::theStream || !s.streamOpen) s.misuse = true;
  if (s.failNotify) {
    *notify = nullptr;
    return -1;
  }
  s.notifyOpen = true;
  *notify = &fake::theNotify;
  return 0;
}

int32_t sndSetNotificationPositions(SoundNotify* notify, uint32_t count,
                                    const SoundNotifyPosition* positions) {
  std::lock_guard<std::mutex> lock(soundMutex());
  fake::SoundState& s = raw();
  if (notify != &fake::theNotify || !s.notifyOpen) s.misuse = true;
  s.notifications.assign(positions, positions + count);
  return 0;
}

int32_t sndPlayLooping(SoundBuffer* buffer) {
  std::lock_guard<std::mutex> lock(soundMutex());
  fake::SoundState& s = raw();
  if (buffer != &fake::theStream || !s.streamOpen) s.misuse = true;
  if (s.failPlay) return -1;
  s.plays += 1;
  s.playing = true;
  if (s.signalAtPlayStart) {
    for (const SoundNotifyPosition& n : s.notifications) {
      if (!s.buffer.empty() && n.offset % s.buffer.size() == s.playPosition) {
        events::signal(n.event);
      }
    }
  }
  return 0;
}

void sndStop(SoundBuffer* buffer) {
  std::lock_guard<std::mutex> lock(soundMutex());
  fake::SoundState& s = raw();
  if (buffer != &fake::theStream || !s.streamOpen) s.misuse = true;
  s.stops += 1;
  s.playing = false;
}

int32_t sndGetStatus(SoundBuffer* buffer, uint32_t* status) {
  std::lock_guard<std::mutex> lock(soundMutex());
  fake::SoundState& s = raw();
  if (buffer != &fake::theStream || !s.streamOpen) s.misuse = true;
  s.statusQueries += 1;
  *status = (s.playing ? 1u : 0u) | (s.bufferLost ? kSoundBufferLost : 0u);
  return 0;
}

int32_t sndRestore(SoundBuffer* buffer) {
  std::lock_guard<std::mutex> lock(soundMutex());
  fake::SoundState& s = raw();
  if (buffer != &fake::theStream || !s.streamOpen) s.misuse = true;
  s.restores += 1;
  if (s.restoreFailures > 0) {
    s.restoreFailures -= 1;
    return -1;
  }
  s.bufferLost = false;
  return 0;
}

int32_t sndLock(SoundBuffer* buffer, uint32_t offset, uint32_t length, void** region,
                uint32_t* regionLength) {
  std::lock_guard<std::mutex> lock(soundMutex());
  fake::SoundState& s = raw();
  if (buffer != &fake::theStream || !s.streamOpen || s.locked) s.misuse = true;
  if (s.lockFailures > 0 || s.bufferLost || uint64_t{offset} + length > s.buffer.size()) {
    if (s.lockFailures > 0) s.lockFailures -= 1;
    *region = nullptr;
    *regionLength = 0;
    return -1;
  }
  s.locks += 1;
  s.locked = true;
  *region = s.buffer.data() + offset;
  *regionLength = length;
  return 0;
}

void sndUnlock(SoundBuffer* buffer, void* region, uint32_t regionLength) {
  std::lock_guard<std::mutex> lock(soundMutex());
  fake::SoundState& s = raw();
  if (buffer != &fake::theStream || !s.locked) {
    s.misuse = true;
    return;
  }
  const auto* start = static_cast<const uint8_t*>(region);
  if (start < s.buffer.data() || start + regionLength > s.buffer.data() + s.buffer.size()) {
    s.misuse = true;
    return;
  }
  s.locked = false;
  s.unlocks += 1;
  s.fills.push_back({static_cast<uint32_t>(start - s.buffer.data()), regionLength});
  fake::changed().notify_all();
}

void sndReleaseNotify(SoundNotify* notify) {
  if (notify == nullptr) return;
  std::lock_guard<std::mutex> lock(soundMutex());
  fake::SoundState& s = raw();
  if (!s.notifyOpen) s.misuse = true;
  s.notifyOpen = false;
}

void sndReleaseBuffer(SoundBuffer* buffer) {
  if (buffer == nullptr) return;
  std::lock_guard<std::mutex> lock(soundMutex());
  fake::SoundState& s = raw();
  if (buffer == &fake::thePrimary) {
    if (!s.primaryOpen) s.misuse = true;
    s.primaryOpen = false;
  } else {
    if (!s.streamOpen || s.locked) s.misuse = true;
    s.streamOpen = false;
    s.playing = false;
  }
}

void sndReleaseDevice(SoundDevice* device) {
  if (device == nullptr) return;
  std::lock_guard<std::mutex> lock(soundMutex());
  fake::SoundState& s = raw();
  if (!s.deviceOpen || s.primaryOpen || s.streamOpen) s.misuse = true;
  s.deviceOpen = false;
}

EventHandle sndCreateEvent() {
  {
    std::lock_guard<std::mutex> lock(soundMutex());
    fake::SoundState& s = raw();
    const int64_t index = s.eventsCreated++;
    if (index == s.failEventAt) return nullptr;
    s.liveEvents += 1;
  }
  return events::create();
}

void sndSignalEvent(EventHandle event) {
  events::signal(event);
}

void sndResetEvent(EventHandle event) {
  events::reset(event);
}

uint32_t sndWaitForEither(const EventHandle events[2]) {
  {
    std::lock_guard<std::mutex> lock(soundMutex());
    fake::SoundState& s = raw();
    if (s.waitFailures > 0) {
      s.waitFailures -= 1;
      return 0xFFFFFFFFu;
    }
  }
  return events::waitForEither(events);
}

void sndCloseEvent(EventHandle event) {
  if (event == nullptr) return;
  {
    std::lock_guard<std::mutex> lock(soundMutex());
    raw().liveEvents -= 1;
  }
  events::close(event);
}

ThreadHandle sndCreateThread(ThreadProcedure procedure, uint32_t) {
  {
    std::lock_guard<std::mutex> lock(soundMutex());
    fake::SoundState& s = raw();
    if (s.failThread) return nullptr;
    s.threadsCreated += 1;
    s.liveThreads += 1;
  }
  auto* thread = new ThreadObject;
  thread->thread = std::thread(procedure);
  return thread;
}

void sndSetThreadPriority(ThreadHandle thread, int32_t priority) {
  std::lock_guard<std::mutex> lock(soundMutex());
  if (thread == nullptr) raw().misuse = true;
  raw().threadPriority = priority;
}

void sndJoinThread(ThreadHandle thread) {
  if (thread == nullptr) return;
  thread->thread.join();
  delete thread;
  std::lock_guard<std::mutex> lock(soundMutex());
  raw().liveThreads -= 1;
}
