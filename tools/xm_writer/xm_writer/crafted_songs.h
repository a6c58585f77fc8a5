// Small songs that each isolate one behaviour of the replay (an envelope loop, a release tail,
// one effect...). The tests step them tick by tick; vabrix-crafted-songs writes them out as
// files, so that the same songs can be played by other XM players for comparison.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "xm_writer/xm_writer.h"

namespace xmw::crafted {

// A loud looped 8-bit sample of 64 frames (a square wave of amplitude 96), default volume 64,
// panning 128, played by every note: at C-4 its level shows the channel's volume directly.
Sample squareSample();

// One channel, one pattern of `rows` rows, speed 6, tempo 125, instrument 1 = squareSample.
Song oneVoiceSong(uint16_t rows = 64, uint16_t channels = 1);

// Volume envelope (0,64) (5,64) (17,8) (29,64), looping from point 1 (x 5) to point 3 (x 29);
// one C-4 on row 0 held for 64 rows. The loop repeats every 24 ticks.
Song envelopeLoopSong();

// Channel volume 16 (volume column), envelope (0,64) (4,64) (40,0) with sustain at point 1,
// fadeout 800; C-4 on row 0, key-off on row 2, then 30 rows of release.
Song releaseTailSong();

// Envelope (0,64) (4,64) (24,0), sustain at point 1, fadeout 0:
//   row 0 C-4 with instrument 1; row 4 key-off (the envelope falls to 0 over 20 ticks);
//   row 6 instrument 1 alone (the key is pressed again: the envelope restarts, the note sounds);
//   row 10 set volume 0x10 (C10); row 12 instrument 1 alone (back to the default volume 64);
//   row 16 key-off; row 18 E-4 with instrument 1 and tone portamento 3 (the attack comes back).
Song instrumentRestartSong();

// Instrument 1 with a sine auto-vibrato of depth 15, rate 8, no sweep; one C-4 held for 32 rows.
Song autoVibratoSong();

// C-4 with vibrato 428 on row 0, continued with 400 on rows 1 to 15.
Song vibratoAcrossRowsSong();

// Every crafted song with a file name.
std::vector<std::pair<std::string, Song>> craftedSongs();

}  // namespace xmw::crafted
