// The tick engine: advances the open song by one tick, applies the rows' cells to the channels,
// steps envelopes, auto-vibrato and fadeout, and leaves in every active channel the volumes and
// the 32.32 step that the voice mixer needs.
#pragma once

#include <cstdint>

#include "music/module.h"

// Advances the open song by one tick. Before the first call the song position must be rewound
// (rewindSong); then one call per samplesPerTick output frames.
void playTick();

// Song position for the first tick: the next playTick plays row 0 of order entry 0. Every
// channel falls silent and its vibrato and tremolo phases and waveforms are cleared; the effect
// memories keep their values.
void rewindSong();

// A cell's note, instrument and volume; when the cell starts no note, the channel's envelope
// step of this tick.
void applyCell(Channel& channel, const NoteCell& cell);

// Restarts the channel's instrument without restarting its sample: the key is pressed again,
// the envelopes, the fadeout and the auto-vibrato start from their beginnings.
void restartInstrument(Channel& channel);

// Lets the key of a sounding channel go: the envelopes leave their sustain and the fadeout runs.
// When this tick's envelope step is still to come, an envelope on its sustain point holds there
// for this tick.
void releaseKey(Channel& channel, bool envelopesStepThisTick);

// The cell's row-start effect operations, which also arm the per-tick ones for the row.
void startCellEffects(Channel& channel, const NoteCell& cell);

// One tick of the channel's envelopes, auto-vibrato and fadeout.
void advanceEnvelopes(Channel& channel);

// Final left and right volumes and the 32.32 step of an active channel.
void computeVoice(Channel& channel);

// The channel's pitch value for a pitch index (note x 128 + the sample's pitch offset): the index
// itself on the linear frequency table; kAmigaPitchBase - 2 x the index's period on the Amiga one.
int32_t notePitch(int64_t index);

// Sample values per second that the channel's sample plays at.
uint32_t soundingRate(const Channel& channel);

// The pitch index that the channel sounds at: base pitch plus the effects' and the
// auto-vibrato's offsets, clamped to the pitch table.
int32_t soundingPitchIndex(const Channel& channel);

// Rows in the pattern played at an order index (1..256; a stored count of 0 stands for 256).
uint32_t rowCountAt(uint8_t orderIndex);

// The row that the last row start played: its order index, its row within the pattern and
// its first cell. For traces and tests; the replay does not read it.
struct PlayedRow {
  uint8_t order = 0;
  uint16_t row = 0;
  const NoteCell* cells = nullptr;
};
extern PlayedRow playedRow;
