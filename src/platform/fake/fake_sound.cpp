// The fake's sound instrument: the memory backend's sound output, events and thread
// (memory_snd.cpp) ask it before each operation, and it answers with the failures asked for and
// records what it was asked, flagging a stale object, a second lock or a foreign unlock as misuse.
#include "platform/fake/fake_sound.h"

#include <mutex>

#include "platform/memory/memory_sound_instrument.h"

namespace fake {
namespace {

// One mutex for the record, taken inside the output's own lock (never the other way round).
std::mutex& soundMutex() {
  static std::mutex m;
  return m;
}

// The record itself; sound() hands it out without taking the mutex.
SoundState& raw() {
  static SoundState s;
  return s;
}

// Runs f on the record under its mutex and returns its answer.
template <class F>
auto recorded(F&& f) {
  std::lock_guard<std::mutex> lock(soundMutex());
  return f(raw());
}

// A countdown of failures: true (and one fewer left) while any are left.
bool takeFailure(int& left) {
  if (left <= 0) return false;
  left -= 1;
  return true;
}

// One instance serves the process and remembers the objects it handed out, so later calls can be
// checked against them.
class Instrument final : public memory::SoundInstrument {
 public:
  int32_t createDevice(SoundDevice* device) override {
    return recorded([&](SoundState& s) {
      // A refused device is not marked open; opening again without a release is flagged but still
      // succeeds.
      if (s.failDevice) return -1;
      if (s.deviceOpen) s.misuse = true;
      s.deviceOpen = true;
      device_ = device;
      return 0;
    });
  }

  int32_t setCooperativeLevel(SoundDevice* device, WindowHandle window) override {
    return recorded([&](SoundState& s) {
      // The window is recorded even when the call is then made to fail.
      if (device != device_ || !s.deviceOpen) s.misuse = true;
      s.cooperativeWindow = window;
      return s.failCooperativeLevel ? -1 : 0;
    });
  }

  int32_t createPrimaryBuffer(SoundDevice* device, SoundBuffer* primary) override {
    return recorded([&](SoundState& s) {
      if (device != device_ || !s.deviceOpen) s.misuse = true;
      // The misuse check comes before the requested failure, so a stale device is flagged either
      // way.
      if (s.failPrimary) return -1;
      s.primaryOpen = true;
      primary_ = primary;
      return 0;
    });
  }

  int32_t setFormat(SoundBuffer* buffer, const SoundFormat& format) override {
    return recorded([&](SoundState& s) {
      if (buffer != primary_ || !s.primaryOpen) s.misuse = true;
      if (s.failPrimaryFormat) return -1;
      s.primaryFormatSet = true;
      s.primaryFormat = format;
      return 0;
    });
  }

  int32_t createStreamBuffer(SoundDevice* device, SoundBuffer* stream, uint32_t flags,
                             uint32_t length, const SoundFormat& format, uint8_t& fill) override {
    return recorded([&](SoundState& s) {
      // A second stream while one is open counts as misuse.
      if (device != device_ || !s.deviceOpen || s.streamOpen) s.misuse = true;
      if (s.failStreamBuffer) return -1;
      s.streamOpen = true;
      s.streamFlags = flags;
      s.streamFormat = format;
      s.streamLength = length;
      // A new stream starts stopped.
      s.playing = false;
      // The backend receives bufferFill through fill as the contents of the new buffer.
      fill = s.bufferFill;
      stream_ = stream;
      return 0;
    });
  }

  int32_t queryNotify(SoundBuffer* buffer, SoundNotify* notify) override {
    return recorded([&](SoundState& s) {
      if (!isStream(s, buffer)) s.misuse = true;
      if (s.failNotify) return -1;
      s.notifyOpen = true;
      notify_ = notify;
      return 0;
    });
  }

  void setNotificationPositions(SoundNotify* notify, uint32_t count,
                                const SoundNotifyPosition* positions) override {
    recorded([&](SoundState& s) {
      if (notify != notify_ || !s.notifyOpen) s.misuse = true;
      // Replaces any earlier list with the count positions given.
      s.notifications.assign(positions, positions + count);
    });
  }

  int32_t play(SoundBuffer* buffer, bool& signalHere) override {
    return recorded([&](SoundState& s) {
      if (!isStream(s, buffer)) s.misuse = true;
      if (s.failPlay) return -1;
      s.plays += 1;
      s.playing = true;
      // signalHere tells the backend whether to signal the offset-0 notification as play starts.
      signalHere = s.signalAtPlayStart;
      return 0;
    });
  }

  void stop(SoundBuffer* buffer) override {
    recorded([&](SoundState& s) {
      if (!isStream(s, buffer)) s.misuse = true;
      s.stops += 1;
      s.playing = false;
    });
  }

