// vabrix-play's playing core. The tick routines do integer work only: no allocation, no locks;
// the requests and the ring's counters are atomics.
#include "play/play_core.h"

#include <algorithm>
#include <cstring>

#include "audio/buffer_fill.h"
#include "audio/output_stream.h"
#include "audio/playback.h"
#include "audio/song_output.h"
#include "music/player.h"
#include "music/tick_engine.h"
#include "platform/snd.h"

PlayCore playCore;

namespace {

// XM header fields the view shows and the loader does not keep: the order table's pattern
// numbers.
constexpr uint32_t kOrderTableField = 80;

// Watches the row starts for the end of the song's pass.
struct PassWatch {
  int32_t lastOrder = -1;
  int32_t lastRow = -1;

  // After a playTick: true when that tick ended the pass (its row start went back, or F00).
  // rowStart: the tick began a row (its countdown was at 1).
  bool afterTick(bool rowStart) {
    if (module.songEnded) return true;
    if (!rowStart) return false;
    const int32_t order = playedRow.order;
    const int32_t row = playedRow.row;
    bool back = order < lastOrder;
    if (order == lastOrder && row <= lastRow) {
      // A pattern loop (E6y) goes back within the entry while its count runs.
      back = true;
      for (uint32_t c = 0; c < module.channelCount; ++c) {
        if (module.channels[c].loopCount != 0) back = false;
      }
    }
    lastOrder = order;
    lastRow = row;
    return back;
  }
  // After a jump the next row start is not a step back.
  void jumped(uint8_t order) {
    lastOrder = order;
    lastRow = -1;
  }
};

// The survey's state, used by its tick routine on the thread that fills (the caller's).
struct SurveyRun {
  SongSurvey* survey = nullptr;
  PassWatch watch;
  uint64_t frames = 0;
  bool ended = false;
};
SurveyRun surveyRun;

void silenceVoices() {
  for (Channel& channel : module.channels) channel.flags = 0;
}

void surveyTick() {
  SurveyRun& run = surveyRun;
  if (run.ended) return;
  const bool rowStart = module.tickCountdown == 1;
  playTick();
  if (run.watch.afterTick(rowStart)) {
    // F00's own tick is part of the pass (silent); a row start that went back is not.
    if (module.songEnded) run.frames += module.samplesPerTick;
    run.ended = true;
    run.survey->passEnded = true;
    run.survey->passFrames = run.frames;
    silenceVoices();
    return;
  }
  uint64_t& start = run.survey->orderStartFrame[playedRow.order];
  if (start == kNeverPlayed) start = run.frames;
  run.frames += module.samplesPerTick;
}

// The play's state, owned by the mixing thread while it runs.
struct PlayRun {
  PassWatch watch;
  uint64_t frames = 0;
  uint64_t songFrame = 0;
  bool ended = false;
};
PlayRun playRun;

void recordSnapshot(const PlayRun& run) {
  PlayCore& core = playCore;
  const uint64_t index = core.ticks.load(std::memory_order_relaxed);
  TickSnapshot& s = core.ring[index % kSnapshotRing];
  s.frame = run.frames;
  s.songFrame = run.songFrame;
  s.samplesPerTick = module.samplesPerTick;
  s.amplification = module.amplification;
  s.order = playedRow.order;
  s.row = playedRow.row;
  s.rows = static_cast<uint16_t>(rowCountAt(playedRow.order));
  s.speed = module.speed;
  s.ended = run.ended;
  const uint32_t scale = module.amplification;
  for (uint32_t c = 0; c < kMaxChannels; ++c) {
    const Channel& channel = module.channels[c];
    uint32_t level = 0;
    if (c < module.channelCount && (channel.flags & ChannelFlag::kActive) != 0 && scale != 0) {
      level = std::max(channel.leftVolume, channel.rightVolume) / scale;
    }
    s.levels[c] = static_cast<uint8_t>(std::min<uint32_t>(level, 64));
  }
  core.ticks.store(index + 1, std::memory_order_release);
}

// The tick routine while playing: the requests, the tick, the pass's end, the snapshot.
void playingTick() {
  PlayCore& core = playCore;
  PlayRun& run = playRun;
  const SongSurvey& survey = *core.survey;
  const int32_t jump = core.jumpRequest.exchange(-1, std::memory_order_acq_rel);
  if (jump >= 0 && jump < module.songLength) {
    const auto order = static_cast<uint8_t>(jump);
    setSongOrder(order);
    run.watch.jumped(order);
    if (survey.orderStartFrame[order] != kNeverPlayed) {
      run.songFrame = survey.orderStartFrame[order];
    }
    run.ended = false;
    core.passEnded.store(false, std::memory_order_release);
    core.jumpFrame.store(run.frames, std::memory_order_relaxed);
    core.jumpOrder.store(order, std::memory_order_release);
  }
  module.amplification = core.amplification.load(std::memory_order_relaxed);
  if (!run.ended) {
    const bool rowStart = module.tickCountdown == 1;
    playTick();
    if (run.watch.afterTick(rowStart)) {
      if (core.loop.load(std::memory_order_relaxed)) {
        // The song plays on from where it went back; F00 starts it again at its restart.
        if (module.songEnded) {
          setSongOrder(module.restartPosition);
          run.watch.jumped(module.restartPosition);
          run.songFrame = survey.orderStartFrame[module.restartPosition] != kNeverPlayed
                              ? survey.orderStartFrame[module.restartPosition]
                              : 0;
        } else {
          const uint64_t start = survey.orderStartFrame[playedRow.order];
          run.songFrame = start != kNeverPlayed ? start : 0;
        }
      } else {
        run.ended = true;
        silenceVoices();
        const uint64_t end = run.frames + (module.songEnded ? module.samplesPerTick : 0);
        core.passEndFrame.store(end, std::memory_order_relaxed);
        core.passEnded.store(true, std::memory_order_release);
      }
    }
  }
  recordSnapshot(run);
  run.frames += module.samplesPerTick;
  run.songFrame += module.samplesPerTick;
  core.renderedFrames.store(run.frames, std::memory_order_relaxed);
}

void readSongFacts(const uint8_t* song, uint32_t size, SongSurvey& survey) {
  survey.channelCount = module.channelCount;
  survey.songLength = module.songLength;
  // The order table as the file gives it; entries the file lacks play pattern 0.
  for (uint32_t i = 0; i < kOrderEntries; ++i) {
    survey.patternAtOrder[i] =
        kOrderTableField + i < size && i < module.songLength ? song[kOrderTableField + i] : 0;
  }
}

}  // namespace

