// The refresh schedule, the driver-wait test and the frame trace line.
#include "platform/frame_pacing.h"

namespace {

// Writes the decimal digits of the value at `out`; returns the count written.
int appendDecimal(char* out, uint64_t value) {
  // Twenty digits hold the largest 64-bit value; they come out least significant first and are
  // copied reversed, and 0 gives the single digit 0.
  char digits[20];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (int i = 0; i < count; ++i) out[i] = digits[count - 1 - i];
  return count;
}

}  // namespace

FramePacing framePacingFor(int32_t refreshHz) {
  FramePacing pacing;
  // Example: 0 or 1000 count as 60 Hz; 144 gives a period of 6944 microseconds with a rest of 64
  // in 144ths.
  const bool known = refreshHz >= static_cast<int32_t>(kMinRefreshHz) &&
                     refreshHz <= static_cast<int32_t>(kMaxRefreshHz);
  pacing.refreshHz = known ? static_cast<uint32_t>(refreshHz) : kDefaultRefreshHz;
  pacing.periodMicros = 1000000u / pacing.refreshHz;
  pacing.periodRest = 1000000u % pacing.refreshHz;
  return pacing;
}

uint64_t framePacingUpcomingRefresh(const FramePacing& pacing, uint64_t now) {
  // Works on a copy, so the caller's schedule does not move.
  FramePacing copy = pacing;
  return framePacingNextRefresh(copy, now);
}

uint64_t framePacingNextRefresh(FramePacing& pacing, uint64_t now) {
  if (pacing.started) {
    uint64_t next = pacing.refreshStart + pacing.periodMicros;
    uint32_t rest = pacing.restCarried + pacing.periodRest;
    // At 60 Hz the period is 16666 with rest 40: over three refreshes the carried rests add two
    // microseconds, so the three span exactly 50000.
    if (rest >= pacing.refreshHz) {
      rest -= pacing.refreshHz;
      next += 1;
    }
    // A frame up to one period late still gets the scheduled start, even one already past; a
    // microsecond later restarts the schedule at now.
    if (now <= next || now - next <= pacing.periodMicros) {
      pacing.refreshStart = next;
      pacing.restCarried = rest;
      return next;
    }
  }
  // The first frame, or one more than a refresh late: the schedule begins again here.
  pacing.started = true;
  pacing.refreshStart = now;
  pacing.restCarried = 0;
  return now;
}

bool framePacingDriverWaited(FramePacing& pacing, uint64_t issued, uint64_t returned,
                             uint64_t anchorAhead) {
  const uint64_t period = pacing.periodMicros;
  // At 60 Hz a call must take at least 8333 microseconds and return at least 14583 after the
  // previous return; the first reported return passes the spacing test.
  const bool tookHalf = returned >= issued && returned - issued >= period / 2;
  const bool apart = !pacing.returnSeen || (returned >= pacing.lastReturn &&
                                            returned - pacing.lastReturn >= period - period / 8);
  // Every return is remembered, including ones that fail the test, so the next spacing is measured
  // from it.
  pacing.lastReturn = returned;
  pacing.returnSeen = true;
  if (!tookHalf || !apart) return false;
  pacing.started = true;
  // Clamped at 0 so an early return cannot wrap the unsigned start.
  pacing.refreshStart = returned >= anchorAhead ? returned - anchorAhead : 0;
  pacing.restCarried = 0;
  return true;
}

uint64_t framePacingBeforePresent(FramePacing& pacing, uint64_t now) {
  const uint64_t due = framePacingNextRefresh(pacing, now);
  // After a present seen to wait there is no sleep, yet the schedule still advances by one
  // refresh.
  pacing.sleptBefore = !pacing.presentWaited && due > now;
  return pacing.sleptBefore ? due : now;
}

void framePacingAfterPresent(FramePacing& pacing, uint64_t issued, uint64_t returned) {
  // A present after a sleep never counts as waiting; only its return is kept for the next spacing
  // test.
  if (pacing.sleptBefore) {
    pacing.lastReturn = returned;
    pacing.returnSeen = true;
    pacing.presentWaited = false;
    return;
  }
  // The anchor is a quarter period ahead of the return, 4166 microseconds at 60 Hz.
  pacing.presentWaited = framePacingDriverWaited(pacing, issued, returned, pacing.periodMicros / 4);
}

uint64_t framePacingAfterBlankWait(FramePacing& pacing, uint64_t issued, uint64_t returned) {
  // The schedule advances from the issue time first; a driver wait then re-anchors it at the
  // return.
  const uint64_t due = framePacingNextRefresh(pacing, issued);
  if (framePacingDriverWaited(pacing, issued, returned, 0)) return returned;
  return due > returned ? due : returned;
}

uint64_t framePacingMicros(uint64_t count, uint64_t frequency) {
  if (frequency == 0) return 0;
  // The remainder is below frequency, so its product with a million stays small: frequency
  // 10000000 and count 25000005 give 2000000 plus 500000.
  return count / frequency * 1000000u + count % frequency * 1000000u / frequency;
}

int framePacingTraceLine(char* line, uint32_t refresh, uint64_t timeMicros, uint64_t sleptMicros,
                         uint64_t driverMicros, uint64_t shown) {
  // Five numbers of at most 20 digits, four blanks and the newline fit in 105 bytes.
  static_assert(kFrameTraceLineMax > 5 * 20 + 5);
  int length = appendDecimal(line, refresh);
  line[length++] = ' ';
  length += appendDecimal(line + length, timeMicros);
  line[length++] = ' ';
  length += appendDecimal(line + length, sleptMicros);
  line[length++] = ' ';
  length += appendDecimal(line + length, driverMicros);
  line[length++] = ' ';
  length += appendDecimal(line + length, shown);
  line[length++] = '\n';
  line[length] = '\0';
  return length;
}
