// The looping sound buffer as the backends without a sound card buffer of their own play it
// (sdl, web, memory, fake): a block of memory read from its play position onwards, wrapping at
// its end, with up to two notification offsets (the start and the middle) whose events are
// signalled when the play position reaches them. Pure integer code with no lock, clock or system
// call of its own: the backend holds whatever guards the buffer and signals the events.
#pragma once

#include <cstdint>

#include "platform/snd.h"

// The output registers two notifications: offset 0 and the half.
inline constexpr uint32_t kMaxLoopNotifications = 2;

// Told of each notification the play position reaches; false ends the advance at once (the
// buffer may have been stopped or released by what the notification woke).
using NotificationReached = bool (*)(void* context, const SoundNotifyPosition& notification);

struct LoopingBuffer {
  uint8_t* memory = nullptr;  // not owned
  uint32_t size = 0;
  uint32_t playPosition = 0;  // byte offset read next
  SoundNotifyPosition notifications[kMaxLoopNotifications]{};
  uint32_t notificationCount = 0;
};

// A buffer over size bytes of memory, played from offset 0, with no notifications.
LoopingBuffer loopingBufferOver(uint8_t* memory, uint32_t size);

// Keeps the first two of the positions whose offsets lie inside the buffer; others are dropped.
void setLoopNotifications(LoopingBuffer& buffer, uint32_t count,
                          const SoundNotifyPosition* positions);

// Reports the notifications at the play position, as playing starts there; false when reached
// said to stop.
bool reportLoopNotificationsHere(const LoopingBuffer& buffer, NotificationReached reached,
                                 void* context);

// Moves the play position on by bytes, wrapping at the buffer's end, copying the bytes passed to
// out (unless out is null) and reporting each notification whose offset the position reaches on
// the way (one at the starting position was reached before). The copy up to a notification is
// made before it is reported, so what the notification wakes may rewrite what follows. Returns
// the bytes moved: all of them, or fewer when reached said to stop. Nothing moves in an empty
// buffer.
uint32_t advanceLoop(LoopingBuffer& buffer, uint32_t bytes, uint8_t* out,
                     NotificationReached reached, void* context);

// The region of length bytes from offset for writing, when it lies inside the buffer: 0 with its
// address and length, else -1 with null and 0.
int32_t lockLoopRegion(const LoopingBuffer& buffer, uint32_t offset, uint32_t length, void** region,
                       uint32_t* regionLength);
