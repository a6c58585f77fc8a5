// The effect commands, split once into their row-start and per-tick operations and dispatched
// by handler index. Integer work only: no allocation, no floating point, no locks.
#include "music/effects.h"

#include <cstdint>
#include <limits>

#include "music/tick_engine.h"

int32_t boundedPitch(int64_t pitch) {
  constexpr int64_t kLowest = std::numeric_limits<int32_t>::min();
  constexpr int64_t kHighest = std::numeric_limits<int32_t>::max();
  if (pitch < kLowest) return static_cast<int32_t>(kLowest);
  if (pitch > kHighest) return static_cast<int32_t>(kHighest);
  return static_cast<int32_t>(pitch);
}

namespace {

uint8_t high(uint8_t parameter) {
  return static_cast<uint8_t>(parameter >> 4);
}
uint8_t low(uint8_t parameter) {
  return static_cast<uint8_t>(parameter & 0x0F);
}

void movePitch(Channel& channel, int64_t delta) {
  channel.pitch = boundedPitch(int64_t{channel.pitch} + delta);
}

void raiseVolume(Channel& channel, uint32_t amount) {
  const uint32_t volume = channel.volume + amount;
  channel.volume = static_cast<uint8_t>(volume > 64 ? 64 : volume);
}

void lowerVolume(Channel& channel, uint32_t amount) {
  channel.volume = static_cast<uint8_t>(channel.volume > amount ? channel.volume - amount : 0);
}

// A parameter of 0 takes the remembered one; the result is remembered.
uint8_t remembered(uint8_t& memory, uint8_t parameter) {
  if (parameter == 0) parameter = memory;
  memory = parameter;
  return parameter;
}

// A nibble of 0 takes the remembered nibble; the result is remembered.
uint8_t rememberedNibbles(uint8_t& memory, uint8_t parameter) {
  uint8_t speed = high(parameter);
  uint8_t depth = low(parameter);
  if (depth == 0) depth = low(memory);
  if (speed == 0) speed = high(memory);
  memory = static_cast<uint8_t>(speed << 4 | depth);
  return memory;
}

// ---- Row-start operations ----

uint8_t noOperation(Channel&, const NoteCell&, uint8_t parameter) {
  return parameter;
}

uint8_t arpeggioStart(Channel& channel, const NoteCell&, uint8_t parameter) {
  channel.arpeggioTick = 3;
  return parameter;
}

// Portamento up, down and tone portamento: the speed, or the effect's own remembered one.
template <uint8_t Channel::*Memory>
uint8_t speedMemory(Channel& channel, const NoteCell&, uint8_t parameter) {
  return remembered(channel.*Memory, parameter);
}

// Vibrato and tremolo: each nibble of 0 taken from the effect's memory.
template <uint8_t Channel::*Memory>
uint8_t nibbleMemory(Channel& channel, const NoteCell&, uint8_t parameter) {
  return rememberedNibbles(channel.*Memory, parameter);
}

uint8_t volumeSlideMemory(Channel& channel, const NoteCell&, uint8_t parameter) {
  return remembered(channel.volumeSlideParam, parameter);
}

// The vibrato's pitch offset at its current phase, for the depth in the parameter's low nibble.
int32_t vibratoOffset(const Channel& channel, uint8_t parameter) {
  const int32_t wave = module.waveformTables[channel.vibratoWaveform & 3][channel.vibratoPhase];
  return -((wave * low(parameter)) >> 4);
}

// A vibrato that goes on into the next row keeps the offset of its last tick there, so the
// curve runs on across rows; the phase moves on the later ticks only.
uint8_t vibratoStart(Channel& channel, const NoteCell&, uint8_t parameter) {
  channel.effectPitch = channel.vibratoPitch;
  return rememberedNibbles(channel.vibratoParam, parameter);
}

uint8_t vibratoVolumeSlideStart(Channel& channel, const NoteCell&, uint8_t parameter) {
  channel.effectPitch = channel.vibratoPitch;
  return remembered(channel.volumeSlideParam, parameter);
}

uint8_t setPanning(Channel& channel, const NoteCell&, uint8_t parameter) {
  channel.panning = parameter;
  return parameter;
}

uint8_t sampleOffset(Channel& channel, const NoteCell&, uint8_t parameter) {
  parameter = remembered(channel.sampleOffsetParam, parameter);
  if (channel.flags & ChannelFlag::kActive) {
    const Sample& sample = *channel.sample;
    const int64_t offset = int64_t{parameter} * 256;
    if (offset >= sample.end - sample.start) {
      channel.flags &= static_cast<uint8_t>(~ChannelFlag::kActive);
    } else {
      channel.position = sample.start + offset;
    }
  }
  return parameter;
}

uint8_t setVolume(Channel& channel, const NoteCell&, uint8_t parameter) {
  channel.volume = parameter > 64 ? uint8_t{64} : parameter;
  return parameter;
}

uint8_t patternBreak(Channel&, const NoteCell&, uint8_t parameter) {
  Module& m = module;
  if ((m.playerFlags & PlayerFlag::kPatternBreak) == 0) {
    m.playerFlags |= PlayerFlag::kPatternBreak;
    const uint8_t next = static_cast<uint8_t>(m.orderPosition + 1);
    m.orderPosition = next < m.songLength ? next : m.restartPosition;
  }
  // The target row is a plain byte (D10 is row 16); past the pattern's end it is row 0.
  const uint32_t rows = rowCountAt(m.orderPosition);
  uint32_t row = parameter;
  if (row >= rows) row = 0;
  m.currentRow = m.orderRows[m.orderPosition] + row * m.channelCount;
  // One more than the rows left, as the coming row start counts one off before it plays.
  m.rowsLeft = static_cast<uint16_t>(rows - row + 1);
  return parameter;
}

uint8_t setSpeed(Channel&, const NoteCell&, uint8_t parameter) {
  // 32 and above would set the tempo, which stays at the song's default.
  if (parameter < 32) {
    module.speed = parameter;
    module.tickCountdown = parameter;
  }
  return parameter;
}

uint8_t setGlobalVolume(Channel&, const NoteCell&, uint8_t parameter) {
  module.globalVolume = parameter > 64 ? uint8_t{64} : parameter;
  return parameter;
}

uint8_t extraFinePorta(Channel& channel, const NoteCell&, uint8_t parameter) {
  const uint8_t direction = high(parameter);
  if (direction == 1) {
    movePitch(channel, 2 * int64_t{remembered(channel.extraFinePortaUpParam, low(parameter))});
  } else if (direction == 2) {
    movePitch(channel, -2 * int64_t{remembered(channel.extraFinePortaDownParam, low(parameter))});
  }
  return parameter;
}

uint8_t finePortaUp(Channel& channel, const NoteCell&, uint8_t parameter) {
  movePitch(channel, 8 * int64_t{remembered(channel.finePortaUpParam, low(parameter))});
  return parameter;
}

uint8_t finePortaDown(Channel& channel, const NoteCell&, uint8_t parameter) {
  movePitch(channel, -8 * int64_t{remembered(channel.finePortaDownParam, low(parameter))});
  return parameter;
}

uint8_t fineVolumeSlideUp(Channel& channel, const NoteCell&, uint8_t parameter) {
  raiseVolume(channel, low(parameter));
  return parameter;
}

uint8_t fineVolumeSlideDown(Channel& channel, const NoteCell&, uint8_t parameter) {
  lowerVolume(channel, low(parameter));
  return parameter;
}

uint8_t noteDelayStart(Channel& channel, const NoteCell& cell, uint8_t parameter) {
  channel.noteDelayCountdown = low(parameter);
  channel.delayedCell = &cell;
  return parameter;
}

// ---- Per-tick operations ----

void arpeggioStep(Channel& channel, uint8_t parameter) {
  const uint8_t tick = static_cast<uint8_t>(channel.arpeggioTick - 1);
  if (tick == 0) {
    channel.arpeggioTick = 3;
    channel.effectPitch = 0;
    return;
  }
  channel.arpeggioTick = tick;
  if (tick == 2) {
    channel.effectPitch = high(parameter) * 128;
  } else if (tick == 1) {
    channel.effectPitch = low(parameter) * 128;
  }
}

void portaUp(Channel& channel, uint8_t parameter) {
  movePitch(channel, 8 * int64_t{parameter});
}

void portaDown(Channel& channel, uint8_t parameter) {
  movePitch(channel, -8 * int64_t{parameter});
}

void tonePorta(Channel& channel, uint8_t parameter) {
  if ((channel.flags & ChannelFlag::kActive) == 0) return;
  const int64_t target = int64_t{channel.note} * 128 + channel.sample->pitchOffset;
  const int64_t pitch = channel.pitch;
  const int64_t speed = 8 * int64_t{parameter};
  if (pitch == target) return;
  // The direction is chosen on the unsigned values, so a negative pitch always slides down and
  // meets any target at once.
  if (static_cast<uint32_t>(target) < static_cast<uint32_t>(pitch)) {
    const int64_t moved = pitch - speed;
    channel.pitch = boundedPitch(moved < target ? target : moved);
  } else {
    const int64_t moved = pitch + speed;
    channel.pitch = boundedPitch(moved > target ? target : moved);
  }
}

void vibratoStep(Channel& channel, uint8_t parameter) {
  // The offset of the current phase sounds first; the phase then moves on for the next tick.
  channel.effectPitch = vibratoOffset(channel, parameter);
  channel.vibratoPitch = channel.effectPitch;
  channel.vibratoPhase = static_cast<uint8_t>(channel.vibratoPhase + 4 * high(parameter));
}

void tremoloStep(Channel& channel, uint8_t parameter) {
  channel.tremoloPhase = static_cast<uint8_t>(channel.tremoloPhase + 4 * high(parameter));
  const int32_t wave = module.waveformTables[channel.tremoloWaveform & 3][channel.tremoloPhase];
  channel.tremoloVolume = static_cast<int8_t>(-((wave * low(parameter)) >> 6));
}

void volumeSlide(Channel& channel, uint8_t parameter) {
  const uint8_t up = high(parameter);
  const uint8_t down = low(parameter);
  if (up != 0 && down != 0) return;
  if (up != 0) {
    raiseVolume(channel, up);
  } else {
    lowerVolume(channel, down);
  }
}

void tonePortaVolumeSlide(Channel& channel, uint8_t parameter) {
  tonePorta(channel, channel.tonePortaSpeed);
  volumeSlide(channel, parameter);
}

void vibratoVolumeSlide(Channel& channel, uint8_t parameter) {
  vibratoStep(channel, channel.vibratoParam);
  volumeSlide(channel, parameter);
}

void noteDelayCountdown(Channel& channel, uint8_t) {
  if (--channel.noteDelayCountdown != 0) return;
  const NoteCell& cell = *channel.delayedCell;
  applyCell(channel, cell);
  startCellEffects(channel, cell);
  channel.flags &= static_cast<uint8_t>(~ChannelFlag::kEffectTick);
}

}  // namespace

