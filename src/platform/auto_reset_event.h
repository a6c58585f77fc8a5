// Auto-reset events on one mutex and condition variable, for the backends whose system offers
// no such events (sdl, memory, fake). sndSignalEvent and sndResetEvent are these events' own
// (auto_reset_event.cpp); each backend's sndCreateEvent, sndWaitForEither and sndCloseEvent hand
// on to them (the memory backend's after asking its instrument).
#pragma once

#include <cstdint>

#include "platform/snd.h"

struct EventObject {
  bool signalled = false;
};

namespace events {

// A new event, not signalled; never null.
EventHandle create();

// Signals the event and wakes every waiter; null is ignored.
void signal(EventHandle event);

// Clears a signal no wait has consumed; null is ignored.
void reset(EventHandle event);

// Waits until either event is signalled and consumes that signal; 0 or 1.
uint32_t waitForEither(const EventHandle events[2]);

// Deletes the event; null is ignored.
void close(EventHandle event);

// A looping buffer's report of a notification reached (platform/looping_buffer.h): signals its
// event and goes on.
bool signalReached(void* context, const SoundNotifyPosition& notification);

}  // namespace events