  void getStatus(SoundBuffer* buffer, uint32_t& status) override {
    recorded([&](SoundState& s) {
      if (!isStream(s, buffer)) s.misuse = true;
      s.statusQueries += 1;
      // Only ORs the lost bit into what the caller passed in; its other bits are left as they
      // were.
      if (s.bufferLost) status |= kSoundBufferLost;
    });
  }

  int32_t restore(SoundBuffer* buffer) override {
    return recorded([&](SoundState& s) {
      if (!isStream(s, buffer)) s.misuse = true;
      // Counted even when it fails; only a successful restore clears bufferLost.
      s.restores += 1;
      if (takeFailure(s.restoreFailures)) return -1;
      s.bufferLost = false;
      return 0;
    });
  }

  int32_t lock(SoundBuffer* buffer, uint32_t, uint32_t, bool inBuffer) override {
    return recorded([&](SoundState& s) {
      if (!isStream(s, buffer) || s.locked) s.misuse = true;
      // The countdown is tested first, so a requested failure is used up even while the buffer is
      // lost; a lock with inBuffer false also fails.
      if (takeFailure(s.lockFailures) || s.bufferLost || !inBuffer) return -1;
      s.locks += 1;
      s.locked = true;
      return 0;
    });
  }

  int32_t unlock(SoundBuffer* buffer, const void*, uint32_t length, uint32_t offset,
                 bool inBuffer) override {
    return recorded([&](SoundState& s) {
      // A bad unlock returns -1 and leaves any held lock in place.
      if (buffer != stream_ || !s.locked || !inBuffer) {
        s.misuse = true;
        return -1;
      }
      s.locked = false;
      s.unlocks += 1;
      // Each good unlock appends its offset and length, so fills lists the written regions in
      // order.
      s.fills.push_back({offset, length});
      return 0;
    });
  }

  void releaseNotify(SoundNotify*) override {
    recorded([&](SoundState& s) {
      if (!s.notifyOpen) s.misuse = true;
      s.notifyOpen = false;
    });
  }

  void releaseBuffer(SoundBuffer* buffer) override {
    recorded([&](SoundState& s) {
      // The primary is told apart by pointer; any other buffer is treated as the stream.
      if (buffer == primary_) {
        if (!s.primaryOpen) s.misuse = true;
        s.primaryOpen = false;
        return;
      }
      // Releasing a stream that is still locked counts as misuse.
      if (!s.streamOpen || s.locked) s.misuse = true;
      s.streamOpen = false;
      s.playing = false;
    });
  }

  void releaseDevice(SoundDevice*) override {
    recorded([&](SoundState& s) {
      // Releasing the device while a buffer is still open counts as misuse.
      if (!s.deviceOpen || s.primaryOpen || s.streamOpen) s.misuse = true;
      s.deviceOpen = false;
    });
  }

  int32_t createEvent() override {
    return recorded([&](SoundState& s) {
      // Every creation counts toward failEventAt, failing ones included: with failEventAt 1 the
      // second creation from the reset fails; liveEvents is creations minus closes.
      const int64_t index = s.eventsCreated++;
      if (index == s.failEventAt) return -1;
      s.liveEvents += 1;
      return 0;
    });
  }

  void closeEvent(EventHandle) override {
    recorded([&](SoundState& s) { s.liveEvents -= 1; });
  }

  int32_t waitForEither() override {
    // A failing wait answers at once with -1 instead of blocking.
    return recorded([&](SoundState& s) { return takeFailure(s.waitFailures) ? -1 : 0; });
  }

  int32_t createThread() override {
    return recorded([&](SoundState& s) {
      if (s.failThread) return -1;
      s.threadsCreated += 1;
      s.liveThreads += 1;
      return 0;
    });
  }

  void setThreadPriority(ThreadHandle thread, int32_t priority) override {
    recorded([&](SoundState& s) {
      if (thread == nullptr) s.misuse = true;
      s.threadPriority = priority;
    });
  }

  void joinThread(ThreadHandle) override {
    recorded([&](SoundState& s) { s.liveThreads -= 1; });
  }

 private:
  // A buffer matches only while the stream is open, so one used after its release is flagged.
  bool isStream(const SoundState& s, const SoundBuffer* buffer) const {
    return buffer == stream_ && s.streamOpen;
  }

  // The objects the output handed out, for telling stale ones.
  SoundDevice* device_ = nullptr;
  SoundBuffer* primary_ = nullptr;
  SoundBuffer* stream_ = nullptr;
  SoundNotify* notify_ = nullptr;
};

}  // namespace

SoundState& sound() {
  return raw();
}

void resetSound() {
  // Resets the record under the mutex; the instrument's remembered objects stay until the next
  // create call replaces them.
  recorded([](SoundState& s) { s = SoundState{}; });
}

void withSound(const std::function<void(SoundState&)>& f) {
  recorded([&](SoundState& s) { f(s); });
}

}  // namespace fake

// The memory backend's instrument is this one fake Instrument, created on first use.
memory::SoundInstrument& memory::soundInstrument() {
  static fake::Instrument instrument;
  return instrument;
}
