// Sound output, events and thread in the browser. The streaming buffer is a looping block of
// memory that the page's audio callback pulls from at its play position; the pull signals each
// registered event when the play position reaches the event's offset, and the offset-0 events
// also when playing starts, as a device does. The browser gives no thread without special
// server headers, so the mixing thread runs as its step, called right after each signal it
// waits for: the half just played is filled again before the pull reads on.
#include <cstring>

#include "platform/looping_output.h"
#include "platform/snd.h"
#include "platform/web/web_backend.h"

struct SoundDevice {
  int unused = 0;
};

struct SoundBuffer {
  uint8_t* memory = nullptr;
  LoopingBuffer loop;  // read by the pull
  SoundFormat format{};
  bool playing = false;
};

struct EventObject {
  bool signalled = false;
};

struct ThreadObject {
  web::ThreadStep step = nullptr;
};

namespace {

constexpr uint32_t kMaxPullFrames = 16384;
// A step that neither consumes a signal nor ends is called at most this often per join.
constexpr int kJoinStepLimit = 8;

void (*steppedProcedure)() = nullptr;
web::ThreadStep procedureStep = nullptr;

ThreadObject* runningThread = nullptr;
SoundBuffer* playingBuffer = nullptr;
uint8_t pulledBytes[kMaxPullFrames * 4];
int16_t pulled[kMaxPullFrames * 2];

// One pass of the running thread, as if it had woken for the signal just given.
void runThreadStep() {
  if (runningThread != nullptr && runningThread->step != nullptr && !runningThread->step()) {
    runningThread->step = nullptr;  // the procedure has returned
  }
}

// Signals the notification's event and runs the thread's step for it; false when the step
// stopped the buffer being pulled (the context), which ends the pull.
bool signalReached(void* context, const SoundNotifyPosition& notification) {
  if (notification.event == nullptr) return true;
  notification.event->signalled = true;
  runThreadStep();
  return playingBuffer == context;
}

// The samples of bytes in the buffer's format as 16-bit values.
void widenSamples(const uint8_t* bytes, uint32_t count, uint16_t bitsPerSample, int16_t* out) {
  for (uint32_t i = 0; i < count; ++i) {
    out[i] = bitsPerSample == 8 ? static_cast<int16_t>((bytes[i] - 128) * 256)
                                : static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  }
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
  // A step may release the buffer: the format is kept aside.
  const SoundFormat format = buffer->format;
  const uint32_t moved =
      advanceLoop(buffer->loop, frames * format.blockAlign, pulledBytes, signalReached, buffer);
  const uint32_t sampleBytes = format.bitsPerSample / 8;
  const uint32_t samples = moved / sampleBytes;
  widenSamples(pulledBytes, samples, format.bitsPerSample, pulled);
  // A stop from a step ends the pull; the rest of the block is silence.
  for (uint32_t i = samples; i < frames * format.channels; ++i) pulled[i] = 0;
  return pulled;
}

}  // namespace web

LoopingBuffer& loopingBufferOf(SoundBuffer* buffer) {
  return buffer->loop;
}

int32_t sndCreateDevice(SoundDevice** device) {
  *device = new SoundDevice;
  return 0;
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
  created->loop = loopingBufferOver(created->memory, length);
  created->format = format;
  *buffer = created;
  return 0;
}

int32_t sndSetNotificationPositions(SoundNotify* notify, uint32_t count,
                                    const SoundNotifyPosition* positions) {
  setLoopNotifications(notify->buffer->loop, count, positions);
  return 0;
}

int32_t sndPlayLooping(SoundBuffer* buffer) {
  buffer->playing = true;
  playingBuffer = buffer;
  reportLoopNotificationsHere(buffer->loop, signalReached, buffer);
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

void sndUnlock(SoundBuffer*, void*, uint32_t) {}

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
