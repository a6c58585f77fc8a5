// Memory sound output and thread: a looping buffer in memory that the caller plays and
// drains, the shared auto-reset events and a real thread, so the mixing thread runs as it does
// on a device. Every operation asks the linked instrument first (memory_sound_instrument.h).
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/auto_reset_event.h"
#include "platform/looping_buffer.h"
#include "platform/memory/memory_platform.h"
#include "platform/memory/memory_sound_instrument.h"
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

// There is one instance of each kind. Every successful create hands out its address, so creating
// twice returns the same object.
SoundDevice theDevice{};
SoundBuffer thePrimary{};
SoundBuffer theStream{};
SoundNotify theNotify{};

// The buffer and its motion, under one mutex; the condition wakes the caller after a write.
struct Output {
  // Owns the bytes that loop points into. Whenever this is reassigned, loop is rebuilt over the
  // new data.
  std::vector<uint8_t> memory;
  LoopingBuffer loop;
  bool playing = false;
  int writes = 0;  // regions unlocked since the reset
};

// Guards output and every sound operation. playSound and readSound take it too, so the mixing
// thread's locks and unlocks wait while they run.
std::mutex outputMutex;
std::condition_variable written;
Output output;

memory::SoundInstrument& instrument() {
  return memory::soundInstrument();
}

}  // namespace

namespace memory {

void resetSound() {
  std::lock_guard<std::mutex> lock(outputMutex);
  // Output{} also clears loop, including its memory pointer, so the write count, notifications and
  // play position all start over.
  output = Output{};
}

void playSound(uint32_t bytes) {
  std::lock_guard<std::mutex> lock(outputMutex);
  // Nothing is copied, because out is null. events::signalReached is the callback for each
  // notification reached, and a false from it ends the advance early.
  if (output.playing) advanceLoop(output.loop, bytes, nullptr, events::signalReached, nullptr);
}

bool waitForWrites(int n, uint32_t timeoutMs) {
  std::unique_lock<std::mutex> lock(outputMutex);
  // The predicate is checked under the lock before waiting and after each wake, so writes made
  // before the call count. The result is false only when writes is still below n at the timeout.
  return written.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                          [n] { return output.writes >= n; });
}

void readSound(uint32_t offset, uint32_t length, uint8_t* out) {
  std::lock_guard<std::mutex> lock(outputMutex);
  // A range outside the buffer copies nothing and leaves out untouched.
  if (uint64_t{offset} + length > output.memory.size()) return;
  std::copy_n(output.memory.begin() + offset, length, out);
}

const std::vector<uint8_t>& streamBytes() {
  // Read without the lock, hence the header's rule on when this may be called.
  return output.memory;
}

}  // namespace memory

int32_t sndCreateDevice(SoundDevice** device) {
  std::lock_guard<std::mutex> lock(outputMutex);
  *device = nullptr;
  // The instrument sees the object it would hand out and may refuse with its own code. That code
  // is returned as is, and *device stays null.
  if (const int32_t failure = instrument().createDevice(&theDevice); failure != 0) return failure;
  *device = &theDevice;
  return 0;
}

int32_t sndSetCooperativeLevel(SoundDevice* device, WindowHandle window) {
  std::lock_guard<std::mutex> lock(outputMutex);
  return instrument().setCooperativeLevel(device, window);
}

int32_t sndCreatePrimaryBuffer(SoundDevice* device, SoundBuffer** buffer) {
  std::lock_guard<std::mutex> lock(outputMutex);
  *buffer = nullptr;
  if (const int32_t failure = instrument().createPrimaryBuffer(device, &thePrimary); failure != 0) {
    return failure;
  }
  *buffer = &thePrimary;
  return 0;
}

int32_t sndSetFormat(SoundBuffer* buffer, const SoundFormat& format) {
  std::lock_guard<std::mutex> lock(outputMutex);
  return instrument().setFormat(buffer, format);
}

int32_t sndCreateStreamBuffer(SoundDevice* device, uint32_t flags, uint32_t length,
                              const SoundFormat& format, SoundBuffer** buffer) {
  std::lock_guard<std::mutex> lock(outputMutex);
  *buffer = nullptr;
  // Starts as 0. The instrument may change it, and the whole new buffer is filled with the result.
  uint8_t fill = 0;
  const int32_t failure =
      instrument().createStreamBuffer(device, &theStream, flags, length, format, fill);
  if (failure != 0) return failure;
  output.memory.assign(length, fill);
  // Rebuilt after assign, which may move the bytes. This also drops earlier notifications and sets
  // the play position to 0.
  output.loop = loopingBufferOver(output.memory.data(), length);
  output.playing = false;
  *buffer = &theStream;
  return 0;
}

int32_t sndQueryNotify(SoundBuffer* buffer, SoundNotify** notify) {
  std::lock_guard<std::mutex> lock(outputMutex);
  *notify = nullptr;
  if (const int32_t failure = instrument().queryNotify(buffer, &theNotify); failure != 0) {
    return failure;
  }
  *notify = &theNotify;
  return 0;
}