uint32_t loudnessAmplification(uint32_t peak) {
  return std::clamp<uint32_t>(32766 / (peak + 1), 1, kLoudestAmplification);
}

int32_t surveySong(const uint8_t* song, uint32_t size, uint32_t rate, bool stereo,
                   uint64_t limitFrames, SongSurvey& survey, bool (*progress)(uint64_t)) {
  survey = SongSurvey{};
  std::fill(std::begin(survey.orderStartFrame), std::end(survey.orderStartFrame), kNeverPlayed);
  buildPlayerTables();
  const uint32_t options = kPlayOptions | (stereo ? OpenOption::kStereo : 0);
  const int32_t opened = openSong(song, size, survey.title, nullptr, rate, options, 1);
  if (opened != OpenResult::kOpened) return opened;
  readSongFacts(song, size, survey);

  // As startPlayback does: rewound, the first tick, then the halves one after another (read
  // back from the buffer, which is not playing).
  surveyRun = SurveyRun{};
  surveyRun.survey = &survey;
  const TickRoutine playerRoutine = fillTickRoutine;
  fillTickRoutine = surveyTick;
  rewindSong();
  fillTickRoutine();
  module.tickSamplesLeft = module.samplesPerTick;
  const uint32_t halfBytes = outputStream.notifyOffsets[1];
  const uint32_t frameBytes = stereo ? 4 : 2;
  uint64_t done = 0;
  bool stopped = false;
  while (!surveyRun.ended && done < limitFrames && halfBytes != 0) {
    fillHalf(kFirstHalf);
    void* region = nullptr;
    uint32_t length = 0;
    if (sndLock(outputStream.streamBuffer, 0, halfBytes, &region, &length) != 0) break;
    const auto* bytes = static_cast<const uint8_t*>(region);
    for (uint32_t i = 0; i + 1 < length; i += 2) {
      const int32_t v = static_cast<int16_t>(bytes[i] | (bytes[i + 1] << 8));
      survey.peak = std::max<uint32_t>(survey.peak, static_cast<uint32_t>(v < 0 ? -v : v));
    }
    sndUnlock(outputStream.streamBuffer, region, length);
    done += halfBytes / frameBytes;
    if (progress != nullptr && !progress(std::min(done, limitFrames))) {
      stopped = true;
      break;
    }
  }
  if (!surveyRun.ended) survey.passFrames = std::min(surveyRun.frames, limitFrames);
  fillTickRoutine = playerRoutine;
  closeSong();
  return stopped ? kSurveyStopped : OpenResult::kOpened;
}

