// What a test double adds to the memory backend's sound output, events and thread: each
// operation asks its instrument first, with the objects it is given and would hand out, and goes
// ahead only on 0 (any other value is the operation's failure, as a device's would be). The
// instrument may also record what it is asked. The sound operations ask with the output's lock
// held, the event and thread operations without it.
//
// The backend resolves soundInstrument() at link time: the offline renderer links the plain one
// (plain_sound_instrument.cpp: everything goes ahead, nothing is recorded), the tests link the
// fake backend's (fault injection and recording, platform/fake/fake_sound.h).
#pragma once

#include <cstdint>

#include "platform/snd.h"

namespace memory {

class SoundInstrument {
 public:
  virtual ~SoundInstrument() = default;

  virtual int32_t createDevice(SoundDevice*) { return 0; }
  virtual int32_t setCooperativeLevel(SoundDevice*, WindowHandle) { return 0; }
  virtual int32_t createPrimaryBuffer(SoundDevice*, SoundBuffer*) { return 0; }
  virtual int32_t setFormat(SoundBuffer*, const SoundFormat&) { return 0; }
  // fill: what the new buffer holds before its first write (silence, 0, unless changed).
  virtual int32_t createStreamBuffer(SoundDevice*, SoundBuffer*, uint32_t /*flags*/,
                                     uint32_t /*length*/, const SoundFormat&, uint8_t& /*fill*/) {
    return 0;
  }
  virtual int32_t queryNotify(SoundBuffer*, SoundNotify*) { return 0; }
  virtual void setNotificationPositions(SoundNotify*, uint32_t /*count*/,
                                        const SoundNotifyPosition*) {}
  // signalHere: whether playing signals the notifications at the play position at once.
  virtual int32_t play(SoundBuffer*, bool& /*signalHere*/) { return 0; }
  virtual void stop(SoundBuffer*) {}
  // status: the output's word, to which the instrument may add bits.
  virtual void getStatus(SoundBuffer*, uint32_t& /*status*/) {}
  virtual int32_t restore(SoundBuffer*) { return 0; }
  // inBuffer: whether the range lies inside the buffer (the lock fails when it does not).
  virtual int32_t lock(SoundBuffer*, uint32_t /*offset*/, uint32_t /*length*/, bool /*inBuffer*/) {
    return 0;
  }
  // The region as sndUnlock got it, and its offset from the buffer's start (0 when it lies
  // outside); a non-zero answer leaves the unlock uncounted.
  virtual int32_t unlock(SoundBuffer*, const void* /*region*/, uint32_t /*length*/,
                         uint32_t /*offset*/, bool /*inBuffer*/) {
    return 0;
  }
  virtual void releaseNotify(SoundNotify*) {}
  virtual void releaseBuffer(SoundBuffer*) {}
  virtual void releaseDevice(SoundDevice*) {}

  virtual int32_t createEvent() { return 0; }
  virtual void closeEvent(EventHandle) {}
  virtual int32_t waitForEither() { return 0; }
  virtual int32_t createThread() { return 0; }
  virtual void setThreadPriority(ThreadHandle, int32_t) {}
  virtual void joinThread(ThreadHandle) {}
};

// The instrument this program links.
SoundInstrument& soundInstrument();

}  // namespace memory
