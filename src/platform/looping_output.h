// The seam's sound operations that are the same for every backend whose streaming buffer is a
// LoopingBuffer in memory, read by a device that mixes for itself (sdl, web): no cooperative
// level to ask for, no primary buffer, the notification interface as a handle on its buffer,
// locks inside the buffer, nothing ever lost. Each of these backends defines loopingBufferOf.
#pragma once

#include "platform/looping_buffer.h"
#include "platform/snd.h"

struct SoundNotify {
  SoundBuffer* buffer = nullptr;
};

// The looping buffer of one of the backend's streaming buffers.
LoopingBuffer& loopingBufferOf(SoundBuffer* buffer);
