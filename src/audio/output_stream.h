// The output stream: sound device, looping buffer, notifications, events and the mixing thread.
#pragma once

#include <cstdint>

#include "platform/snd.h"
#include "platform/win_types.h"

struct OutputStream {
  SoundDevice* device = nullptr;
  SoundBuffer* primaryBuffer = nullptr;
  SoundBuffer* streamBuffer = nullptr;
  SoundNotify* notify = nullptr;
  ThreadHandle thread = nullptr;
  uint32_t notifyOffsets[2] = {0, 0};  // 0 and halfBufferBytes, the length of one half
  EventHandle notifyEvents[2] = {nullptr, nullptr};
  EventHandle waitList[2] = {nullptr, nullptr};
};

// The one output stream; openSong opens it, closeSong releases it.
extern OutputStream outputStream;

// Tests: the stream record back to its initial state (nothing open).
void resetOutputStream();

// The stream step of openSong: 0 success, 6 device or buffer, 7 event, 8 no notification.
int32_t openOutputStream(WindowHandle window, uint32_t rate, uint32_t options);

// The stream part of closeSong: stops playback, then releases every object of the stream.
void closeOutputStream();

// The output format for the rate and the open options (channels, bits, block alignment).
SoundFormat outputFormat(uint32_t rate, uint32_t options);
