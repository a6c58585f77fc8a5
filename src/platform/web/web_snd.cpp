// Sound output, events and thread in the browser. The streaming buffer is a looping block of
// memory that the page's audio callback pulls from at its play position; the pull signals each
// registered event when the play position reaches the event's offset, and the offset-0 events
// also when playing starts, as a device does. The browser gives no thread without special
// server headers, so the mixing thread runs as its step, called right after each signal it
// waits for: the half just played is filled again before the pull reads on.
#include <cstring>

#include "platform/snd.h"
#include "platform/web/web_backend.h"

struct SoundDevice {
  int unused = 0;
};

struct SoundBuffer {
  uint8_t* memory = nullptr;
  uint32_t size = 0;
  SoundFormat format{};
  uint32_t playPosition = 0;  // byte offset the pull reads next
  bool playing = false;
  SoundNotifyPosition notifications[2]{};
  uint32_t notificationCount = 0;
};

struct SoundNotify {
  SoundBuffer* buffer = nullptr;
};

struct EventObject {
  bool signalled = false;
};

struct ThreadObject {
  web::ThreadStep step = nullptr;
};

namespace {

constexpr uint32_t kMaxNotifications = 2;
constexpr uint32_t kMaxPullFrames = 16384;
// A step that neither consumes a signal nor ends is called at most this often per join.
constexpr int kJoinStepLimit = 8;

void (*steppedProcedure)() = nullptr;
web::ThreadStep procedureStep = nullptr;

ThreadObject* runningThread = nullptr;
SoundBuffer* playingBuffer = nullptr;
int16_t pulled[kMaxPullFrames * 2];

// One pass of the running thread, as if it had woken for the signal just given.
void runThreadStep() {
  if (runningThread != nullptr && runningThread->step != nullptr && !runningThread->step()) {
    runningThread->step = nullptr;  // the procedure has returned
  }
}

void signalAt(SoundBuffer* buffer) {
  for (uint32_t i = 0; i < buffer->notificationCount; ++i) {
    const SoundNotifyPosition& n = buffer->notifications[i];
    if (n.offset == buffer->playPosition && n.event != nullptr) {
      n.event->signalled = true;
      runThreadStep();
    }
  }
}

int16_t sampleAt(const SoundBuffer& buffer, uint32_t offset) {
  if (buffer.format.bitsPerSample == 8) {
    return static_cast<int16_t>((buffer.memory[offset] - 128) * 256);
  }
  return static_cast<int16_t>(buffer.memory[offset] | (buffer.memory[offset + 1] << 8));
}

}  // namespace

namespace web {

void runThreadAsSteps(void (*procedure)(), ThreadStep step) {
  steppedProcedure = procedure;
  procedureStep = step;
}

uint32_t soundChannels() {
  return playingBuffer != nullptr ? playingBuffer->format.channels : 1;
}

const int16_t* pullSound(uint32_t frames) {
  SoundBuffer* buffer = playingBuffer;
  if (buffer == nullptr || frames > kMaxPullFrames) return nullptr;
  const uint32_t channels = buffer->format.channels;
  const uint32_t sampleBytes = buffer->format.bitsPerSample / 8;
  int16_t* out = pulled;
  for (uint32_t f = 0; f < frames && buffer == playingBuffer; ++f) {
    for (uint32_t c = 0; c < channels; ++c) {
      *out++ = sampleAt(*buffer, buffer->playPosition + c * sampleBytes);
    }
    buffer->playPosition += buffer->format.blockAlign;
    if (buffer->playPosition >= buffer->size) buffer->playPosition = 0;
    signalAt(buffer);
  }
  // A stop from a step ends the pull; the rest of the block is silence.
  while (out < pulled + frames * channels) *out++ = 0;
  return pulled;
}

}  // namespace web

int32_t sndCreateDevice(SoundDevice** device) {
  *device = new SoundDevice;
  return 0;
}

int32_t sndSetCooperativeLevel(SoundDevice*, WindowHandle) {
  return 0;
}

// The page mixes for the device itself: there is no primary buffer to set up.
int32_t sndCreatePrimaryBuffer(SoundDevice*, SoundBuffer** buffer) {
  *buffer = nullptr;
  return -1;
}

int32_t sndSetFormat(SoundBuffer*, const SoundFormat&) {
  return -1;
}

