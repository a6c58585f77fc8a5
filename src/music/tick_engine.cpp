// The tick engine. Integer work only: no allocation, no floating point, no locks.
#include "music/tick_engine.h"

#include "music/effects.h"

PlayedRow playedRow;

namespace {

// Cells whose note, start, volume or restart flags make the row start apply them.
constexpr uint8_t kAppliedFlags =
    CellFlag::kNote | CellFlag::kStart | CellFlag::kVolume | CellFlag::kRestart;

// global volume x volume x envelope x fadeout is 64 x 64 x 64 x 32768 = 64 << 27 at most.
constexpr int kVolumeProductShift = 27;

// The order index that follows orderIndex: the restart position after the last entry.
uint8_t nextOrder(uint8_t orderIndex) {
  const uint8_t next = static_cast<uint8_t>(orderIndex + 1);
  return next < module.songLength ? next : module.restartPosition;
}

// One envelope step: a held position stays, others move on by one tick (never past the length)
// and go back to the loop start when they reach the loop end, so a loop from x = 5 to x = 29
// repeats every 24 ticks. A position resting on the loop end (a loop of one point) stays there.
void stepEnvelope(const Envelope& envelope, uint16_t& position, uint8_t& value) {
  uint16_t next = static_cast<uint16_t>(position + (position < envelope.length ? 1 : 0));
  if (next == envelope.loopEnd || position == envelope.loopEnd) next = envelope.loopStart;
  position = next;
  if (next < envelope.length) value = envelope.values[next];
}

// A note start takes the instrument and its sample for the note. A note whose instrument is not
// in the song, or names no sample of non-zero length for the note, leaves the channel silent and
// without a sample, so that nothing (a retrigger, an instrument number alone) can bring back
// the previous instrument's sample: the channel's sample always belongs to its instrument.
void startNote(Channel& channel, const NoteCell& cell) {
  const uint8_t number =
      cell.instrument != kNoInstrument ? cell.instrument : channel.instrumentIndex;
  channel.flags &= static_cast<uint8_t>(~ChannelFlag::kActive);
  channel.instrumentIndex = number;
  channel.sample = nullptr;
  channel.instrument = nullptr;
  if (number >= module.instrumentCount || cell.note >= kNoteCount) return;

  const Instrument& instrument = module.instrumentBlock[number];
  channel.instrument = &instrument;
  const uint8_t sampleNumber = instrument.noteSamples[cell.note];
  if (sampleNumber >= module.sampleCount) return;

  const Sample& sample = module.sampleRecords[sampleNumber];
  channel.sample = &sample;
  channel.position = sample.start;
  channel.positionFrac = 0;
  channel.flags |= ChannelFlag::kActive;
  channel.panning = sample.panning;
  channel.retrigCount = 0;
  restartInstrument(channel);
  channel.pitch = notePitch(int64_t{cell.note} * 128 + sample.pitchOffset);
}

void playRowStart() {
  Module& m = module;
  // The loader mends a header speed of 0 and Fxx never sets one; a row keeps at least a tick.
  m.tickCountdown = m.speed != 0 ? m.speed : 1;

  if (--m.rowsLeft == 0) {
    m.orderPosition = nextOrder(m.orderPosition);
    m.currentRow = m.orderRows[m.orderPosition];
    m.rowsLeft = static_cast<uint16_t>(rowCountAt(m.orderPosition));
  }
  m.rowNumber = static_cast<uint16_t>(rowCountAt(m.orderPosition) - m.rowsLeft);
  playedRow.order = m.orderPosition;
  playedRow.row = m.rowNumber;
  playedRow.cells = m.currentRow;

  m.playerFlags &= static_cast<uint8_t>(~PlayerFlag::kPatternBreak);

  const NoteCell* const row = m.currentRow;
  for (uint32_t k = 0; k < m.channelCount; ++k) {
    Channel& channel = m.channels[k];
    const NoteCell& cell = row[k];
    // A delayed note is applied when its countdown ends, not now; a delayed cell that starts
    // nothing on a silent channel is applied now as well.
    const bool delayed = (cell.flags & CellFlag::kEffect) && delaysTheCell[cell.effect] &&
                         cell.effectParam != 0 && (cell.flags & kAppliedFlags);
    if (!delayed ||
        ((cell.flags & CellFlag::kNote) == 0 && (channel.flags & ChannelFlag::kActive) == 0)) {
      applyCell(channel, cell);
    }
    startCellEffects(channel, cell);
    if (channel.flags & ChannelFlag::kActive) computeVoice(channel);
  }

  if ((m.playerFlags & PlayerFlag::kPatternBreak) == 0) m.currentRow = row + m.channelCount;
  // A row delay plays the row's ticks that many times more, without starting its notes again.
  if (m.rowRepeats != 0) {
    m.tickCountdown = static_cast<uint16_t>(m.tickCountdown * (1u + m.rowRepeats));
    m.rowRepeats = 0;
  }
}

void playLaterTick() {
  Module& m = module;
  for (uint32_t k = 0; k < m.channelCount; ++k) {
    Channel& channel = m.channels[k];
    if (channel.flags & ChannelFlag::kActive) advanceEnvelopes(channel);
    if (channel.flags & ChannelFlag::kVolColTick) {
      tickHandlers[channel.volColEffect](channel, channel.volColParam);
    }
    if (channel.flags & ChannelFlag::kEffectTick) {
      tickHandlers[channel.effect](channel, channel.effectParam);
    }
    if (channel.flags & ChannelFlag::kActive) computeVoice(channel);
  }
}

}  // namespace

