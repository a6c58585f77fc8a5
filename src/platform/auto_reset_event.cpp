// Auto-reset events on one mutex and condition variable, shared by every event.
#include "platform/auto_reset_event.h"

#include <condition_variable>
#include <mutex>

namespace events {
namespace {

// One mutex guards the signalled flag of every event, so a wait can test two events at once under
// a single lock.
std::mutex& eventMutex() {
  static std::mutex m;
  return m;
}

// One condition variable serves all events: any signal wakes every waiter, and each waiter
// rechecks its own pair.
std::condition_variable& eventChanged() {
  static std::condition_variable c;
  return c;
}

}  // namespace

EventHandle create() {
  return new EventObject{};
}

void signal(EventHandle event) {
  if (event == nullptr) return;
  std::lock_guard<std::mutex> lock(eventMutex());
  event->signalled = true;
  eventChanged().notify_all();
}

void reset(EventHandle event) {
  if (event == nullptr) return;
  std::lock_guard<std::mutex> lock(eventMutex());
  event->signalled = false;
}

uint32_t waitForEither(const EventHandle events[2]) {
  std::unique_lock<std::mutex> lock(eventMutex());
  for (;;) {
    // Event 0 is checked before event 1, so when both are signalled the result is 0 and event 1
    // stays signalled for the next wait; null entries are skipped.
    for (uint32_t i = 0; i < 2; ++i) {
      if (events[i] != nullptr && events[i]->signalled) {
        events[i]->signalled = false;
        return i;
      }
    }
    // The mutex is released while asleep; a wake-up meant for other events just loops back to the
    // check.
    eventChanged().wait(lock);
  }
}

void close(EventHandle event) {
  delete event;
}

bool signalReached(void*, const SoundNotifyPosition& notification) {
  signal(notification.event);
  return true;
}

}  // namespace events

void sndSignalEvent(EventHandle event) {
  events::signal(event);
}

void sndResetEvent(EventHandle event) {
  events::reset(event);
}
