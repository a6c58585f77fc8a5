// The composition: A minor at 125 beats per minute, 16 rows to the bar, 4 bars to the pattern.
//
//   pattern 0  intro   Am F C G   pad swells, soft hats, whole-note bass, a lead teaser
//   pattern 1  build   Am F C G   four-on-the-floor, eighth-note bass, broken chords, long lead
//   pattern 2  theme A Am F C G   full groove and the main melody
//   pattern 3  theme B Am F G E   the answering melody
//   pattern 4  break   F G Em Am  no kick, gliding bass, slow melody
//   pattern 5  fill    E E        two bars of drum fill and risers, cut by a pattern break
#include <array>
#include <string_view>

#include "sample_synthesis.h"
#include "song_gen.h"

namespace songgen {
namespace {

// XM effect types and parameters used by the patterns.
constexpr uint8_t kArpeggio = 0x0;
constexpr uint8_t kPortaUp = 0x1;
constexpr uint8_t kPortaDown = 0x2;
constexpr uint8_t kTonePorta = 0x3;
constexpr uint8_t kVibrato = 0x4;
constexpr uint8_t kVolumeSlide = 0xA;
constexpr uint8_t kSetVolume = 0xC;
constexpr uint8_t kPatternBreak = 0xD;
constexpr uint8_t kExtended = 0xE;
constexpr uint8_t kFinePortaUp = 0x10;    // E1y
constexpr uint8_t kFinePortaDown = 0x20;  // E2y
constexpr uint8_t kFineVolumeUp = 0xA0;   // EAy
constexpr uint8_t kNoteDelay = 0xD0;      // EDy

// Volume-column bytes.
constexpr uint8_t volume(int v) {
  return static_cast<uint8_t>(0x10 + v);
}
constexpr uint8_t volumeSlideDown(int v) {
  return static_cast<uint8_t>(0x60 + v);
}
constexpr uint8_t volumeSlideUp(int v) {
  return static_cast<uint8_t>(0x70 + v);
}
constexpr uint8_t fineVolumeDown(int v) {
  return static_cast<uint8_t>(0x80 + v);
}
constexpr uint8_t tonePortaColumn(int v) {
  return static_cast<uint8_t>(0xF0 + v);
}

uint8_t n(std::string_view name) {
  return xmw::note(name);
}
uint8_t transpose(uint8_t note, int semitones) {
  return static_cast<uint8_t>(note + semitones);
}

struct Chord {
  std::string_view root;  // in octave 3 (E-3..C-4): the chord channel's note
  bool minor;
};

using Progression = std::array<Chord, 4>;

constexpr Progression kTonicProgression = {
    {{"A-3", true}, {"F-3", false}, {"C-4", false}, {"G-3", false}}};
constexpr Progression kAnswerProgression = {
    {{"A-3", true}, {"F-3", false}, {"G-3", false}, {"E-3", false}}};
constexpr Progression kBreakProgression = {
    {{"F-3", false}, {"G-3", false}, {"E-3", true}, {"A-3", true}}};

int third(const Chord& c) {
  return c.minor ? 3 : 4;
}
uint8_t arpeggioParam(const Chord& c) {
  return c.minor ? 0x37 : 0x47;
}
uint8_t bassRoot(const Chord& c) {
  return transpose(n(c.root), -24);
}

// Writes into one pattern; every call fills the fields it names and leaves the others.
class PatternWriter {
 public:
  explicit PatternWriter(xmw::Pattern& p) : p_(p) {}

  xmw::Cell& at(int row, int channel) { return p_.at(row, channel); }

  void play(int row, int channel, uint8_t note, uint8_t instrument, int vol = -1,
            uint8_t effect = 0, uint8_t param = 0) {
    xmw::Cell& c = at(row, channel);
    c.note = note;
    c.instrument = instrument;
    if (vol >= 0) c.volume = volume(vol);
    if (effect != 0 || param != 0) {
      c.effect = effect;
      c.param = param;
    }
  }
  void effect(int row, int channel, uint8_t effect, uint8_t param) {
    at(row, channel).effect = effect;
    at(row, channel).param = param;
  }
  void column(int row, int channel, uint8_t volumeColumn) {
    at(row, channel).volume = volumeColumn;
  }
  void keyOff(int row, int channel) { at(row, channel).note = xmw::kKeyOff; }