uint32_t rowCountAt(uint8_t orderIndex) {
  const uint32_t count = module.orderRowCounts[orderIndex];
  return count != 0 ? count : 256;
}

void rewindSong() {
  module.tickCountdown = 1;
  module.rowsLeft = 1;
  module.orderPosition = 255;
  module.rowRepeats = 0;
  module.songEnded = false;
  for (Channel& channel : module.channels) {
    channel.flags = 0;
    channel.vibratoPhase = 0;
    channel.vibratoWaveform = 0;
    channel.tremoloPhase = 0;
    channel.tremoloWaveform = 0;
    channel.loopCount = 0;
    channel.loopRow = 0;
    channel.tremorState = 0;
  }
}

void playTick() {
  if (module.songEnded) return;
  if (--module.tickCountdown == 0) {
    playRowStart();
  } else {
    playLaterTick();
  }
  // The song has ended (F00): every voice falls silent and the position stays.
  if (module.songEnded) {
    for (Channel& channel : module.channels) channel.flags = 0;
  }
}

void restartInstrument(Channel& channel) {
  const Instrument& instrument = *channel.instrument;
  channel.flags &= static_cast<uint8_t>(~ChannelFlag::kReleased);
  channel.volEnvPos = 0;
  channel.panEnvPos = 0;
  channel.autoVibratoPhase = 0;
  channel.autoVibratoSweepLeft = instrument.vibratoSweep;
  channel.autoVibratoSweepAcc = 0;
  channel.autoVibratoSweepFactor = 0;
  channel.autoVibratoPitch = 0;
  channel.volEnvValue = (instrument.flags & InstrumentFlag::kVolumeEnvelope)
                            ? instrument.volumeEnvelope.values[0]
                            : uint8_t{64};
  channel.panEnvValue = (instrument.flags & InstrumentFlag::kPanningEnvelope)
                            ? instrument.panningEnvelope.values[0]
                            : uint8_t{32};
  channel.fadeVolume = 32768;
}

void releaseKey(Channel& channel, bool envelopesStepThisTick) {
  if ((channel.flags & ChannelFlag::kActive) == 0) return;
  channel.flags |= ChannelFlag::kReleased;
  const Instrument& instrument = *channel.instrument;
  // Without a volume envelope the voice falls silent but plays on: an instrument number alone
  // brings it back at the sample's volume.
  if ((instrument.flags & InstrumentFlag::kVolumeEnvelope) == 0) channel.volume = 0;
  if (!envelopesStepThisTick) return;
  // An envelope resting on its sustain point keeps its value on the tick the key is let go and
  // moves on from the next: its position goes back one tick, which this tick's step makes good.
  if ((instrument.flags & InstrumentFlag::kVolumeEnvelope) &&
      channel.volEnvPos == instrument.volumeEnvelope.sustain && channel.volEnvPos != 0) {
    --channel.volEnvPos;
  }
  if ((instrument.flags & InstrumentFlag::kPanningEnvelope) &&
      channel.panEnvPos == instrument.panningEnvelope.sustain && channel.panEnvPos != 0) {
    --channel.panEnvPos;
  }
}

