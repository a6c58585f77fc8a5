// Sound output, thread and event services: a looping two-half buffer, position notifications,
// auto-reset events and one thread. Results are 0 on success unless said otherwise.
//
// Every backend implements all of these. The buffer is written only between a successful
// sndLock and its sndUnlock; the output signals the events registered with
// sndSetNotificationPositions when its play position reaches their offsets.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

struct SoundDevice;
struct SoundBuffer;
struct SoundNotify;
struct ThreadObject;
struct EventObject;
using ThreadHandle = ThreadObject*;
using EventHandle = EventObject*;

// The sample format of a buffer, field for field the Windows wave format description.
struct SoundFormat {
  uint16_t formatTag = 1;  // PCM
  uint16_t channels = 1;
  uint32_t framesPerSecond = 0;
  uint32_t bytesPerSecond = 0;
  uint16_t blockAlign = 0;
  uint16_t bitsPerSample = 0;
  uint16_t extraSize = 0;
};

// One entry of the notification table: the event is signalled when the play position
// reaches the byte offset.
struct SoundNotifyPosition {
  uint32_t offset = 0;
  EventHandle event = nullptr;
};

// Flags of the streaming buffer: position notifications, sticky and global focus, the
// accurate play position.
inline constexpr uint32_t kStreamBufferFlags = 0x1C100;
// Status bit: the buffer's memory was lost and must be restored before it is locked.
inline constexpr uint32_t kSoundBufferLost = 2;
// The thread priority that the high-priority option asks for.
inline constexpr int32_t kThreadPriorityHighest = 2;

// --- Sound device and buffers ---

// Opens the default output device; 0 and the device in *device, else non-zero and null.
int32_t sndCreateDevice(SoundDevice** device);

// Asks for the priority cooperative level for the window; 0 when granted.
int32_t sndSetCooperativeLevel(SoundDevice* device, WindowHandle window);

// Creates the device's primary buffer (no length, no format); 0 and the buffer, else null.
int32_t sndCreatePrimaryBuffer(SoundDevice* device, SoundBuffer** buffer);

// Sets a buffer's sample format (used on the primary buffer); 0 when accepted.
int32_t sndSetFormat(SoundBuffer* buffer, const SoundFormat& format);

// Creates a streaming buffer of length bytes in the format, with the flags given;
// 0 and the buffer, else non-zero and null. Its content before the first write is unspecified.
int32_t sndCreateStreamBuffer(SoundDevice* device, uint32_t flags, uint32_t length,
                              const SoundFormat& format, SoundBuffer** buffer);

// The streaming buffer's notification interface; 0 and the interface, else non-zero and null.
int32_t sndQueryNotify(SoundBuffer* buffer, SoundNotify** notify);

// Registers count notification positions (copied); the result is informative only.
int32_t sndSetNotificationPositions(SoundNotify* notify, uint32_t count,
                                    const SoundNotifyPosition* positions);

// Starts the buffer playing from its current position, looping until stopped; 0 when playing.
int32_t sndPlayLooping(SoundBuffer* buffer);

// Stops the buffer; once it returns, no notification of this buffer is signalled any more.
void sndStop(SoundBuffer* buffer);

// The buffer's status word in *status (kSoundBufferLost among its bits); 0 when known.
int32_t sndGetStatus(SoundBuffer* buffer, uint32_t* status);

// Restores a lost buffer's memory; 0 when it can be locked again.
int32_t sndRestore(SoundBuffer* buffer);

// Locks length bytes from offset for writing (a range that does not wrap); 0 with the
// region's address and length, which cover the whole range.
int32_t sndLock(SoundBuffer* buffer, uint32_t offset, uint32_t length, void** region,
                uint32_t* regionLength);

// Hands a locked region (address and full length from sndLock) back to the output.
void sndUnlock(SoundBuffer* buffer, void* region, uint32_t regionLength);

// Release each object; null is ignored.
void sndReleaseNotify(SoundNotify* notify);
void sndReleaseBuffer(SoundBuffer* buffer);
void sndReleaseDevice(SoundDevice* device);

// --- Events ---

// An unnamed auto-reset event, initially not signalled; null on failure.
EventHandle sndCreateEvent();

// Signals the event; one waiter wakes and the event resets itself.
void sndSignalEvent(EventHandle event);

// Clears a signal that no wait has consumed yet.
void sndResetEvent(EventHandle event);

// Waits without a time limit until either event is signalled and consumes that signal;
// 0 for the first event, 1 for the second, any other value for a failed wait.
uint32_t sndWaitForEither(const EventHandle events[2]);

// Closes the event; null is ignored.
void sndCloseEvent(EventHandle event);

// --- Thread ---

using ThreadProcedure = void (*)();

// Starts procedure on a new thread with a stack of stackBytes; the handle, or null on failure.
ThreadHandle sndCreateThread(ThreadProcedure procedure, uint32_t stackBytes);

// Sets the thread's scheduling priority (kThreadPriorityHighest); the result is not reported.
void sndSetThreadPriority(ThreadHandle thread, int32_t priority);

// Waits until the thread's procedure has returned, then releases the thread and its handle.
void sndJoinThread(ThreadHandle thread);