const RowStartOperation rowStartHandlers[Handler::kCount] = {
    arpeggioStart,                          // 0 arpeggio
    speedMemory<&Channel::portaUpSpeed>,    // 1 portamento up
    speedMemory<&Channel::portaDownSpeed>,  // 2 portamento down
    speedMemory<&Channel::tonePortaSpeed>,  // 3 tone portamento
    vibratoStart,                           // 4 vibrato
    volumeSlideMemory,                      // 5 tone portamento + volume slide
    vibratoVolumeSlideStart,                // 6 vibrato + volume slide
    nibbleMemory<&Channel::tremoloParam>,   // 7 tremolo
    setPanning,                             // 8
    sampleOffset,                           // 9
    volumeSlideMemory,                      // 10 volume slide
    noOperation,                            // 11
    setVolume,                              // 12
    patternBreak,                           // 13
    setSpeed,                               // 14
    setGlobalVolume,                        // 15
    noOperation,                            // 16
    noOperation,                            // 17
    noOperation,                            // 18
    noOperation,                            // 19
    noOperation,                            // 20
    extraFinePorta,                         // 21
    finePortaUp,                            // 22
    finePortaDown,                          // 23
    noOperation,                            // 24
    noOperation,                            // 25
    noOperation,                            // 26
    noOperation,                            // 27
    noOperation,                            // 28
    noOperation,                            // 29
    noOperation,                            // 30
    fineVolumeSlideUp,                      // 31
    fineVolumeSlideDown,                    // 32
    noOperation,                            // 33
    noteDelayStart,                         // 34
};

const TickOperation tickHandlers[Handler::kCount] = {
    arpeggioStep,          // 0
    portaUp,               // 1
    portaDown,             // 2
    tonePorta,             // 3
    vibratoStep,           // 4
    tonePortaVolumeSlide,  // 5
    vibratoVolumeSlide,    // 6
    tremoloStep,           // 7
    nullptr,               // 8 set panning
    nullptr,               // 9 sample offset
    volumeSlide,           // 10
    nullptr,               // 11
    nullptr,               // 12 set volume
    nullptr,               // 13 pattern break
    nullptr,               // 14 set speed
    nullptr,               // 15 set global volume
    nullptr,               // 16
    nullptr,               // 17
    nullptr,               // 18
    nullptr,               // 19
    nullptr,               // 20
    nullptr,               // 21 extra fine portamento
    nullptr,               // 22 fine portamento up
    nullptr,               // 23 fine portamento down
    nullptr,               // 24
    nullptr,               // 25
    nullptr,               // 26
    nullptr,               // 27
    nullptr,               // 28
    nullptr,               // 29
    nullptr,               // 30
    nullptr,               // 31 fine volume slide up
    nullptr,               // 32 fine volume slide down
    nullptr,               // 33
    noteDelayCountdown,    // 34 note delay
};