void applyCell(Channel& channel, const NoteCell& cell) {
  if (cell.flags & CellFlag::kNote) {
    // A note restarts the oscillators unless their waveform says they run on.
    if ((channel.vibratoWaveform & kWaveformRunsOn) == 0) {
      channel.vibratoPhase = 0;
    }
    if ((channel.tremoloWaveform & kWaveformRunsOn) == 0) channel.tremoloPhase = 0;
    channel.note = cell.note;
    if (cell.note == kKeyOffNote) releaseKey(channel, true);
  }

  if (cell.flags & CellFlag::kStart) {
    startNote(channel, cell);
  } else if (cell.flags & CellFlag::kRestart) {
    // The sample plays on; the number is kept for the channel's next note.
    channel.instrumentIndex = cell.instrument;
    if (channel.flags & ChannelFlag::kActive) restartInstrument(channel);
  } else if (channel.flags & ChannelFlag::kActive) {
    advanceEnvelopes(channel);
  }

  if (cell.flags & CellFlag::kVolume) {
    channel.flags &= static_cast<uint8_t>(~ChannelFlag::kTremorMuted);
    if (cell.volume != kDefaultVolume) {
      channel.volume = cell.volume;
    } else if (channel.sample != nullptr) {
      channel.volume = channel.sample->volume;
    }
  }
}

void startCellEffects(Channel& channel, const NoteCell& cell) {
  channel.effectPitch = 0;
  channel.tremoloVolume = 0;

  channel.flags &= static_cast<uint8_t>(~ChannelFlag::kVolColTick);
  if (cell.flags & CellFlag::kVolColEffect) {
    const uint8_t handler = cell.volColEffect;
    if (tickHandlers[handler] != nullptr) channel.flags |= ChannelFlag::kVolColTick;
    channel.volColParam = rowStartHandlers[handler](channel, cell, cell.volColParam);
    channel.volColEffect = handler;
  }

  channel.flags &= static_cast<uint8_t>(~ChannelFlag::kEffectTick);
  if (cell.flags & CellFlag::kEffect) {
    const uint8_t handler = cell.effect;
    if (tickHandlers[handler] != nullptr) channel.flags |= ChannelFlag::kEffectTick;
    channel.effectParam = rowStartHandlers[handler](channel, cell, cell.effectParam);
    channel.effect = handler;
  }
}

void advanceEnvelopes(Channel& channel) {
  const Instrument& instrument = *channel.instrument;
  const bool released = (channel.flags & ChannelFlag::kReleased) != 0;
  if (instrument.flags & InstrumentFlag::kVolumeEnvelope) {
    const Envelope& envelope = instrument.volumeEnvelope;
    if (released && channel.volEnvPos >= envelope.length) {
      // A released envelope that ended at 0 ends the voice; nothing else runs this tick.
      if (envelope.values[envelope.length - 1] == 0) {
        channel.flags &= static_cast<uint8_t>(~ChannelFlag::kActive);
        return;
      }
    } else if (released || channel.volEnvPos != envelope.sustain) {
      stepEnvelope(envelope, channel.volEnvPos, channel.volEnvValue);
    }
  }

  if (instrument.flags & InstrumentFlag::kPanningEnvelope) {
    const Envelope& envelope = instrument.panningEnvelope;
    if (released ? channel.panEnvPos < envelope.length : channel.panEnvPos != envelope.sustain) {
      stepEnvelope(envelope, channel.panEnvPos, channel.panEnvValue);
    }
  }

  // Auto-vibrato. During the sweep the amplitude factor (in 1/256) rises by about 256 / sweep
  // per tick, the remainder carried from tick to tick; full depth once the sweep has run out.
  // (A sweep count left over from another instrument cannot occur, as only a note start sets
  // either; the sweep test keeps the loop finite regardless.)
  channel.autoVibratoPhase =
      static_cast<uint8_t>(channel.autoVibratoPhase + instrument.vibratoRate);
  // Depth 4 swings the pitch by about 6 cents either way.
  int32_t wave =
      (instrument.vibratoWaveform[channel.autoVibratoPhase] * int32_t{instrument.vibratoDepth}) >>
      7;
  if (channel.autoVibratoSweepLeft != 0 && instrument.vibratoSweep != 0) {
    if (--channel.autoVibratoSweepLeft != 0) {
      int32_t rest = int32_t{channel.autoVibratoSweepAcc} + 255;
      do {
        ++channel.autoVibratoSweepFactor;
        rest -= instrument.vibratoSweep;
      } while (rest >= 256);
      channel.autoVibratoSweepAcc = static_cast<uint8_t>(rest);
      wave = (wave * int32_t{channel.autoVibratoSweepFactor}) >> 8;
    }
  }
  channel.autoVibratoPitch = wave;

  if (released) {
    if (instrument.fadeout > channel.fadeVolume) {
      channel.fadeVolume = 0;
      channel.flags &= static_cast<uint8_t>(~ChannelFlag::kActive);
    } else {
      channel.fadeVolume -= instrument.fadeout;
    }
  }
}

