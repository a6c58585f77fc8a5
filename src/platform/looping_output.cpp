// The sound operations shared by the backends that play a LoopingBuffer (looping_output.h).
#include "platform/looping_output.h"

int32_t sndSetCooperativeLevel(SoundDevice*, WindowHandle) {
  return 0;
}

// The device mixes for itself: there is no primary buffer to set up.
int32_t sndCreatePrimaryBuffer(SoundDevice*, SoundBuffer** buffer) {
  *buffer = nullptr;
  return -1;
}

int32_t sndSetFormat(SoundBuffer*, const SoundFormat&) {
  return -1;
}

int32_t sndQueryNotify(SoundBuffer* buffer, SoundNotify** notify) {
  *notify = new SoundNotify{buffer};
  return 0;
}

int32_t sndRestore(SoundBuffer*) {
  return 0;
}

int32_t sndLock(SoundBuffer* buffer, uint32_t offset, uint32_t length, void** region,
                uint32_t* regionLength) {
  return lockLoopRegion(loopingBufferOf(buffer), offset, length, region, regionLength);
}

void sndReleaseNotify(SoundNotify* notify) {
  delete notify;
}
