// Sound output, events and the mixing thread on Windows: DirectSound's looping streaming buffer
// with two position notifications, Win32 auto-reset events and one thread.
#include "platform/win32/win32_backend.h"
// The backend header comes first.
#include <mmsystem.h>
// mmsystem.h before dsound.h, which uses its wave format.
#include <dsound.h>

#include <cstdio>

#include "platform/snd.h"

namespace {

// The platform's opaque sound handles are the DirectSound interface pointers themselves, cast back
// and forth with no wrapper object, so releasing a handle releases the COM object it points to.
IDirectSound* toDevice(SoundDevice* device) {
  return reinterpret_cast<IDirectSound*>(device);
}

IDirectSoundBuffer* toBuffer(SoundBuffer* buffer) {
  return reinterpret_cast<IDirectSoundBuffer*>(buffer);
}

IDirectSoundNotify* toNotify(SoundNotify* notify) {
  return reinterpret_cast<IDirectSoundNotify*>(notify);
}

// An EventHandle here is the Win32 event HANDLE that sndCreateEvent made, so it can go straight
// into notification tables and waits.
HANDLE toHandle(EventHandle event) {
  return reinterpret_cast<HANDLE>(event);
}

// Copies the portable format field for field, with no checks; a format DirectSound cannot take is
// refused later by SetFormat or CreateSoundBuffer, whose result the caller sees.
WAVEFORMATEX waveFormat(const SoundFormat& format) {
  WAVEFORMATEX wave{};
  wave.wFormatTag = format.formatTag;
  wave.nChannels = format.channels;
  wave.nSamplesPerSec = format.framesPerSecond;
  wave.nAvgBytesPerSec = format.bytesPerSecond;
  wave.nBlockAlign = format.blockAlign;
  wave.wBitsPerSample = format.bitsPerSample;
  wave.cbSize = format.extraSize;
  return wave;
}

// Buffers are described in the first interface version's 20-byte layout.
static_assert(sizeof(DSBUFFERDESC1) == 20);

// The most notification positions one call registers.
constexpr uint32_t kMaxPositions = 8;

// Only the first few failed locks are traced; locks run twice a second.
int lockFailureTraces = 0;
constexpr int kLockTraceLimit = 8;

// The ThreadProcedure is passed as the thread's parameter and cast back here; when it returns, the
// thread ends with code 0, and sndJoinThread waits for that.
DWORD WINAPI threadStart(LPVOID parameter) {
  reinterpret_cast<ThreadProcedure>(parameter)();
  return 0;
}

}  // namespace

// A null device GUID asks DirectSound for the default device; on failure the handle is null and
// the HRESULT is returned, and the result is traced either way.
int32_t sndCreateDevice(SoundDevice** device) {
  IDirectSound* created = nullptr;
  const HRESULT result = DirectSoundCreate(nullptr, &created, nullptr);
  win32::traceResult("DirectSoundCreate", result);
  *device = result == DS_OK ? reinterpret_cast<SoundDevice*>(created) : nullptr;
  return result;
}

// The priority level is what DirectSound requires before the primary buffer's format may be
// changed, so this comes before sndSetFormat.
int32_t sndSetCooperativeLevel(SoundDevice* device, WindowHandle window) {
  const HRESULT result =
      toDevice(device)->SetCooperativeLevel(reinterpret_cast<HWND>(window), DSSCL_PRIORITY);
  win32::traceResult("DirectSound SetCooperativeLevel priority", result);
  return result;
}

// A primary buffer's description must leave the size and format at zero; its format is set
// afterwards through sndSetFormat.
int32_t sndCreatePrimaryBuffer(SoundDevice* device, SoundBuffer** buffer) {
  DSBUFFERDESC1 desc{};
  desc.dwSize = sizeof desc;
  desc.dwFlags = DSBCAPS_PRIMARYBUFFER;
  IDirectSoundBuffer* created = nullptr;
  const HRESULT result = toDevice(device)->CreateSoundBuffer(
      reinterpret_cast<LPCDSBUFFERDESC>(&desc), &created, nullptr);
  win32::traceResult("CreateSoundBuffer primary", result);
  *buffer = result == DS_OK ? reinterpret_cast<SoundBuffer*>(created) : nullptr;
  return result;
}