 private:
  xmw::Pattern& p_;
};

// One note of a melody: start row, note name, rows until its key-off (0: held into the next
// note), an optional effect on its first row, and its volume.
struct MelodyNote {
  int row;
  std::string_view note;
  int length;
  uint8_t effect = 0;
  uint8_t param = 0;
  int vol = 40;
};

// Writes a melody on the lead channel: key-offs after each note's length, a tone portamento
// continued for three more rows, and a gentle vibrato on the later rows of long notes.
void writeMelody(PatternWriter& w, std::initializer_list<MelodyNote> melody) {
  for (const MelodyNote& m : melody) {
    w.play(m.row, kLeadChannel, n(m.note), kLead, m.vol, m.effect, m.param);
    if (m.effect == kTonePorta) {
      for (int r = m.row + 1; r < m.row + 4 && r < kRows; ++r) {
        w.effect(r, kLeadChannel, kTonePorta, 0x00);
      }
    } else if (m.effect == 0 && m.length >= 8) {
      for (int r = m.row + 5; r < m.row + m.length && r < kRows; ++r) {
        w.effect(r, kLeadChannel, kVibrato, 0x52);
      }
    }
    const int end = m.row + m.length;
    if (m.length > 0 && end < kRows) w.keyOff(end, kLeadChannel);
  }
}

// The echo channel repeats the lead's notes three rows later at a lower volume; the lead's
// volume-column values and pattern-level effects are left out.
void writeEcho(xmw::Pattern& p, int level) {
  for (int row = kRows - 1; row >= 3; --row) {
    xmw::Cell lead = p.at(row - 3, kLeadChannel);
    if (lead.note == 0 && lead.effect == 0 && lead.param == 0) continue;
    xmw::Cell& echo = p.at(row, kEchoChannel);
    echo = lead;
    echo.volume = (lead.note != 0 && lead.note != xmw::kKeyOff) ? volume(level) : 0;
  }
}

// Pad chords on the chord channel: one note per bar, held as a chord by the arpeggio effect on
// every row, with a volume-column swell or fade on the bar's first rows.
void writeChords(PatternWriter& w, const Progression& chords, int level, uint8_t slideColumn,
                 int slideRows) {
  for (int bar = 0; bar < 4; ++bar) {
    const Chord& c = chords[static_cast<size_t>(bar)];
    for (int r = 0; r < 16; ++r) {
      const int row = bar * 16 + r;
      if (r == 0) {
        w.play(row, kChordChannel, n(c.root), kPad, level, kArpeggio, arpeggioParam(c));
      } else {
        w.effect(row, kChordChannel, kArpeggio, arpeggioParam(c));
        if (r <= slideRows) w.column(row, kChordChannel, slideColumn);
      }
    }
  }
}

// Broken chords in sixteenths on the pad, each note plucked by a volume slide down.
void writeBrokenChords(PatternWriter& w, const Progression& chords, int level, int firstBar) {
  for (int bar = firstBar; bar < 4; ++bar) {
    const Chord& c = chords[static_cast<size_t>(bar)];
    const int t = third(c);
    const int shape[8] = {0, 7, 12, 12 + t, 12, 7, t, 7};
    for (int r = 0; r < 16; ++r) {
      const uint8_t note = transpose(n(c.root), shape[r % 8]);
      w.play(bar * 16 + r, kArpChannel, note, kPad, r % 4 == 0 ? level + 4 : level, kVolumeSlide,
             0x04);
    }
  }
}

// The main groove's drums: kick on every beat (and a pushed kick before bars 3 and 1), snare on
// two and four with delayed ghost notes, sixteenth hats with swung off-beats.
void writeGrooveDrums(PatternWriter& w) {
  for (int row = 0; row < kRows; ++row) {
    const int r = row % 16;
    if (r % 4 == 0) w.play(row, kKickChannel, n("C-4"), kKick, 44);
    if (r == 4 || r == 12) w.play(row, kSnareChannel, n("C-4"), kSnare, 40);
    if (r % 4 == 0) {
      w.play(row, kHatChannel, n("C-4"), kHat, -1, kSetVolume, 0x14);
    } else if (r % 4 == 2) {
      w.play(row, kHatChannel, n("A-3"), kHat, 26);
    } else {
      w.play(row, kHatChannel, n("C-4"), kHat, 11, kExtended, kNoteDelay | 1);
    }
  }
  w.play(30, kKickChannel, n("C-4"), kKick, 30);
  w.play(62, kKickChannel, n("C-4"), kKick, 30);
  for (int bar = 0; bar < 3; ++bar) {
    w.play(bar * 16 + 10, kSnareChannel, n("C-4"), kSnare, 9, kExtended, kNoteDelay | 3);
  }
  w.play(63, kSnareChannel, n("C-4"), kSnare, 16, kExtended, kNoteDelay | 3);
}

// The groove's bass: a syncopated figure on each bar's root with short key-offs.
void writeGrooveBass(PatternWriter& w, const Progression& chords) {
  struct Step {
    int row;
    int interval;  // semitones above the root; -1: key off
  };
  constexpr Step kFigure[] = {{0, 0},  {2, -1}, {3, 0},   {5, -1}, {6, 12}, {8, 0},
                              {9, -1}, {10, 0}, {11, 12}, {12, 0}, {14, 7}, {15, -1}};
  for (int bar = 0; bar < 4; ++bar) {
    const uint8_t root = bassRoot(chords[static_cast<size_t>(bar)]);
    for (const Step& s : kFigure) {
      const int row = bar * 16 + s.row;
      if (s.interval < 0) {
        w.keyOff(row, kBassChannel);
      } else {
        w.play(row, kBassChannel, transpose(root, s.interval), kBass, s.row % 4 == 0 ? 44 : 36);
      }
    }
  }
}

void writeIntro(xmw::Pattern& p) {
  PatternWriter w(p);
  w.play(0, kKickChannel, n("C-4"), kKick, 34);
  w.play(32, kKickChannel, n("C-4"), kKick, 34);
  w.keyOff(0, kSnareChannel);
  for (int row = 0; row < kRows; row += 2) {
    w.play(row, kHatChannel, n("C-4"), kHat, row % 4 == 0 ? 8 : 13);
  }
  for (int bar = 0; bar < 4; ++bar) {
    const Chord& c = kTonicProgression[static_cast<size_t>(bar)];
    w.play(bar * 16, kBassChannel, bassRoot(c), kBass, 38);
    w.keyOff(bar * 16 + 12, kBassChannel);
    // A long pad note on the chord's third that swells by fine volume slides.
    w.play(bar * 16, kArpChannel, transpose(n(c.root), 12 + third(c)), kPad, 10);
    for (int r = 2; r <= 12; r += 2) {
      w.effect(bar * 16 + r, kArpChannel, kExtended, kFineVolumeUp | 2);
    }
  }
  writeChords(w, kTonicProgression, 10, volumeSlideUp(1), 3);
  w.keyOff(0, kLeadChannel);
  writeMelody(w, {{48, "E-5", 8, 0, 0, 28}, {56, "D-5", 4, kTonePorta, 0x08, 28}});
  writeEcho(p, 12);
}

void writeBuild(xmw::Pattern& p) {
  PatternWriter w(p);
  for (int row = 0; row < kRows; ++row) {
    if (row % 4 == 0) w.play(row, kKickChannel, n("C-4"), kKick, 46);
    if (row % 2 == 0) w.play(row, kHatChannel, n("C-4"), kHat, row % 4 == 0 ? 14 : 24);
  }
  for (int row : {36, 44, 52, 60}) w.play(row, kSnareChannel, n("C-4"), kSnare, 36);
  w.play(62, kSnareChannel, n("C-4"), kSnare, 18);
  w.play(63, kSnareChannel, n("C-4"), kSnare, 26);
  constexpr int kOctaves[8] = {0, 0, 12, 0, 0, 12, 0, 12};
  for (int bar = 0; bar < 4; ++bar) {
    const uint8_t root = bassRoot(kTonicProgression[static_cast<size_t>(bar)]);
    for (int e = 0; e < 8; ++e) {
      w.play(bar * 16 + e * 2, kBassChannel, transpose(root, kOctaves[e]), kBass,
             e % 2 == 0 ? 42 : 34);
    }
  }
  // The last eighth slides up into the next pattern.
  w.effect(62, kBassChannel, kPortaUp, 0x06);
  w.effect(63, kBassChannel, kPortaUp, 0x00);
  writeChords(w, kTonicProgression, 18, 0, 0);
  writeBrokenChords(w, kTonicProgression, 16, 1);
  w.keyOff(0, kArpChannel);
  w.keyOff(0, kLeadChannel);
  writeMelody(
      w,
      {{32, "E-5", 16, 0, 0, 34}, {48, "G-5", 4, 0, 0, 34}, {52, "A-5", 10, kTonePorta, 0x0C, 34}});
  writeEcho(p, 14);
}

void writeThemeA(xmw::Pattern& p) {
  PatternWriter w(p);
  writeGrooveDrums(w);
  writeGrooveBass(w, kTonicProgression);
  writeChords(w, kTonicProgression, 22, 0, 0);
  writeBrokenChords(w, kTonicProgression, 22, 0);
  writeMelody(w, {
                     // Am
                     {0, "E-5", 4},
                     {4, "D-5", 2},
                     {6, "C-5", 2},
                     {8, "A-4", 6},
                     {14, "C-5", 1},
                     {15, "D-5", 1},
                     // F
                     {16, "C-5", 4},
                     {20, "F-5", 2},
                     {22, "E-5", 2},
                     {24, "C-5", 4},
                     {28, "A-4", 4},
                     // C
                     {32, "E-5", 4},
                     {36, "G-5", 4, kTonePorta, 0x10},
                     {40, "E-5", 2},
                     {42, "D-5", 2},
                     {44, "C-5", 4},
                     // G
                     {48, "D-5", 10},
                     {58, "B-4", 2},
                     {60, "D-5", 3, kTonePorta, 0x08},
                 });
  writeEcho(p, 14);
}

void writeThemeB(xmw::Pattern& p) {
  PatternWriter w(p);
  writeGrooveDrums(w);
  writeGrooveBass(w, kAnswerProgression);
  writeChords(w, kAnswerProgression, 22, 0, 0);
  writeBrokenChords(w, kAnswerProgression, 22, 0);
  writeMelody(w, {
                     // Am
                     {0, "A-5", 4},
                     {4, "G-5", 2},
                     {6, "E-5", 4},
                     {10, "D-5", 2},
                     {12, "E-5", 4},
                     // F
                     {16, "F-5", 4},
                     {20, "E-5", 2},
                     {22, "C-5", 4},
                     {26, "A-4", 2},
                     {28, "C-5", 4},
                     // G
                     {32, "B-4", 4},
                     {36, "D-5", 2},
                     {38, "G-5", 4},
                     {42, "F-5", 2},
                     {44, "D-5", 4},
                     // E: a long note that falls away, then the leading notes back to A minor
                     {48, "E-5", 8},
                     {56, "G#4", 2},
                     {58, "B-4", 2},
                     {60, "D-5", 4},
                 });
  // The long E falls by a portamento down on its last row.
  w.effect(55, kLeadChannel, kPortaDown, 0x04);
  writeEcho(p, 14);
}

void writeBreak(xmw::Pattern& p) {
  PatternWriter w(p);
  w.keyOff(0, kKickChannel);
  w.play(48, kKickChannel, n("C-4"), kKick, 28);
  w.play(56, kKickChannel, n("C-4"), kKick, 28);
  for (int row : {12, 28, 44}) w.play(row, kSnareChannel, n("C-4"), kSnare, 16);
  constexpr int kRoll[][2] = {{52, 12}, {56, 16}, {58, 20}, {60, 24}, {61, 27}, {62, 30}, {63, 34}};
  for (const auto& r : kRoll) w.play(r[0], kSnareChannel, n("C-4"), kSnare, r[1]);
  for (int row = 2; row < kRows; row += 4) w.play(row, kHatChannel, n("C-4"), kHat, 10);
  // Bass: long notes that glide into the next root by tone portamento.
  w.play(0, kBassChannel, n("F-1"), kBass, 38);
  w.at(14, kBassChannel) = {n("G-1"), 0, tonePortaColumn(1), 0, 0};
  w.at(30, kBassChannel) = {n("E-1"), 0, 0, kTonePorta, 0x08};
  w.effect(31, kBassChannel, kTonePorta, 0x00);
  w.at(46, kBassChannel) = {n("A-1"), 0, tonePortaColumn(1), 0, 0};
  w.keyOff(63, kBassChannel);
  // Pad chords fading by fine volume slides in the volume column; swells on the third.
  for (int bar = 0; bar < 4; ++bar) {
    const Chord& c = kBreakProgression[static_cast<size_t>(bar)];
    w.play(bar * 16, kChordChannel, n(c.root), kPad, 24, kArpeggio, arpeggioParam(c));
    for (int r = 1; r < 16; ++r) {
      w.effect(bar * 16 + r, kChordChannel, kArpeggio, arpeggioParam(c));
      if (r % 3 == 0) w.column(bar * 16 + r, kChordChannel, fineVolumeDown(1));
    }
    const int row = bar * 16;
    w.play(row, kArpChannel, transpose(n(c.root), 12 + third(c)), kPad, 14);
    for (int r : {2, 4, 6}) w.column(row + r, kArpChannel, volumeSlideUp(1));
    for (int r : {10, 12, 14}) w.column(row + r, kArpChannel, volumeSlideDown(1));
  }
  writeMelody(w, {
                     // F
                     {0, "A-4", 6, 0, 0, 36},
                     {6, "C-5", 2, 0, 0, 36},
                     {8, "F-5", 8, 0, 0, 36},
                     // G: a held B bent upwards by fine portamento
                     {16, "E-5", 4, 0, 0, 36},
                     {20, "D-5", 4, 0, 0, 36},
                     {24, "B-4", 8, 0, 0, 36},
                     // Em
                     {32, "G-4", 6, 0, 0, 36},
                     {38, "B-4", 2, 0, 0, 36},
                     {40, "E-5", 8, 0, 0, 36},
                     // Am: sighs down by fine portamento, then fades
                     {48, "D-5", 4, 0, 0, 36},
                     {52, "C-5", 4, kTonePorta, 0x06, 36},
                     {56, "A-4", 7, 0, 0, 36},
                 });
  for (int row : {28, 29, 30}) w.effect(row, kLeadChannel, kExtended, kFinePortaUp | 2);
  for (int row : {58, 60}) w.effect(row, kLeadChannel, kExtended, kFinePortaDown | 3);
  for (int row : {59, 61, 62}) w.effect(row, kLeadChannel, kVolumeSlide, 0x02);
  writeEcho(p, 14);
}

void writeFill(xmw::Pattern& p) {
  PatternWriter w(p);
  const uint8_t e3 = n("E-3");
  for (int row = 0; row < 16; ++row) {
    if (row % 4 == 0) w.play(row, kKickChannel, n("C-4"), kKick, 44);
    w.play(row, kHatChannel, n("C-4"), kHat, row % 2 == 0 ? 18 : 10);
    if (row % 2 == 0) {
      w.play(row, kBassChannel, transpose(e3, row % 4 == 2 ? -12 : -24), kBass, 40);
    }
  }
  w.play(4, kSnareChannel, n("C-4"), kSnare, 38);
  w.play(12, kSnareChannel, n("C-4"), kSnare, 38);
  // Toms from the kick drum: higher notes falling by portamento down.
  constexpr std::string_view kToms[] = {"B-4", "A-4", "F#4", "E-4"};
  for (int i = 0; i < 4; ++i) {
    w.play(16 + i * 4, kKickChannel, n(kToms[i]), kKick, 40, kPortaDown, 0x03);
    w.effect(17 + i * 4, kKickChannel, kPortaDown, 0x00);
  }
  // A snare roll in sixteenths with rising set-volume steps, doubled into thirty-seconds on the
  // hat channel by a note delay of half a row.
  for (int r = 0; r < 16; ++r) {
    w.play(16 + r, kSnareChannel, n("C-4"), kSnare, -1, kSetVolume,
           static_cast<uint8_t>(10 + r * 2));
    if (r >= 8) {
      w.play(16 + r, kHatChannel, n("C-4"), kSnare, 6 + r, kExtended, kNoteDelay | 3);
    }
  }
  // The bass rises by portamento up over the second bar.
  w.play(16, kBassChannel, transpose(e3, -24), kBass, 40, kPortaUp, 0x03);
  for (int row = 17; row < 31; ++row) w.effect(row, kBassChannel, kPortaUp, 0x00);
  w.keyOff(31, kBassChannel);
  for (int bar = 0; bar < 2; ++bar) {
    w.play(bar * 16, kChordChannel, e3, kPad, 14, kArpeggio, 0x47);
    for (int r = 1; r < 16; ++r) w.effect(bar * 16 + r, kChordChannel, kArpeggio, 0x47);
  }
  for (int r = 1; r < 5; ++r) w.column(16 + r, kChordChannel, volumeSlideUp(1));
  // Broken E major: the groove's shape for a bar, then rising through two octaves.
  constexpr int kShape[8] = {0, 7, 12, 16, 12, 7, 4, 7};
  constexpr int kRise[16] = {0, 4, 7, 12, 4, 7, 12, 16, 7, 12, 16, 19, 12, 16, 19, 24};
  for (int r = 0; r < 32; ++r) {
    const int interval = r < 16 ? kShape[r % 8] : kRise[r - 16];
    w.play(r, kArpChannel, transpose(e3, interval), kPad, 14 + r / 2, kVolumeSlide, 0x03);
  }
  writeMelody(w, {{0, "G#4", 4, 0, 0, 36},
                  {4, "B-4", 4, 0, 0, 36},
                  {8, "D-5", 4, 0, 0, 36},
                  {12, "E-5", 18, 0, 0, 36}});
  // The held E rises by portamento up over the last rows.
  for (int row = 24; row < 30; ++row) w.effect(row, kLeadChannel, kPortaUp, 0x02);
  w.effect(31, kKickChannel, kPatternBreak, 0x00);
  writeEcho(p, 14);
  // The pattern ends at the break, before the echo's own key-off would come.
  w.keyOff(31, kEchoChannel);
}

void addInstruments(xmw::Song& song) {
  using xmw::Envelope;
  using xmw::Sample;

  song.addInstrument("kick").addSample(
      Sample::eightBit(kickDrum()).withVolume(56).withPitch(24, 0));
  song.addInstrument("snare").addSample(
      Sample::eightBit(snareDrum()).withVolume(44).withPitch(24, 0).withPanning(112));
  song.addInstrument("hihat").addSample(
      Sample::eightBit(hiHat()).withVolume(24).withPitch(24, 0).withPanning(168));

  xmw::Instrument& bass = song.addInstrument("bass");
  bass.addSample(Sample::eightBit(bassPluck()).withVolume(40).withPitch(36, 0))
      .loopForward((kBassCycles - 1) * kBassCycle, kBassCycle);
  bass.volumeEnvelope = Envelope::on({{0, 64}, {4, 56}, {16, 44}, {40, 0}}).sustain(2);
  bass.fadeout = 1024;

  xmw::Instrument& pad = song.addInstrument("pad");
  pad.addSample(Sample::eightBit(padEnsemble()).withVolume(24).withPitch(12, 0).withPanning(104))
      .loopPingPong(0, kPadFrames);
  // A swell that breathes over two beats for as long as the note lasts.
  pad.volumeEnvelope = Envelope::on({{0, 20}, {2, 56}, {12, 64}, {36, 46}, {59, 64}}).loop(2, 4);
  // A slow sweep across the stereo field, six beats to the round.
  pad.panningEnvelope = Envelope::on({{0, 32}, {36, 10}, {108, 54}, {143, 32}}).loop(0, 3);
  pad.fadeout = 600;

  xmw::Instrument& lead = song.addInstrument("lead");
  lead.addSample(Sample::eightBit(leadPulse()).withVolume(40).withPanning(144))
      .loopForward(0, kLeadCycle);
  lead.volumeEnvelope = Envelope::on({{0, 40}, {2, 64}, {10, 52}, {24, 46}, {54, 0}}).sustain(3);
  lead.fadeout = 768;
  lead.autoVibrato(xmw::kSine, 40, 4, 22);
}

// The mix: each channel's levels as written above, scaled in per cent. A note that gives its
// instrument but no volume gets the scaled default volume written out.
constexpr std::array<int, kChannels> kMixPercent = {54, 64, 100, 42, 75, 94, 51, 56};

void applyMix(xmw::Song& song) {
  for (xmw::Pattern& p : song.patterns) {
    for (int row = 0; row < p.rows; ++row) {
      for (int ch = 0; ch < p.channels; ++ch) {
        xmw::Cell& c = p.at(row, ch);
        const int percent = kMixPercent[static_cast<size_t>(ch)];
        auto scaled = [percent](int v) { return (v * percent + 50) / 100; };
        const bool starts = c.note != 0 && c.note != xmw::kKeyOff && c.instrument != 0;
        if (starts && c.volume == 0) {
          c.volume = volume(song.instruments[c.instrument - 1u].samples[0].volume);
        }
        if (c.volume >= 0x10 && c.volume <= 0x50) c.volume = volume(scaled(c.volume - 0x10));
        if (c.effect == kSetVolume) c.param = static_cast<uint8_t>(scaled(c.param));
      }
    }
  }
}

}  // namespace

xmw::Song composeSong() {
  xmw::Song song;
  song.title = "Vabrix";
  song.trackerName = "vabrix song-gen";
  song.channels = kChannels;
  song.speed = 6;
  song.tempo = 125;
  song.flags = 1;
  song.orders = {0, 0, 1, 1, 2, 3, 2, 3, 4, 4, 5, 2, 3, 2, 3, 0, 1, 4, 1, 2, 3, 2, 5};
  song.restartPosition = kRestartPosition;
  for (int i = 0; i < 6; ++i) song.addPattern(kRows);
  writeIntro(song.patterns[0]);
  writeBuild(song.patterns[1]);
  writeThemeA(song.patterns[2]);
  writeThemeB(song.patterns[3]);
  writeBreak(song.patterns[4]);
  writeFill(song.patterns[5]);
  addInstruments(song);
  applyMix(song);
  return song;
}

void keepChannels(xmw::Song& song, std::string_view channels) {
  for (xmw::Pattern& p : song.patterns) {
    for (int row = 0; row < p.rows; ++row) {
      for (int ch = 0; ch < p.channels; ++ch) {
        if (channels.find(static_cast<char>('0' + ch)) != std::string_view::npos) continue;
        xmw::Cell& c = p.at(row, ch);
        c = c.effect == kPatternBreak ? xmw::Cell{0, 0, 0, c.effect, c.param} : xmw::Cell{};
      }
    }
  }
}

std::vector<uint8_t> songImage() {
  return xmw::write(composeSong()).bytes;
}

}  // namespace songgen