int32_t notePitch(int64_t index) {
  if (!module.amigaPeriods) return boundedPitch(index);
  const int64_t clamped = index < 0 ? 0 : index > kMaxPitchIndex ? kMaxPitchIndex : index;
  return kAmigaPitchBase - 2 * static_cast<int32_t>(module.amigaPeriodTable[clamped]);
}

namespace {

// Vibrato, arpeggio and auto-vibrato offsets move the period as slides do.
uint32_t amigaRate(const Channel& channel) {
  const int64_t sum =
      int64_t{channel.pitch} + channel.effectPitch + int64_t{channel.autoVibratoPitch};
  int64_t period = (int64_t{kAmigaPitchBase} - sum) / 2;
  if (period < 1) period = 1;
  if (period > kMaxAmigaPeriod) period = kMaxAmigaPeriod;
  return kAmigaClock / static_cast<uint32_t>(period);
}

}  // namespace

uint32_t soundingRate(const Channel& channel) {
  return module.amigaPeriods ? amigaRate(channel) : module.pitchTable[soundingPitchIndex(channel)];
}

int32_t soundingPitchIndex(const Channel& channel) {
  const int64_t index =
      int64_t{channel.pitch} + channel.effectPitch + int64_t{channel.autoVibratoPitch};
  if (index < 0) return 0;
  if (index > kMaxPitchIndex) return kMaxPitchIndex;
  return static_cast<int32_t>(index);
}

void computeVoice(Channel& channel) {
  const Module& m = module;
  // The tremolo moves the channel's volume, kept within 0..64.
  int32_t channelVolume = int32_t{channel.volume} + channel.tremoloVolume;
  if (channelVolume < 0 || (channel.flags & ChannelFlag::kTremorMuted)) channelVolume = 0;
  if (channelVolume > 64) channelVolume = 64;
  // The full product of global volume, volume, envelope, fadeout (0..2^31 in 1/2^27 of the
  // 0..64 scale) and amplification is panned before the one shift at the end, so quiet fades
  // keep their steps.
  const int64_t volume = static_cast<int64_t>(uint64_t{m.globalVolume} * uint32_t(channelVolume) *
                                              channel.volEnvValue * channel.fadeVolume) *
                         m.amplification;  // below 2^41
  int64_t left = volume;
  int64_t right = volume;
  if (m.playerFlags & PlayerFlag::kStereo) {
    const int32_t pan = channel.panning;
    const int32_t edgeDistance = pan < 128 ? pan : 256 - pan;
    const int32_t envelopeOffset = int32_t{channel.panEnvValue} - 32;
    const int32_t finalPan = pan + ((edgeDistance * envelopeOffset) >> 5);
    const int64_t offCentre = finalPan - 128;
    const int64_t cut = (offCentre * volume) >> 7;
    if (cut >= 0) {
      left = volume - cut;
    } else {
      right = volume + cut;
    }
  }
  // At most 64 x amplification, as before the product was kept whole.
  channel.leftVolume = static_cast<uint32_t>(left >> kVolumeProductShift);
  channel.rightVolume = static_cast<uint32_t>(right >> kVolumeProductShift);

  const uint32_t rate =
      m.amigaPeriods ? amigaRate(channel) : m.pitchTable[soundingPitchIndex(channel)];
  channel.stepInt = rate / m.outputRate;
  channel.stepFrac = static_cast<uint32_t>((uint64_t{rate % m.outputRate} << 32) / m.outputRate);
}