// The trace text fits the 64 bytes easily; for example 44100 Hz, 2 channels, 16 bits gives
// "SetFormat 44100 Hz 2 ch 16 bit".
int32_t sndSetFormat(SoundBuffer* buffer, const SoundFormat& format) {
  const WAVEFORMATEX wave = waveFormat(format);
  const HRESULT result = toBuffer(buffer)->SetFormat(&wave);
  char what[64];
  std::snprintf(what, sizeof what, "SetFormat %lu Hz %u ch %u bit",
                static_cast<unsigned long>(wave.nSamplesPerSec), wave.nChannels,
                wave.wBitsPerSample);
  win32::traceResult(what, result);
  return result;
}

// The caller's flags and byte length go to DirectSound unchanged, so any capability, such as
// position notification, must be asked for by the caller.
int32_t sndCreateStreamBuffer(SoundDevice* device, uint32_t flags, uint32_t length,
                              const SoundFormat& format, SoundBuffer** buffer) {
  WAVEFORMATEX wave = waveFormat(format);
  DSBUFFERDESC1 desc{};
  desc.dwSize = sizeof desc;
  desc.dwFlags = flags;
  desc.dwBufferBytes = length;
  desc.lpwfxFormat = &wave;
  IDirectSoundBuffer* created = nullptr;
  const HRESULT result = toDevice(device)->CreateSoundBuffer(
      reinterpret_cast<LPCDSBUFFERDESC>(&desc), &created, nullptr);
  char what[64];
  std::snprintf(what, sizeof what, "CreateSoundBuffer streaming 0x%lX %lu bytes",
                static_cast<unsigned long>(flags), static_cast<unsigned long>(length));
  win32::traceResult(what, result);
  *buffer = result == DS_OK ? reinterpret_cast<SoundBuffer*>(created) : nullptr;
  return result;
}

// The notify interface is a second reference to the same buffer and needs its own
// sndReleaseNotify.
int32_t sndQueryNotify(SoundBuffer* buffer, SoundNotify** notify) {
  void* queried = nullptr;
  const HRESULT result = toBuffer(buffer)->QueryInterface(IID_IDirectSoundNotify, &queried);
  win32::traceResult("QueryInterface IDirectSoundNotify", result);
  *notify = result == S_OK ? static_cast<SoundNotify*>(queried) : nullptr;
  return result;
}

// The table is zero-filled and holds at most eight entries; any positions past the eighth are
// dropped without notice, and offsets are bytes from the buffer's start.
int32_t sndSetNotificationPositions(SoundNotify* notify, uint32_t count,
                                    const SoundNotifyPosition* positions) {
  DSBPOSITIONNOTIFY table[kMaxPositions]{};
  if (count > kMaxPositions) count = kMaxPositions;
  for (uint32_t i = 0; i < count; ++i) {
    table[i].dwOffset = positions[i].offset;
    table[i].hEventNotify = toHandle(positions[i].event);
  }
  const HRESULT result = toNotify(notify)->SetNotificationPositions(count, table);
  win32::traceResult("SetNotificationPositions", result);
  return result;
}

// Looping play wraps at the buffer's end and goes on until sndStop.
int32_t sndPlayLooping(SoundBuffer* buffer) {
  const HRESULT result = toBuffer(buffer)->Play(0, 0, DSBPLAY_LOOPING);
  win32::traceResult("Play looping", result);
  return result;
}

// A failed stop is only traced; callers get no result.
void sndStop(SoundBuffer* buffer) {
  const HRESULT result = toBuffer(buffer)->Stop();
  win32::traceResult("Stop", result);
}

// The status is DirectSound's raw bit word, so bit 0 set means playing, which matches the web
// backend's 1.
int32_t sndGetStatus(SoundBuffer* buffer, uint32_t* status) {
  DWORD word = 0;
  const HRESULT result = toBuffer(buffer)->GetStatus(&word);
  *status = word;
  return result;
}

