// Playback control and the mixing thread. The thread renders the half that the play position
// has just left; it is ended cooperatively: asked, woken, and waited for, so that it never
// stops inside a fill with the buffer locked.
#include "audio/playback.h"

#include <atomic>

#include "audio/buffer_fill.h"
#include "audio/output_stream.h"
#include "music/module.h"
#include "music/tick_engine.h"
#include "platform/snd.h"

namespace {

constexpr uint32_t kMixingThreadStack = 16384;

// Set by the main thread to ask the mixing thread to return after its current fill.
std::atomic<bool> endRequested{false};

// Asks the mixing thread to end, wakes it, waits for it and releases it. Signals that the
// output left in the events are cleared, so that a later thread starts with none pending.
void endMixingThread() {
  OutputStream& stream = outputStream;
  endRequested.store(true, std::memory_order_release);
  sndSignalEvent(stream.notifyEvents[0]);
  sndJoinThread(stream.thread);
  stream.thread = nullptr;
  sndResetEvent(stream.notifyEvents[0]);
  sndResetEvent(stream.notifyEvents[1]);
}

}  // namespace

bool mixingStep() {
  const uint32_t which = sndWaitForEither(outputStream.waitList);
  if (endRequested.load(std::memory_order_acquire)) return false;
  if (which == 0) {
    fillHalf(kSecondHalf);  // the start was reached: the second half has just been played
  } else if (which == 1) {
    fillHalf(kFirstHalf);  // the middle was reached: the first half has just been played
  }
  return true;
}

void mixingThread() {
  while (mixingStep()) {
  }
}

int32_t startPlayback() {
  // While the thread runs it owns the player's state, the flag byte included; the main
  // thread tells playing from the thread's handle, which only it changes.
  if (outputStream.thread != nullptr) return StartResult::kRefused;
  if ((module.playerFlags & (PlayerFlag::kNoSong | PlayerFlag::kPlaying)) != 0)
    return StartResult::kRefused;

  rewindSong();

  endRequested.store(false, std::memory_order_relaxed);
  outputStream.thread = sndCreateThread(mixingThread, kMixingThreadStack);
  if (outputStream.thread == nullptr) return StartResult::kNoThread;
  if ((module.playerFlags & PlayerFlag::kHighPriority) != 0) {
    sndSetThreadPriority(outputStream.thread, kThreadPriorityHighest);
  }

  fillTickRoutine();
  module.tickSamplesLeft = module.samplesPerTick;
  fillHalf(kFirstHalf);

  // The playing bit is set before the output starts: from then on the thread may run and
  // change the flag byte (the pattern-break bit), so the main thread leaves it alone.
  module.playerFlags |= PlayerFlag::kPlaying;
  if (sndPlayLooping(outputStream.streamBuffer) != 0) {
    endMixingThread();
    module.playerFlags &= static_cast<uint8_t>(~PlayerFlag::kPlaying);
    return StartResult::kOutputNotStarted;
  }
  return StartResult::kPlaying;
}

void stopPlayback() {
  if (outputStream.thread == nullptr) return;
  // No notification comes after the stop; the thread finishes a fill it is in and returns.
  sndStop(outputStream.streamBuffer);
  endMixingThread();
  module.playerFlags &= static_cast<uint8_t>(~PlayerFlag::kPlaying);
}
