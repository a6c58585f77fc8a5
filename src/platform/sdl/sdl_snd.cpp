// Sound output, events and thread on SDL platforms. The streaming buffer is a looping block of
// memory that the audio device's callback reads from its play position; the callback signals
// each registered event when the play position reaches the event's offset, and the offset-0
// events also when playing starts, so the second half is rendered at once. Without an audio
// device the streaming buffer cannot be created and the caller goes on without sound.
#include <SDL.h>

#if defined(__linux__)
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/auto_reset_event.h"
#include "platform/looping_output.h"
#include "platform/snd.h"

struct SoundDevice {
  bool audioStarted = false;
};

struct SoundBuffer {
  SDL_AudioDeviceID device = 0;
  std::vector<uint8_t> memory;
  LoopingBuffer loop;  // its play position is the callback's own
  // Release/acquire pair: a region handed back by sndUnlock is complete before the callback
  // reads it.
  std::atomic<uint32_t> written{0};
};

struct ThreadObject {
  SDL_Thread* thread = nullptr;
  ThreadProcedure procedure = nullptr;
  std::atomic<long> systemId{0};
};

namespace {

// The device's pull: copy from the play position onwards, wrapping at the end, and signal the
// events whose offsets the position reaches.
void SDLCALL readBuffer(void* userdata, Uint8* out, int length) {
  auto* buffer = static_cast<SoundBuffer*>(userdata);
  buffer->written.load(std::memory_order_acquire);
  advanceLoop(buffer->loop, static_cast<uint32_t>(length), out, events::signalReached, nullptr);
}

int SDLCALL threadStart(void* data) {
  auto* thread = static_cast<ThreadObject*>(data);
#if defined(__linux__)
  thread->systemId.store(static_cast<long>(syscall(SYS_gettid)), std::memory_order_release);
#else
  thread->systemId.store(1, std::memory_order_release);
#endif
  thread->procedure();
  return 0;
}

}  // namespace

LoopingBuffer& loopingBufferOf(SoundBuffer* buffer) {
  return buffer->loop;
}

int32_t sndCreateDevice(SoundDevice** device) {
  *device = nullptr;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return -1;
  *device = new SoundDevice{true};
  return 0;
}

int32_t sndCreateStreamBuffer(SoundDevice*, uint32_t, uint32_t length, const SoundFormat& format,
                              SoundBuffer** buffer) {
  *buffer = nullptr;
  if (length == 0 || format.blockAlign == 0) return -1;
  auto* created = new SoundBuffer;
  // A new buffer holds silence in its own format.
  created->memory.assign(length, format.bitsPerSample == 8 ? 0x80 : 0x00);
  created->loop = loopingBufferOver(created->memory.data(), length);
  SDL_AudioSpec want{};
  want.freq = static_cast<int>(format.framesPerSecond);
  want.format = format.bitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
  want.channels = static_cast<Uint8>(format.channels);
  want.samples = 1024;
  want.callback = readBuffer;
  want.userdata = created;
  SDL_AudioSpec have{};
  created->device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (created->device == 0) {
    delete created;
    return -1;
  }
  *buffer = created;
  return 0;
}

int32_t sndSetNotificationPositions(SoundNotify* notify, uint32_t count,
                                    const SoundNotifyPosition* positions) {
  SoundBuffer* buffer = notify->buffer;
  SDL_LockAudioDevice(buffer->device);
  setLoopNotifications(buffer->loop, count, positions);
  SDL_UnlockAudioDevice(buffer->device);
  return 0;
}

int32_t sndPlayLooping(SoundBuffer* buffer) {
  SDL_LockAudioDevice(buffer->device);
  reportLoopNotificationsHere(buffer->loop, events::signalReached, nullptr);
  SDL_UnlockAudioDevice(buffer->device);
  SDL_PauseAudioDevice(buffer->device, 0);
  return 0;
}

// Pausing takes the device's lock, so when it returns the callback has finished and will not
// run again until the next play.
void sndStop(SoundBuffer* buffer) {
  SDL_PauseAudioDevice(buffer->device, 1);
}

int32_t sndGetStatus(SoundBuffer* buffer, uint32_t* status) {
  *status = SDL_GetAudioDeviceStatus(buffer->device) == SDL_AUDIO_PLAYING ? 1u : 0u;
  return 0;
}

void sndUnlock(SoundBuffer* buffer, void*, uint32_t) {
  buffer->written.fetch_add(1, std::memory_order_release);
}

void sndReleaseBuffer(SoundBuffer* buffer) {
  if (buffer == nullptr) return;
  SDL_CloseAudioDevice(buffer->device);
  delete buffer;
}

void sndReleaseDevice(SoundDevice* device) {
  if (device == nullptr) return;
  if (device->audioStarted) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  delete device;
}

EventHandle sndCreateEvent() {
  return events::create();
}

uint32_t sndWaitForEither(const EventHandle events[2]) {
  return events::waitForEither(events);
}

void sndCloseEvent(EventHandle event) {
  events::close(event);
}

ThreadHandle sndCreateThread(ThreadProcedure procedure, uint32_t stackBytes) {
  auto* thread = new ThreadObject;
  thread->procedure = procedure;
  // The C library takes thread-local storage out of the stack, so a small stack is raised to a
  // size that leaves the procedure the room it asked for.
  const size_t stack = std::max<size_t>(stackBytes, 256 * 1024);
  thread->thread = SDL_CreateThreadWithStackSize(threadStart, "mixing", stack, thread);
  if (thread->thread == nullptr) {
    delete thread;
    return nullptr;
  }
  return thread;
}

void sndSetThreadPriority(ThreadHandle thread, int32_t priority) {
  if (thread == nullptr || priority <= 0) return;
  // The thread records its system identifier as its first act.
  long id = 0;
  while ((id = thread->systemId.load(std::memory_order_acquire)) == 0) std::this_thread::yield();
#if defined(__linux__)
  // A lower nice value for that thread only; refused without the right, which is accepted.
  (void)setpriority(PRIO_PROCESS, static_cast<id_t>(id), -5 * priority);
#endif
}

void sndJoinThread(ThreadHandle thread) {
  if (thread == nullptr) return;
  SDL_WaitThread(thread->thread, nullptr);
  delete thread;
}