int32_t sndRestore(SoundBuffer* buffer) {
  const HRESULT result = toBuffer(buffer)->Restore();
  win32::traceResult("Restore sound buffer", result);
  return result;
}

// For example, with a 4096-byte buffer, offset 3000 and length 2000 wrap into a second region, so
// the lock is undone and refused. On any failure the caller gets a null region of length 0; on
// success it gets 0 rather than the HRESULT.
int32_t sndLock(SoundBuffer* buffer, uint32_t offset, uint32_t length, void** region,
                uint32_t* regionLength) {
  void* first = nullptr;
  DWORD firstLength = 0;
  void* second = nullptr;
  DWORD secondLength = 0;
  HRESULT result =
      toBuffer(buffer)->Lock(offset, length, &first, &firstLength, &second, &secondLength, 0);
  // A range that does not wrap comes back whole in the first region; anything else is refused.
  if (result == DS_OK && (firstLength != length || second != nullptr)) {
    toBuffer(buffer)->Unlock(first, firstLength, second, secondLength);
    result = DSERR_INVALIDPARAM;
  }
  if (result != DS_OK) {
    if (lockFailureTraces < kLockTraceLimit) {
      ++lockFailureTraces;
      win32::traceResult("Lock sound buffer", result);
    }
    *region = nullptr;
    *regionLength = 0;
    return result;
  }
  *region = first;
  *regionLength = firstLength;
  return 0;
}

// Only one region is unlocked, because sndLock never hands out a second.
void sndUnlock(SoundBuffer* buffer, void* region, uint32_t regionLength) {
  toBuffer(buffer)->Unlock(region, regionLength, nullptr, 0);
}

void sndReleaseNotify(SoundNotify* notify) {
  if (notify != nullptr) toNotify(notify)->Release();
}

void sndReleaseBuffer(SoundBuffer* buffer) {
  if (buffer != nullptr) toBuffer(buffer)->Release();
}

void sndReleaseDevice(SoundDevice* device) {
  if (device != nullptr) toDevice(device)->Release();
}

// Auto-reset and initially unsignalled, so each successful wait consumes exactly one signal; null
// when the event cannot be made.
EventHandle sndCreateEvent() {
  return reinterpret_cast<EventHandle>(CreateEventA(nullptr, FALSE, FALSE, nullptr));
}

void sndSignalEvent(EventHandle event) {
  SetEvent(toHandle(event));
}

void sndResetEvent(EventHandle event) {
  ResetEvent(toHandle(event));
}

// Waits with no timeout until either event is set; when both are set, Windows reports the lower
// index, so events[0] wins.
uint32_t sndWaitForEither(const EventHandle events[2]) {
  const HANDLE handles[2] = {toHandle(events[0]), toHandle(events[1])};
  const DWORD result = WaitForMultipleObjects(2, handles, FALSE, INFINITE);
  // WAIT_OBJECT_0 is 0: the index of the signalled event; failures are other values.
  return static_cast<uint32_t>(result - WAIT_OBJECT_0);
}

void sndCloseEvent(EventHandle event) {
  if (event != nullptr) CloseHandle(toHandle(event));
}

// A stackBytes of 0 gives the default stack size; the thread starts running at once, and the
// result is null when it cannot be created.
ThreadHandle sndCreateThread(ThreadProcedure procedure, uint32_t stackBytes) {
  const HANDLE thread = CreateThread(nullptr, stackBytes, threadStart,
                                     reinterpret_cast<LPVOID>(procedure), 0, nullptr);
  return reinterpret_cast<ThreadHandle>(thread);
}

void sndSetThreadPriority(ThreadHandle thread, int32_t priority) {
  SetThreadPriority(reinterpret_cast<HANDLE>(thread), priority);
}

// Blocks until the procedure has returned, then closes the handle, so the handle must not be used
// again.
void sndJoinThread(ThreadHandle thread) {
  if (thread == nullptr) return;
  WaitForSingleObject(reinterpret_cast<HANDLE>(thread), INFINITE);
  CloseHandle(reinterpret_cast<HANDLE>(thread));
}
