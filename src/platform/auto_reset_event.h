// Auto-reset events on one mutex and condition variable, for the backends whose system offers
// no such events (sdl, memory, fake). They implement the event operations of platform/snd.h.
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

}  // namespace events
