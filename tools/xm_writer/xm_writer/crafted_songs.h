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

// ---- One effect each (channel 0 unless told otherwise) ----

// Notes on rows 0, 4, 8 and 12; F50 on row 4 (tempo 80), FFF on row 8 (255), F20 on row 12 (32).
Song tempoSong();

// Two channels, orders {0, 1, 2, 1}; pattern 0: C-4 on row 0, B02 on row 2; pattern 1: E-4 on
// row 0, A-4 on row 4; pattern 2: G-4 on row 0, D04 (channel 0) with B03 (channel 1) on row 2,
// which goes to row 4 of order 3. All patterns 8 rows.
Song songEndSong();
Song positionJumpSong();

// Notes C-4, D-4, E-4, F-4 on rows 0 to 3; E60 on row 1, E62 on row 3: rows 1 to 3 play three
// times, then row 4 (G-4) follows.
Song patternLoopSong();

// C-4 on row 0, D-4 on row 1 with EE2 (the row lasts 3 x 6 ticks), E-4 on row 2.
Song patternDelaySong();

// Envelope (0,64) (4,48) (12,0) with sustain at point 1, fadeout 2000. C-4 with EC3 on row 0;
// D-4 with K02 on row 2; E-4 with E92 on row 4; F-4 with R42 (-8 every 2 ticks) on row 6 and R00
// on row 7; key-off on row 8.
Song cutAndRetriggerSong();

// C-4 at volume 64 on row 0 with H08 (down 8 per tick) on rows 0 to 3; H40 (up) on rows 4 to 5;
// the instrument's envelope is set to tick 30 with L1E on row 6.
Song globalSlideAndEnvelopePositionSong();

// Two channels, stereo: channel 0 C-4 panned to 0x80, P0F on rows 0 to 3 (left by 15 per tick)
// then volume column E4 on rows 4 to 7 (right by 4); channel 1 silent.
Song panningSlideSong();

// C-4 with T21 (on 3 ticks, off 2) over rows 0 to 3.
Song tremorSong();

// C-4 with E41 (ramp) and vibrato 4C8 over rows 0 to 3; D-4 on row 4 with E72 (square) and
// tremolo 7C8 over rows 4 to 7; E-4 with E5F (finetune +112) on row 8; a slide from C-4 to D-4 with
// E31 (glissando) and 302 on rows 10 to 15; C-4 with volume column A8 and B6 on rows 16 to 19.
Song waveformFinetuneGlissandoSong();

// The Amiga frequency table (flags 0): C-4 with portamento up 104 on rows 0 to 3, down 208 on
// rows 4 to 7; arpeggio 0C7 on rows 8 to 11; G-4 with tone portamento 310 toward it from C-4 on
// rows 12 to 15 (C-4 on row 12, G-4 with 310 on row 13); vibrato 48F on rows 16 to 19.
Song amigaSong();

// ---- Notes that find no sample ----

// Instrument 1 the square with a sine auto-vibrato (depth 8, rate 16); instrument 2 without
// samples; instrument 3 with one sample of length 0; no instrument 4. Speed 6:
//   rows 0, 2, 4, 6, 8: C-4 on instrument 1 (the note sounds);
//   row 1: C-4 on instrument 2 with E91; row 3: C-4 on instrument 2 with R01;
//   row 5: C-4 on instrument 4 with E91; row 7: C-4 on instrument 3 with E92;
//   row 9: instrument 2 alone with E91 (the note of row 8 plays on).
// Each note that finds no sample falls silent, and its retriggers keep it so.
Song samplelessRetriggerSong();

// ---- Loops and retriggers as XM songs expect them ----

// A 16-bit ramp of 16 sample values (-24000 up to +21000 in steps of 3000) with a ping-pong loop
// over all of them, C-4 held for 32 rows: the loop plays each end value twice, so the voice
// repeats every 32 sample values (8363 / 32 = 261 Hz at C-4).
Song pingPongLoopSong();

// A one-shot 8-bit burst of 64 sample values (shorter than a tick at C-4), speed 6. Row 0: C-4
// with R03 and nothing in the volume column: the row start counts, the note sounds again on
// ticks 2 and 5, and with R00 on row 1 on its ticks 2 and 5. Row 2: C-4 with volume column 0x50
// (volume 64) and R03: the row start does not count, the note sounds again on tick 3, and with
// R00 on row 3 on its ticks 0 and 3 (ticks 6 and 9 counted from row 2).
Song multiRetrigVolumeColumnSong();

// Every crafted song with a file name.
std::vector<std::pair<std::string, Song>> craftedSongs();

}  // namespace xmw::crafted
