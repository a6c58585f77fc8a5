// The looping sound buffer's play position, copy and notifications.
#include "platform/looping_buffer.h"

#include <cstring>

LoopingBuffer loopingBufferOver(uint8_t* memory, uint32_t size) {
  LoopingBuffer buffer;
  buffer.memory = memory;
  buffer.size = size;
  return buffer;
}

void setLoopNotifications(LoopingBuffer& buffer, uint32_t count,
                          const SoundNotifyPosition* positions) {
  // Each call replaces the whole set. A position at or past size is skipped without taking a slot,
  // so with size 100 and offsets {0, 150, 50} the kept pair is {0, 50}.
  buffer.notificationCount = 0;
  for (uint32_t i = 0; i < count && buffer.notificationCount < kMaxLoopNotifications; ++i) {
    if (positions[i].offset < buffer.size) {
      buffer.notifications[buffer.notificationCount++] = positions[i];
    }
  }
}

bool reportLoopNotificationsHere(const LoopingBuffer& buffer, NotificationReached reached,
                                 void* context) {
  for (uint32_t i = 0; i < buffer.notificationCount; ++i) {
    const SoundNotifyPosition& n = buffer.notifications[i];
    // The first false from reached ends the scan, so later notifications at the same offset are
    // not reported.
    if (n.offset == buffer.playPosition && !reached(context, n)) return false;
  }
  return true;
}

uint32_t advanceLoop(LoopingBuffer& buffer, uint32_t bytes, uint8_t* out,
                     NotificationReached reached, void* context) {
  if (buffer.size == 0) return 0;
  uint32_t moved = 0;
  while (moved < bytes) {
    // Up to the nearest notification offset ahead, or the end of the buffer.
    uint32_t step = bytes - moved;
    // Example: size 100, position 90, bytes 30 and a notification at 50. The step is cut to 10,
    // the position wraps to 0, and the next pass moves the other 20, since 50 lies 50 ahead.
    if (step > buffer.size - buffer.playPosition) step = buffer.size - buffer.playPosition;
    for (uint32_t i = 0; i < buffer.notificationCount; ++i) {
      const uint32_t offset = buffer.notifications[i].offset;
      // Only offsets strictly ahead shorten the step. One at the current position was reported on
      // arrival, so it cannot cut the step to zero.
      if (offset > buffer.playPosition && offset - buffer.playPosition < step) {
        step = offset - buffer.playPosition;
      }
    }
    if (out != nullptr) {
      std::memcpy(out + moved, buffer.memory + buffer.playPosition, step);
    }
    moved += step;
    buffer.playPosition += step;
    // The wrap comes before the report, so a notification at offset 0 is reported on reaching the
    // end.
    if (buffer.playPosition == buffer.size) buffer.playPosition = 0;
    if (!reportLoopNotificationsHere(buffer, reached, context)) break;
  }
  return moved;
}

int32_t lockLoopRegion(const LoopingBuffer& buffer, uint32_t offset, uint32_t length, void** region,
                       uint32_t* regionLength) {
  // The sum is taken in 64 bits so that a large offset plus length cannot wrap around and pass the
  // check.
  if (uint64_t{offset} + length > buffer.size) {
    *region = nullptr;
    *regionLength = 0;
    return -1;
  }
  *region = buffer.memory + offset;
  *regionLength = length;
  return 0;
}
