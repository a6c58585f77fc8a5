// The tick engine. Integer work only: no allocation, no floating point, no locks.
#include "music/tick_engine.h"

#include "music/effects.h"

PlayedRow playedRow;

namespace {

// Cells whose note, start or volume flags make the row start apply them.
constexpr uint8_t kAppliedFlags = CellFlag::kNote | CellFlag::kStart | CellFlag::kVolume;

// The order index that follows orderIndex: the restart position after the last entry.
uint8_t nextOrder(uint8_t orderIndex) {
  const uint8_t next = static_cast<uint8_t>(orderIndex + 1);
  return next < module.songLength ? next : module.restartPosition;
}

// One envelope step: a held position stays, others move on by one tick (never past the length)
// and jump back to the loop start when they meet the loop end.
void stepEnvelope(const Envelope& envelope, uint16_t& position, uint8_t& value) {
  uint16_t next = position;
  if (next < envelope.length) ++next;
  if (next == envelope.loopEnd) next = envelope.loopStart;
  position = next;
  if (next < envelope.length) value = envelope.values[next];
}

void startNote(Channel& channel, const NoteCell& cell) {
  const uint8_t number =
      cell.instrument != kNoInstrument ? cell.instrument : channel.instrumentIndex;
  channel.flags &= static_cast<uint8_t>(~ChannelFlag::kActive);
  channel.instrumentIndex = number;
  if (number >= module.instrumentCount) return;

  const Instrument& instrument = module.instrumentBlock[number];
  channel.instrument = &instrument;
  const uint8_t sampleNumber = instrument.noteSamples[cell.note];
  if (sampleNumber >= module.sampleCount) return;

  const Sample& sample = module.sampleRecords[sampleNumber];
  channel.sample = &sample;
  channel.position = sample.start;
  channel.positionFrac = 0;
  channel.flags = static_cast<uint8_t>((channel.flags | ChannelFlag::kActive) &
                                       ~ChannelFlag::kReleased);

  channel.panning = sample.panning;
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
  channel.pitch = boundedPitch(int64_t{cell.note} * 128 + sample.pitchOffset);
}

void playRowStart() {
  Module& m = module;
  m.tickCountdown = m.speed;

  if (--m.rowsLeft == 0) {
    m.orderPosition = nextOrder(m.orderPosition);
    m.currentRow = m.orderRows[m.orderPosition];
    m.rowsLeft = static_cast<uint16_t>(rowCountAt(m.orderPosition));
  }
  playedRow.order = m.orderPosition;
  playedRow.row = static_cast<uint16_t>(rowCountAt(m.orderPosition) - m.rowsLeft);

  m.playerFlags &= static_cast<uint8_t>(~PlayerFlag::kPatternBreak);

  const NoteCell* const row = m.currentRow;
  for (uint32_t k = 0; k < m.channelCount; ++k) {
    Channel& channel = m.channels[k];
    const NoteCell& cell = row[k];
    // A delayed note is applied when its countdown ends, not now; a delayed cell that starts
    // nothing on a silent channel is applied now as well.
    const bool delayed = (cell.flags & CellFlag::kEffect) && cell.effect == Handler::kNoteDelay &&
                         cell.effectParam != 0 && (cell.flags & kAppliedFlags);
    if (!delayed ||
        ((cell.flags & CellFlag::kNote) == 0 && (channel.flags & ChannelFlag::kActive) == 0)) {
      applyCell(channel, cell);
    }
    startCellEffects(channel, cell);
    if (channel.flags & ChannelFlag::kActive) computeVoice(channel);
  }

  if ((m.playerFlags & PlayerFlag::kPatternBreak) == 0) m.currentRow = row + m.channelCount;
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
  for (Channel& channel : module.channels) {
    channel.flags = 0;
    channel.vibratoPhase = 0;
    channel.vibratoWaveform = 0;
    channel.tremoloPhase = 0;
    channel.tremoloWaveform = 0;
  }
}

void playTick() {
  if (--module.tickCountdown == 0) {
    playRowStart();
  } else {
    playLaterTick();
  }
}

void applyCell(Channel& channel, const NoteCell& cell) {
  if (cell.flags & CellFlag::kNote) {
    channel.vibratoPhase = 0;
    channel.tremoloPhase = 0;
    channel.note = cell.note;
    if (cell.note == kKeyOffNote && (channel.flags & ChannelFlag::kActive)) {
      if (channel.instrument->flags & InstrumentFlag::kVolumeEnvelope) {
        channel.flags |= ChannelFlag::kReleased;
      } else {
        channel.flags = 0;
      }
    }
  }

  if (cell.flags & CellFlag::kStart) {
    startNote(channel, cell);
  } else if (channel.flags & ChannelFlag::kActive) {
    advanceEnvelopes(channel);
  }

  if (cell.flags & CellFlag::kVolume) {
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
  channel.autoVibratoPhase = static_cast<uint8_t>(channel.autoVibratoPhase + instrument.vibratoRate);
  int32_t wave =
      (instrument.vibratoWaveform[channel.autoVibratoPhase] * int32_t{instrument.vibratoDepth}) >> 6;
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

int32_t soundingPitchIndex(const Channel& channel) {
  const int64_t index =
      int64_t{channel.pitch} + channel.effectPitch + int64_t{channel.autoVibratoPitch};
  if (index < 0) return 0;
  if (index > kMaxPitchIndex) return kMaxPitchIndex;
  return static_cast<int32_t>(index);
}

void computeVoice(Channel& channel) {
  const Module& m = module;
  // 64 x 64 x 64 x 32768 is 2^31: the product needs more than 32 bits once a factor is out of
  // its range, so it is formed in 64.
  int64_t volume = static_cast<int64_t>((uint64_t{m.globalVolume} * channel.volume *
                                         channel.volEnvValue * channel.fadeVolume) >>
                                        27);
  const int32_t tremolo = channel.tremoloVolume;
  if (tremolo >= 0) {
    volume += tremolo;
    if (volume > 64) volume = 64;
  } else {
    volume += tremolo;
    if (volume < 0) volume = 0;
  }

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
  channel.leftVolume = static_cast<uint32_t>(left * m.amplification);
  channel.rightVolume = static_cast<uint32_t>(right * m.amplification);

  const uint32_t rate = m.pitchTable[soundingPitchIndex(channel)];
  channel.stepInt = rate / m.outputRate;
  channel.stepFrac = static_cast<uint32_t>((uint64_t{rate % m.outputRate} << 32) / m.outputRate);
}
