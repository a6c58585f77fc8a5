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

// Every change of the channel's volume also ends a tremor's silence.
void storeVolume(Channel& channel, int32_t volume) {
  channel.volume = static_cast<uint8_t>(volume < 0 ? 0 : volume > 64 ? 64 : volume);
  channel.flags &= static_cast<uint8_t>(~ChannelFlag::kTremorMuted);
}

void raiseVolume(Channel& channel, uint32_t amount) {
  storeVolume(channel, static_cast<int32_t>(channel.volume + amount));
}

void lowerVolume(Channel& channel, uint32_t amount) {
  storeVolume(channel, int32_t{channel.volume} - static_cast<int32_t>(amount));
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

uint8_t arpeggioStart(Channel& channel, const NoteCell&, uint8_t parameter) {
  channel.arpeggioTick = 3;
  return parameter;
}

void glissandoSnap(Channel& channel);

// Tone portamento: its remembered speed; with glissando the row start sounds the semitone too.
uint8_t tonePortaStart(Channel& channel, const NoteCell&, uint8_t parameter) {
  parameter = remembered(channel.tonePortaSpeed, parameter);
  if (channel.glissando != 0 && (channel.flags & ChannelFlag::kActive)) glissandoSnap(channel);
  return parameter;
}

// Portamento up and down: the speed, or the effect's own remembered one.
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

// A vibrato row start sounds the offset of the phase reached, without moving it, so the curve
// runs on across rows (the first later tick sounds the same offset, then moves the phase on).
uint8_t vibratoStart(Channel& channel, const NoteCell&, uint8_t parameter) {
  parameter = rememberedNibbles(channel.vibratoParam, parameter);
  channel.effectPitch = vibratoOffset(channel, parameter);
  return parameter;
}

uint8_t vibratoVolumeSlideStart(Channel& channel, const NoteCell&, uint8_t parameter) {
  channel.effectPitch = vibratoOffset(channel, channel.vibratoParam);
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
  storeVolume(channel, parameter);
  return parameter;
}

// The next row start plays row `row` of order entry `order` (row 0 when the pattern is shorter).
void jumpTo(uint8_t order, uint32_t row) {
  Module& m = module;
  m.playerFlags |= PlayerFlag::kPatternBreak;
  m.orderPosition = order;
  const uint32_t rows = rowCountAt(order);
  if (row >= rows) row = 0;
  m.currentRow = m.orderRows[order] + row * m.channelCount;
  // One more than the rows left, as the coming row start counts one off before it plays.
  m.rowsLeft = static_cast<uint16_t>(rows - row + 1);
}

uint8_t patternBreak(Channel&, const NoteCell&, uint8_t parameter) {
  Module& m = module;
  // The first break or jump of a row moves on; later ones only change the target row. The
  // target row is a plain byte (D10 is row 16).
  uint8_t order = m.orderPosition;
  if ((m.playerFlags & PlayerFlag::kPatternBreak) == 0) {
    const uint8_t next = static_cast<uint8_t>(m.orderPosition + 1);
    order = next < m.songLength ? next : m.restartPosition;
  }
  jumpTo(order, parameter);
  return parameter;
}

// Bxx: row 0 of order entry xx (the restart position past the song's end). A pattern break in a
// later channel of the same row then chooses the row; one in an earlier channel is overruled.
uint8_t positionJump(Channel&, const NoteCell&, uint8_t parameter) {
  Module& m = module;
  const uint8_t order = parameter < m.songLength ? parameter : m.restartPosition;
  jumpTo(order, 0);
  return parameter;
}

// E60 marks the loop's first row; E6y plays from there y times more.
uint8_t patternLoop(Channel& channel, const NoteCell&, uint8_t parameter) {
  Module& m = module;
  const uint8_t count = low(parameter);
  if (count == 0) {
    channel.loopRow = m.rowNumber;
    return parameter;
  }
  if (channel.loopCount == 0) {
    channel.loopCount = count;
  } else if (--channel.loopCount == 0) {
    return parameter;
  }
  jumpTo(m.orderPosition, channel.loopRow);
  return parameter;
}

uint8_t patternDelay(Channel&, const NoteCell&, uint8_t parameter) {
  module.rowRepeats = low(parameter);
  return parameter;
}

// Fxx: below 0x20 the ticks per row, from 0x20 the tempo in beats per minute, which sets the
// output frames per tick from the next tick on. F00 ends the song (the crafted tempo song with
// F00 instead of F20: both peers stop there).
uint8_t setSpeed(Channel&, const NoteCell&, uint8_t parameter) {
  Module& m = module;
  if (parameter == 0) {
    m.songEnded = true;
  } else if (parameter < 32) {
    m.speed = parameter;
    m.tickCountdown = parameter;
  } else {
    m.samplesPerTick =
        static_cast<uint32_t>(uint64_t{m.outputRate} * 5 / (2 * uint32_t{parameter}));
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

// Kxx lets the key go on tick xx of the row (K00 at once); ECy cuts the volume to 0 on tick y.
// A tick beyond the row's last never comes.
uint8_t keyOffStart(Channel& channel, const NoteCell&, uint8_t parameter) {
  channel.cutCountdown = parameter;
  if (parameter == 0) releaseKey(channel, false);
  return parameter;
}

uint8_t noteCutStart(Channel& channel, const NoteCell&, uint8_t parameter) {
  channel.cutCountdown = low(parameter);
  if (channel.cutCountdown == 0) channel.volume = 0;
  return parameter;
}

// Lxx: both envelopes continue from tick xx. The panning envelope follows only when the volume
// envelope has a sustain point, as XM songs were written to expect.
void placeEnvelope(const Envelope& envelope, uint8_t tick, uint16_t& position, uint8_t& value) {
  position = tick;
  value = envelope.values[tick < envelope.length ? tick : envelope.length - 1];
}

uint8_t setEnvelopePosition(Channel& channel, const NoteCell&, uint8_t parameter) {
  if ((channel.flags & ChannelFlag::kActive) == 0) return parameter;
  const Instrument& instrument = *channel.instrument;
  if ((instrument.flags & InstrumentFlag::kVolumeEnvelope) == 0) return parameter;
  placeEnvelope(instrument.volumeEnvelope, parameter, channel.volEnvPos, channel.volEnvValue);
  if ((instrument.flags & InstrumentFlag::kPanningEnvelope) &&
      instrument.volumeEnvelope.sustain != kNoEnvelopePoint) {
    placeEnvelope(instrument.panningEnvelope, parameter, channel.panEnvPos, channel.panEnvValue);
  }
  return parameter;
}

uint8_t globalVolumeSlideMemory(Channel& channel, const NoteCell&, uint8_t parameter) {
  return remembered(channel.globalVolSlideParam, parameter);
}

uint8_t panningSlideMemory(Channel& channel, const NoteCell&, uint8_t parameter) {
  return remembered(channel.panningSlideParam, parameter);
}

void multiRetrigStep(Channel& channel, uint8_t parameter);

// Rxy counts the row start as well: with a note on it, R42 retriggers on ticks 1, 3, 5... A row
// whose volume column sets a volume does not count its start, as XM songs expect: R03 with a
// note and a volume there retriggers on ticks 3 and 6, not 2 and 5.
uint8_t multiRetrigStart(Channel& channel, const NoteCell& cell, uint8_t parameter) {
  uint8_t change = high(parameter);
  uint8_t interval = low(parameter);
  if (change == 0) change = high(channel.multiRetrigParam);
  if (interval == 0) interval = low(channel.multiRetrigParam);
  channel.multiRetrigParam = static_cast<uint8_t>(change << 4 | interval);
  // An instrument number alone gives kVolume with the default volume; the volume column's
  // value replaces it.
  const bool volumeColumnSetsVolume =
      (cell.flags & CellFlag::kVolume) != 0 && cell.volume != kDefaultVolume;
  if (!volumeColumnSetsVolume) multiRetrigStep(channel, channel.multiRetrigParam);
  return channel.multiRetrigParam;
}

uint8_t retriggerStart(Channel& channel, const NoteCell&, uint8_t parameter) {
  channel.retrigCount = 0;
  return parameter;
}

// The tremor's on and off times run on across rows; its silence lasts, after the effect too,
// until the channel's volume is set again.
uint8_t tremorMemory(Channel& channel, const NoteCell&, uint8_t parameter) {
  return remembered(channel.tremorParam, parameter);
}

uint8_t glissandoControl(Channel& channel, const NoteCell&, uint8_t parameter) {
  channel.glissando = low(parameter);
  return parameter;
}

// E4y and E7y: y & 3 is the waveform (0 sine, 1 ramp, 2 square, 3 square as well: XM songs have
// no random wave); y & 4 lets the phase run on at a new note.
constexpr uint8_t kControlWaveforms[4] = {0, 3, 1, 1};  // waveformTables indices

template <uint8_t Channel::*Waveform>
uint8_t waveformControl(Channel& channel, const NoteCell&, uint8_t parameter) {
  channel.*Waveform =
      static_cast<uint8_t>(kControlWaveforms[parameter & 3] | (parameter & kWaveformRunsOn));
  return parameter;
}

// E5y: the note started in the same row plays with finetune (y - 8) x 16 instead of its
// sample's.
uint8_t setFinetune(Channel& channel, const NoteCell& cell, uint8_t parameter) {
  if ((cell.flags & CellFlag::kStart) == 0 || (channel.flags & ChannelFlag::kActive) == 0) {
    return parameter;
  }
  const int32_t finetune = (int32_t{low(parameter)} - 8) * 16;
  channel.pitch = notePitch(int64_t{channel.note} * 128 + channel.sample->pitchOffset -
                            channel.sample->finetune + finetune);
  return parameter;
}

uint8_t vibratoSpeed(Channel& channel, const NoteCell&, uint8_t parameter) {
  channel.vibratoParam = static_cast<uint8_t>((parameter & 0xF0) | low(channel.vibratoParam));
  return parameter;
}

// ---- Per-tick operations ----

// 2^(-x/12) in 1/65536: the period of a note x semitones higher, as a share of the period.
constexpr uint32_t kSemitonesUp[16] = {65536, 61858, 58386, 55109, 52016, 49097, 46341, 43740,
                                       41285, 38968, 36781, 34716, 32768, 30929, 29193, 27554};

// The pitch offset of x semitones up: x x 128 on the linear table; on the Amiga table the
// change of the period from the channel's to that of the note x semitones higher.
int32_t semitonesUp(const Channel& channel, uint8_t semitones) {
  if (!module.amigaPeriods) return semitones * 128;
  int64_t period = (int64_t{kAmigaPitchBase} - channel.pitch) / 2;
  if (period < 1) period = 1;
  if (period > kMaxAmigaPeriod) period = kMaxAmigaPeriod;
  return static_cast<int32_t>(2 * (period - ((period * kSemitonesUp[semitones]) >> 16)));
}

void arpeggioStep(Channel& channel, uint8_t parameter) {
  const uint8_t tick = static_cast<uint8_t>(channel.arpeggioTick - 1);
  if (tick == 0) {
    channel.arpeggioTick = 3;
    channel.effectPitch = 0;
    return;
  }
  channel.arpeggioTick = tick;
  if (tick == 2) {
    channel.effectPitch = semitonesUp(channel, high(parameter));
  } else if (tick == 1) {
    channel.effectPitch = semitonesUp(channel, low(parameter));
  }
}

void portaUp(Channel& channel, uint8_t parameter) {
  movePitch(channel, 8 * int64_t{parameter});
}

void portaDown(Channel& channel, uint8_t parameter) {
  movePitch(channel, -8 * int64_t{parameter});
}

void tonePortaSlide(Channel& channel, uint8_t parameter) {
  const int64_t target = notePitch(int64_t{channel.note} * 128 + channel.sample->pitchOffset);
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

// With glissando the voice sounds at the semitone of the sample's scale nearest to the slide
// (half way: the lower one). On the Amiga table the slide stays smooth.
void glissandoSnap(Channel& channel) {
  if (module.amigaPeriods) return;
  const int32_t base = channel.sample->pitchOffset;
  const int64_t above = int64_t{channel.pitch} - base + 63;
  const int64_t semitone = above >= 0 ? above / 128 : -((-above + 127) / 128);
  channel.effectPitch = static_cast<int32_t>(base + semitone * 128 - channel.pitch);
}

void tonePorta(Channel& channel, uint8_t parameter) {
  if ((channel.flags & ChannelFlag::kActive) == 0) return;
  tonePortaSlide(channel, parameter);
  if (channel.glissando != 0) glissandoSnap(channel);
}

void vibratoStep(Channel& channel, uint8_t parameter) {
  // The offset of the current phase sounds first; the phase then moves on for the next tick.
  channel.effectPitch = vibratoOffset(channel, parameter);
  channel.vibratoPhase = static_cast<uint8_t>(channel.vibratoPhase + 4 * high(parameter));
}

void tremoloStep(Channel& channel, uint8_t parameter) {
  channel.flags &= static_cast<uint8_t>(~ChannelFlag::kTremorMuted);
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

void globalVolumeSlide(Channel&, uint8_t parameter) {
  Module& m = module;
  if (high(parameter) != 0) {
    const uint32_t volume = m.globalVolume + high(parameter);
    m.globalVolume = static_cast<uint8_t>(volume > 64 ? 64 : volume);
  } else {
    m.globalVolume =
        static_cast<uint8_t>(m.globalVolume > low(parameter) ? m.globalVolume - low(parameter) : 0);
  }
}

void panningSlide(Channel& channel, uint8_t parameter) {
  if (high(parameter) != 0) {
    const uint32_t panning = channel.panning + high(parameter);
    channel.panning = static_cast<uint8_t>(panning > 255 ? 255 : panning);
  } else {
    channel.panning = static_cast<uint8_t>(
        channel.panning > low(parameter) ? channel.panning - low(parameter) : 0);
  }
}

void keyOffCountdown(Channel& channel, uint8_t) {
  if (channel.cutCountdown != 0 && --channel.cutCountdown == 0) releaseKey(channel, false);
}

void noteCutCountdown(Channel& channel, uint8_t) {
  if (channel.cutCountdown != 0 && --channel.cutCountdown == 0) channel.volume = 0;
}

// The sample from its start, with the instrument's envelopes, fadeout and auto-vibrato.
void retrigger(Channel& channel) {
  if (channel.sample == nullptr || channel.instrument == nullptr) return;
  channel.position = channel.sample->start;
  channel.positionFrac = 0;
  channel.flags |= ChannelFlag::kActive;
  restartInstrument(channel);
}

// E9y: every y ticks of the row.
void retriggerStep(Channel& channel, uint8_t parameter) {
  if (low(parameter) == 0) return;
  if (++channel.retrigCount < low(parameter)) return;
  channel.retrigCount = 0;
  retrigger(channel);
}

// Rxy: every y ticks, the count running on across rows; the volume changes by the step x.
void multiRetrigStep(Channel& channel, uint8_t parameter) {
  if (low(parameter) == 0) return;
  if (++channel.retrigCount < low(parameter)) return;
  channel.retrigCount = 0;
  int32_t volume = channel.volume;
  switch (high(parameter)) {
    case 0x1:
      volume -= 1;
      break;
    case 0x2:
      volume -= 2;
      break;
    case 0x3:
      volume -= 4;
      break;
    case 0x4:
      volume -= 8;
      break;
    case 0x5:
      volume -= 16;
      break;
    case 0x6:
      volume = volume * 2 / 3;
      break;
    case 0x7:
      volume /= 2;
      break;
    case 0x9:
      volume += 1;
      break;
    case 0xA:
      volume += 2;
      break;
    case 0xB:
      volume += 4;
      break;
    case 0xC:
      volume += 8;
      break;
    case 0xD:
      volume += 16;
      break;
    case 0xE:
      volume = volume * 3 / 2;
      break;
    case 0xF:
      volume *= 2;
      break;
    default:
      break;
  }
  storeVolume(channel, volume);
  if (channel.sample == nullptr || channel.instrument == nullptr) return;
  channel.position = channel.sample->start;
  channel.positionFrac = 0;
  channel.flags |= ChannelFlag::kActive;
}

// Txy: x + 1 ticks at the channel's volume, then y + 1 ticks silent, and so on.
void tremorStep(Channel& channel, uint8_t parameter) {
  uint8_t on = channel.tremorState & 0x80;
  uint8_t left = channel.tremorState & 0x7F;
  if (left == 0) {
    on ^= 0x80;
    left = on ? high(parameter) : low(parameter);
  } else {
    --left;
  }
  channel.tremorState = static_cast<uint8_t>(on | left);
  if (on) {
    channel.flags &= static_cast<uint8_t>(~ChannelFlag::kTremorMuted);
  } else {
    channel.flags |= ChannelFlag::kTremorMuted;
  }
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
    arpeggioStart,                               // 0 arpeggio
    speedMemory<&Channel::portaUpSpeed>,         // 1 portamento up
    speedMemory<&Channel::portaDownSpeed>,       // 2 portamento down
    tonePortaStart,                              // 3 tone portamento
    vibratoStart,                                // 4 vibrato
    volumeSlideMemory,                           // 5 tone portamento + volume slide
    vibratoVolumeSlideStart,                     // 6 vibrato + volume slide
    nibbleMemory<&Channel::tremoloParam>,        // 7 tremolo
    setPanning,                                  // 8
    sampleOffset,                                // 9
    volumeSlideMemory,                           // 10 volume slide
    positionJump,                                // 11
    setVolume,                                   // 12
    patternBreak,                                // 13
    setSpeed,                                    // 14
    setGlobalVolume,                             // 15
    globalVolumeSlideMemory,                     // 16
    keyOffStart,                                 // 17
    setEnvelopePosition,                         // 18
    panningSlideMemory,                          // 19
    multiRetrigStart,                            // 20
    extraFinePorta,                              // 21
    finePortaUp,                                 // 22
    finePortaDown,                               // 23
    tremorMemory,                                // 24
    glissandoControl,                            // 25
    waveformControl<&Channel::vibratoWaveform>,  // 26
    setFinetune,                                 // 27
    patternLoop,                                 // 28
    waveformControl<&Channel::tremoloWaveform>,  // 29
    retriggerStart,                              // 30
    fineVolumeSlideUp,                           // 31
    fineVolumeSlideDown,                         // 32
    noteCutStart,                                // 33
    noteDelayStart,                              // 34
    patternDelay,                                // 35
    vibratoSpeed,                                // 36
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
    nullptr,               // 11 position jump
    nullptr,               // 12 set volume
    nullptr,               // 13 pattern break
    nullptr,               // 14 set speed
    nullptr,               // 15 set global volume
    globalVolumeSlide,     // 16
    keyOffCountdown,       // 17
    nullptr,               // 18 set envelope position
    panningSlide,          // 19
    multiRetrigStep,       // 20
    nullptr,               // 21 extra fine portamento
    nullptr,               // 22 fine portamento up
    nullptr,               // 23 fine portamento down
    tremorStep,            // 24
    nullptr,               // 25 glissando control
    nullptr,               // 26 vibrato waveform
    nullptr,               // 27 set finetune
    nullptr,               // 28 pattern loop
    nullptr,               // 29 tremolo waveform
    retriggerStep,         // 30
    nullptr,               // 31 fine volume slide up
    nullptr,               // 32 fine volume slide down
    noteCutCountdown,      // 33
    noteDelayCountdown,    // 34 note delay
    nullptr,               // 35 pattern delay
    nullptr,               // 36 vibrato speed
};

const bool delaysTheCell[Handler::kCount] = {
    false, false, false, false, false, false, false, false, false, false,  // 0..9
    false, false, false, false, false, false, false, false, false, false,  // 10..19
    false, false, false, false, false, false, false, false, false, false,  // 20..29
    false, false, false, false, true,  false, false,                       // 30..36: 34 delay
};