void setSongOrder(uint8_t order) {
  Module& m = module;
  if (order >= m.songLength) order = 0;
  m.orderPosition = order;
  m.currentRow = m.orderRows[order];
  // One more than the entry's rows: the coming row start counts one off and plays row 0.
  m.rowsLeft = static_cast<uint16_t>(rowCountAt(order) + 1);
  m.tickCountdown = 1;
  m.rowRepeats = 0;
  m.songEnded = false;
  for (Channel& channel : m.channels) {
    channel.loopCount = 0;
    channel.loopRow = 0;
  }
}

int32_t startSong(const uint8_t* song, uint32_t size, uint32_t rate, bool stereo,
                  uint32_t amplification, bool loop, const SongSurvey& survey) {
  stopSong();
  PlayCore& core = playCore;
  core.survey = &survey;
  core.jumpRequest.store(-1);
  core.amplification.store(amplification);
  core.loop.store(loop);
  core.passEnded.store(false);
  core.passEndFrame.store(0);
  core.renderedFrames.store(0);
  core.jumpOrder.store(-1);
  core.jumpFrame.store(0);
  core.ticks.store(0);
  playRun = PlayRun{};
  buildPlayerTables();
  const uint32_t options = kPlayOptions | (stereo ? OpenOption::kStereo : 0);
  const int32_t opened = openSong(song, size, nullptr, nullptr, rate, options, amplification);
  if (opened != OpenResult::kOpened) return opened;
  fillTickRoutine = playingTick;
  const int32_t started = startPlayback();
  if (started != StartResult::kPlaying) {
    closeSong();
    fillTickRoutine = playTick;
    return 100 + started;
  }
  core.open = true;
  core.paused = false;
  return 0;
}

void pauseSong(bool pause) {
  PlayCore& core = playCore;
  if (!core.open || core.paused == pause) return;
  core.paused = pause;
  SoundBuffer* const buffer = outputStream.streamBuffer;
  if (pause) {
    sndStop(buffer);
    return;
  }
  // Playing signals an event whose offset is the play position. Stopped there, that event was
  // signalled when the position reached it, and a second signal would render the half ahead
  // again, dropping what it holds: the positions are away while playing starts.
  (void)sndSetNotificationPositions(outputStream.notify, 0, nullptr);
  (void)sndPlayLooping(buffer);
  const SoundNotifyPosition positions[2] = {
      {outputStream.notifyOffsets[0], outputStream.notifyEvents[0]},
      {outputStream.notifyOffsets[1], outputStream.notifyEvents[1]}};
  (void)sndSetNotificationPositions(outputStream.notify, 2, positions);
}

void requestOrder(uint8_t order) {
  playCore.jumpRequest.store(order, std::memory_order_release);
}

void requestAmplification(uint32_t amplification) {
  playCore.amplification.store(std::min(amplification, kMostPlayAmplification),
                               std::memory_order_relaxed);
}

void requestLoop(bool loop) {
  playCore.loop.store(loop, std::memory_order_relaxed);
}

void stopSong() {
  PlayCore& core = playCore;
  if (!core.open) return;
  closeSong();
  fillTickRoutine = playTick;
  core.open = false;
  core.paused = false;
}

bool snapshotAt(uint64_t heard, TickSnapshot& out) {
  const PlayCore& core = playCore;
  const uint64_t ticks = core.ticks.load(std::memory_order_acquire);
  if (ticks == 0) return false;
  const uint64_t oldest = ticks > kSnapshotRing ? ticks - kSnapshotRing + 1 : 0;
  uint64_t index = ticks - 1;
  // Newest first; a torn entry shows one wrong value for one redraw at most.
  while (index > oldest && core.ring[index % kSnapshotRing].frame > heard) --index;
  out = core.ring[index % kSnapshotRing];
  return true;
}

uint32_t tempoOf(uint32_t rate, uint32_t samplesPerTick) {
  if (samplesPerTick == 0) return 0;
  const uint64_t guess = (uint64_t{rate} * 5 + samplesPerTick) / (2 * uint64_t{samplesPerTick});
  for (uint64_t t = guess > 2 ? guess - 2 : 1; t <= guess + 2; ++t) {
    if (uint64_t{rate} * 5 / (2 * t) == samplesPerTick) return static_cast<uint32_t>(t);
  }
  return 0;
}
