// The effect commands: two tables of operations indexed by the handler index that the loader
// stored in each cell. A row-start operation runs on the row's first tick and gives back the
// parameter its per-tick operation uses for the rest of the row; a per-tick operation runs on
// every later tick of the row. Effects without a per-tick part have no entry in tickHandlers.
#pragma once

#include <cstdint>

#include "music/module.h"

using RowStartOperation = uint8_t (*)(Channel& channel, const NoteCell& cell, uint8_t parameter);
using TickOperation = void (*)(Channel& channel, uint8_t parameter);

extern const RowStartOperation rowStartHandlers[Handler::kCount];
extern const TickOperation tickHandlers[Handler::kCount];
// Per handler: a non-zero parameter holds the cell's note, instrument and volume back until the
// handler's per-tick part applies them (the note delay).
extern const bool delaysTheCell[Handler::kCount];

// Stored pitches saturate at the limits of their 32-bit type: a slide that runs for hours stops
// at the limit instead of wrapping. Every sum that fits is unchanged.
int32_t boundedPitch(int64_t pitch);
