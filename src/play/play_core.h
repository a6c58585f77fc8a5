// vabrix-play's playing core: one song at a time through openSong, startPlayback and the mixing
// thread of whichever backend is linked (SDL for the program, memory in the tests). A tick
// routine of its own runs in place of the player's: it takes the keys' requests (order jump,
// amplification) at tick boundaries, ends the song after one pass unless it loops, and records
// what each tick plays in a ring the view reads without locks.
#pragma once

#include <atomic>
#include <cstdint>

#include "music/module.h"

// openSong's options for playing: 16-bit, the short buffer (keys are heard within two of its
// halves), the mixing thread at high priority, the song kept by the caller (mono unless
// kStereo is added).
inline constexpr uint32_t kPlayOptions = OpenOption::k16Bit | OpenOption::kShortBuffer |
                                         OpenOption::kHighPriority | OpenOption::kKeepSong;

// The largest amplification the loudness rule picks, as vabrix-render's for a song file.
inline constexpr uint32_t kLoudestAmplification = 7;
// The amplifications the volume keys move between.
inline constexpr uint32_t kMostPlayAmplification = 255;
// No order entry was played: the value of SongSurvey::orderStartFrame for it.
inline constexpr uint64_t kNeverPlayed = ~uint64_t{0};

// One pass of a song at amplification 1, from its start until its position first goes back (the
// order index falls, or the row falls within one order entry outside a pattern loop) or F00 ends
// it.
struct SongSurvey {
  uint64_t passFrames = 0;  // output frames of the pass (the limit when it did not end)
  bool passEnded = false;   // false: the limit was reached first
  uint32_t peak = 0;        // largest magnitude of a 16-bit output value in the pass
  uint64_t orderStartFrame[kOrderEntries] = {};  // first frame of each order entry's first row
  uint8_t patternAtOrder[kOrderEntries] = {};    // the pattern number the file gives each entry
  uint32_t channelCount = 0;
  uint32_t songLength = 0;
  char title[21] = {};
};

// Opens the song at amplification 1 (on the linked backend's output, which is not started) and
// plays one pass through the buffer fill, at most limitFrames frames. 0 with the survey filled,
// else openSong's result (the load report tells a refusal's reason), or kSurveyStopped when
// progress (called after each buffer half with the frames done) returned false. The song is
// closed again.
inline constexpr int32_t kSurveyStopped = -1;
int32_t surveySong(const uint8_t* song, uint32_t size, uint32_t rate, bool stereo,
                   uint64_t limitFrames, SongSurvey& survey, bool (*progress)(uint64_t) = nullptr);

// The loudness rule: the largest a <= kLoudestAmplification with a x (peak + 1) < 32767, at
// least 1.
uint32_t loudnessAmplification(uint32_t peak);

// The next row start plays row 0 of order entry `order` (below the song length); pattern loops
// are forgotten and a song ended by F00 plays on. Only where the player's state is owned: in the
// tick routine while the mixing thread runs, or with no playback.
void setSongOrder(uint8_t order);

// What one tick played, as the view shows it.
struct TickSnapshot {
  uint64_t frame = 0;      // output frames rendered before the tick
  uint64_t songFrame = 0;  // the tick's place in the song (a jump moves it to the entry's start)
  uint32_t samplesPerTick = 0;
  uint32_t amplification = 0;
  uint16_t row = 0;
  uint16_t rows = 0;  // rows of the entry's pattern
  uint8_t order = 0;
  uint8_t speed = 0;
  bool ended = false;                 // the pass has ended: silence
  uint8_t levels[kMaxChannels] = {};  // per channel 0..64: its final volume, 0 when silent
};

inline constexpr uint32_t kSnapshotRing = 512;  // ticks kept: seconds at any tempo

// The core's one global record. The requests are written by the main thread and taken by the
// tick routine; the ring and the pass end are written by the tick routine only.
struct PlayCore {
  std::atomic<int32_t> jumpRequest{-1};  // order entry to jump to, -1 none
  std::atomic<uint32_t> amplification{0};
  std::atomic<bool> loop{false};
  std::atomic<bool> passEnded{false};
  std::atomic<uint64_t> passEndFrame{0};  // frames rendered before the silence began
  std::atomic<uint64_t> renderedFrames{0};
  // The last jump taken: its order entry and the frame from which it sounds.
  std::atomic<int32_t> jumpOrder{-1};
  std::atomic<uint64_t> jumpFrame{0};
  std::atomic<uint64_t> ticks{0};  // snapshots written; the newest is ring[(ticks - 1) % ring]
  TickSnapshot ring[kSnapshotRing];
  const SongSurvey* survey = nullptr;
  bool open = false;
  bool paused = false;
};

extern PlayCore playCore;

// Opens the song at the amplification and starts playing it from its start with the core's tick
// routine: 0, or openSong's result, or 100 + startPlayback's result. The survey must outlive the
// song.
int32_t startSong(const uint8_t* song, uint32_t size, uint32_t rate, bool stereo,
                  uint32_t amplification, bool loop, const SongSurvey& survey);

// Stops the output at once (the mixing thread waits) or starts it again where it stopped; the
// halves already rendered play on unchanged. Nothing when no song plays or the state is already
// the one asked for.
void pauseSong(bool pause);

// Requests for the tick routine; each takes effect at the next tick it renders.
void requestOrder(uint8_t order);
void requestAmplification(uint32_t amplification);
void requestLoop(bool loop);

// Stops playback, closes the song and gives the player back its own tick routine.
void stopSong();

// The newest snapshot of a tick that starts at or before frame `heard` (the oldest kept when
// all are later); false before the first tick.
bool snapshotAt(uint64_t heard, TickSnapshot& out);

// The tempo that gives samplesPerTick frames per tick at the rate (the loader's and the F
// effect's rate x 5 / (2 x tempo), inverted), 0 when none does.
uint32_t tempoOf(uint32_t rate, uint32_t samplesPerTick);