int32_t sndSetNotificationPositions(SoundNotify* notify, uint32_t count,
                                    const SoundNotifyPosition* positions) {
  std::lock_guard<std::mutex> lock(outputMutex);
  // The instrument only observes here, so the call always returns 0. Positions outside the buffer,
  // and any beyond two, are dropped.
  instrument().setNotificationPositions(notify, count, positions);
  setLoopNotifications(output.loop, count, positions);
  return 0;
}

int32_t sndPlayLooping(SoundBuffer* buffer) {
  std::lock_guard<std::mutex> lock(outputMutex);
  // Starts true. An instrument can clear it so that playing starts without the immediate signal.
  bool signalHere = true;
  if (const int32_t failure = instrument().play(buffer, signalHere); failure != 0) return failure;
  output.playing = true;
  // Playing starts at a notification offset: its event is signalled at once, so the second
  // half is rendered before the first has played.
  if (signalHere) reportLoopNotificationsHere(output.loop, events::signalReached, nullptr);
  return 0;
}

void sndStop(SoundBuffer* buffer) {
  std::lock_guard<std::mutex> lock(outputMutex);
  instrument().stop(buffer);
  output.playing = false;
}

int32_t sndGetStatus(SoundBuffer* buffer, uint32_t* status) {
  std::lock_guard<std::mutex> lock(outputMutex);
  *status = output.playing ? 1u : 0u;
  instrument().getStatus(buffer, *status);
  return 0;
}

int32_t sndRestore(SoundBuffer* buffer) {
  std::lock_guard<std::mutex> lock(outputMutex);
  return instrument().restore(buffer);
}

int32_t sndLock(SoundBuffer* buffer, uint32_t offset, uint32_t length, void** region,
                uint32_t* regionLength) {
  std::lock_guard<std::mutex> lock(outputMutex);
  // Computed in 64 bits so that the instrument learns of an out-of-range lock. If the instrument
  // lets it through, lockLoopRegion still answers -1 with null.
  const bool inBuffer = uint64_t{offset} + length <= output.loop.size;
  if (instrument().lock(buffer, offset, length, inBuffer) != 0) {
    *region = nullptr;
    *regionLength = 0;
    return -1;
  }
  return lockLoopRegion(output.loop, offset, length, region, regionLength);
}

void sndUnlock(SoundBuffer* buffer, void* region, uint32_t regionLength) {
  std::lock_guard<std::mutex> lock(outputMutex);
  const auto* start = static_cast<const uint8_t*>(region);
  const uint8_t* data = output.memory.data();
  // Comparing against the buffer's span gives the offset passed to the instrument. A region from
  // elsewhere goes with offset 0 and inBuffer false, and is still counted unless the instrument
  // refuses.
  const bool inBuffer = start >= data && start + regionLength <= data + output.memory.size();
  const auto offset = inBuffer ? static_cast<uint32_t>(start - data) : 0u;
  if (instrument().unlock(buffer, region, regionLength, offset, inBuffer) != 0) return;
  // The count is raised and the waiters woken under the lock, so waitForWrites sees the new count
  // on waking.
  output.writes += 1;
  written.notify_all();
}

void sndReleaseNotify(SoundNotify* notify) {
  // A null handle returns before the lock is taken or the instrument is asked.
  if (notify == nullptr) return;
  std::lock_guard<std::mutex> lock(outputMutex);
  instrument().releaseNotify(notify);
}

void sndReleaseBuffer(SoundBuffer* buffer) {
  if (buffer == nullptr) return;
  std::lock_guard<std::mutex> lock(outputMutex);
  instrument().releaseBuffer(buffer);
  // Releasing the stream only stops playing. Its bytes and notifications stay until resetSound or
  // the next stream buffer.
  if (buffer == &theStream) output.playing = false;
}

void sndReleaseDevice(SoundDevice* device) {
  if (device == nullptr) return;
  std::lock_guard<std::mutex> lock(outputMutex);
  instrument().releaseDevice(device);
}

EventHandle sndCreateEvent() {
  // No output lock is taken. A refusal yields a null handle without creating an event.
  if (instrument().createEvent() != 0) return nullptr;
  return events::create();
}

uint32_t sndWaitForEither(const EventHandle events[2]) {
  // An instrument refusal is answered with all bits set in place of an event index.
  if (instrument().waitForEither() != 0) return 0xFFFFFFFFu;
  return events::waitForEither(events);
}

void sndCloseEvent(EventHandle event) {
  if (event == nullptr) return;
  instrument().closeEvent(event);
  events::close(event);
}

ThreadHandle sndCreateThread(ThreadProcedure procedure, uint32_t) {
  if (instrument().createThread() != 0) return nullptr;
  auto* thread = new ThreadObject;
  // The thread starts running procedure at once. The second argument is not used.
  thread->thread = std::thread(procedure);
  return thread;
}

void sndSetThreadPriority(ThreadHandle thread, int32_t priority) {
  instrument().setThreadPriority(thread, priority);
}

void sndJoinThread(ThreadHandle thread) {
  if (thread == nullptr) return;
  // Joined before the instrument is told and before the object is deleted, so the instrument gets
  // a handle that is still live.
  thread->thread.join();
  instrument().joinThread(thread);
  delete thread;
}