int32_t sndCreateStreamBuffer(SoundDevice*, uint32_t, uint32_t length, const SoundFormat& format,
                              SoundBuffer** buffer) {
  *buffer = nullptr;
  const bool formatOk = format.formatTag == 1 && (format.channels == 1 || format.channels == 2) &&
                        (format.bitsPerSample == 8 || format.bitsPerSample == 16) &&
                        format.blockAlign == format.channels * format.bitsPerSample / 8;
  if (length == 0 || !formatOk || length % format.blockAlign != 0) return -1;
  auto* created = new SoundBuffer;
  created->memory = new uint8_t[length];
  // A new buffer holds silence in its own format.
  std::memset(created->memory, format.bitsPerSample == 8 ? 0x80 : 0x00, length);
  created->size = length;
  created->format = format;
  *buffer = created;
  return 0;
}

int32_t sndQueryNotify(SoundBuffer* buffer, SoundNotify** notify) {
  *notify = new SoundNotify{buffer};
  return 0;
}

int32_t sndSetNotificationPositions(SoundNotify* notify, uint32_t count,
                                    const SoundNotifyPosition* positions) {
  SoundBuffer* buffer = notify->buffer;
  buffer->notificationCount = 0;
  for (uint32_t i = 0; i < count && buffer->notificationCount < kMaxNotifications; ++i) {
    if (positions[i].offset < buffer->size) {
      buffer->notifications[buffer->notificationCount++] = positions[i];
    }
  }
  return 0;
}

int32_t sndPlayLooping(SoundBuffer* buffer) {
  buffer->playing = true;
  playingBuffer = buffer;
  signalAt(buffer);
  return 0;
}

// The pull runs only between the page's calls, never during this one: once it returns, no
// notification of the buffer is signalled any more.
void sndStop(SoundBuffer* buffer) {
  buffer->playing = false;
  if (playingBuffer == buffer) playingBuffer = nullptr;
}

int32_t sndGetStatus(SoundBuffer* buffer, uint32_t* status) {
  *status = buffer->playing ? 1u : 0u;
  return 0;
}

int32_t sndRestore(SoundBuffer*) {
  return 0;
}

int32_t sndLock(SoundBuffer* buffer, uint32_t offset, uint32_t length, void** region,
                uint32_t* regionLength) {
  if (uint64_t{offset} + length > buffer->size) {
    *region = nullptr;
    *regionLength = 0;
    return -1;
  }
  *region = buffer->memory + offset;
  *regionLength = length;
  return 0;
}

void sndUnlock(SoundBuffer*, void*, uint32_t) {}

void sndReleaseNotify(SoundNotify* notify) {
  delete notify;
}

void sndReleaseBuffer(SoundBuffer* buffer) {
  if (buffer == nullptr) return;
  if (playingBuffer == buffer) playingBuffer = nullptr;
  delete[] buffer->memory;
  delete buffer;
}

void sndReleaseDevice(SoundDevice* device) {
  delete device;
}

EventHandle sndCreateEvent() {
  return new EventObject{};
}

void sndSignalEvent(EventHandle event) {
  if (event != nullptr) event->signalled = true;
}

void sndResetEvent(EventHandle event) {
  if (event != nullptr) event->signalled = false;
}

// Only the thread's step waits, and it runs only once a signal is given; a wait with nothing
// signalled would block the page for ever, so it fails instead.
uint32_t sndWaitForEither(const EventHandle events[2]) {
  for (uint32_t i = 0; i < 2; ++i) {
    if (events[i] != nullptr && events[i]->signalled) {
      events[i]->signalled = false;
      return i;
    }
  }
  return 2;
}

void sndCloseEvent(EventHandle event) {
  delete event;
}

// One thread at a time, and only a procedure whose step the entry has registered.
ThreadHandle sndCreateThread(ThreadProcedure procedure, uint32_t) {
  if (runningThread != nullptr || procedure != steppedProcedure || procedureStep == nullptr) {
    return nullptr;
  }
  runningThread = new ThreadObject{procedureStep};
  return runningThread;
}

void sndSetThreadPriority(ThreadHandle, int32_t) {}

// The thread is between steps whenever the program runs: it is woken for the signal its
// stopper gave and runs until its procedure returns.
void sndJoinThread(ThreadHandle thread) {
  if (thread == nullptr) return;
  for (int i = 0; i < kJoinStepLimit && thread->step != nullptr; ++i) {
    if (!thread->step()) thread->step = nullptr;
  }
  if (runningThread == thread) runningThread = nullptr;
  delete thread;
}
