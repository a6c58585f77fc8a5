// The music player's memory form: the one global `Module` record with its unpacked patterns,
// instruments, samples, the 32 channels (which are also the mixer's voices), the memory blocks
// and the pitch and waveform tables.
//
// Words as in docs/architecture.md's glossary: a sample value is one signed 16-bit value of a
// converted sample; an output frame is one value per output channel of the stream ("frame"
// alone is a picture, never sound); a tick is the player's clock step, samplesPerTick output
// frames; a row is one line of a pattern, `speed` ticks long; an order entry names the pattern
// played at that place of the song; a voice is a Channel as the mixer sees it.
#pragma once

#include <cstdint>

// Bits of Module::playerFlags, the flag byte shared by the player and the audio output.
namespace PlayerFlag {
inline constexpr uint8_t kNoSong = 0x01;        // no song open
inline constexpr uint8_t kPlaying = 0x04;       // the mixing thread and the output run
inline constexpr uint8_t k16Bit = 0x08;         // 16-bit output values (else 8-bit)
inline constexpr uint8_t kStereo = 0x10;        // two output channels (else mono)
inline constexpr uint8_t kPatternBreak = 0x40;  // a pattern break was done in the current row
inline constexpr uint8_t kHighPriority = 0x80;  // the mixing thread runs at the highest priority
}  // namespace PlayerFlag

// Bits of openSong's options.
namespace OpenOption {
inline constexpr uint32_t kStereo = 0x01;
inline constexpr uint32_t k16Bit = 0x02;
inline constexpr uint32_t kLongBuffer = 0x04;
inline constexpr uint32_t kHighPriority = 0x10;
inline constexpr uint32_t kKeepSong = 0x20;
// A quarter-second buffer (at least kShortBufferLeastOutputFrames), so that a live player's changes
// are heard sooner; without it and kLongBuffer the buffer holds one second.
inline constexpr uint32_t kShortBuffer = 0x40;
}  // namespace OpenOption

// The short buffer's least output frames: each half then outlasts two of a device's usual pulls
// of 1024 output frames.
inline constexpr uint32_t kShortBufferLeastOutputFrames = 4096;

// Handler indices: what the loader stores in a cell's effect columns, and the index into
// rowStartHandlers and tickHandlers. Indices without a name are never produced by the loader.
namespace Handler {
inline constexpr uint8_t kArpeggio = 0;           // 0xy
inline constexpr uint8_t kPortaUp = 1;            // 1xx
inline constexpr uint8_t kPortaDown = 2;          // 2xx
inline constexpr uint8_t kTonePorta = 3;          // 3xx, volume column Fx
inline constexpr uint8_t kVibrato = 4;            // 4xy, volume column Bx
inline constexpr uint8_t kTonePortaVolSlide = 5;  // 5xy
inline constexpr uint8_t kVibratoVolSlide = 6;    // 6xy
inline constexpr uint8_t kTremolo = 7;            // 7xy
inline constexpr uint8_t kSetPanning = 8;         // 8xx, volume column Cx
inline constexpr uint8_t kSampleOffset = 9;       // 9xx
inline constexpr uint8_t kVolumeSlide = 10;       // Axy, volume column 6x and 7x
inline constexpr uint8_t kPositionJump = 11;      // Bxx
inline constexpr uint8_t kSetVolume = 12;         // Cxx
inline constexpr uint8_t kPatternBreak = 13;      // Dxx
inline constexpr uint8_t kSetSpeed = 14;          // Fxx, speed below 0x20, tempo from 0x20
inline constexpr uint8_t kSetGlobalVolume = 15;   // Gxx
inline constexpr uint8_t kGlobalVolSlide = 16;    // Hxy
inline constexpr uint8_t kKeyOff = 17;            // Kxx
inline constexpr uint8_t kSetEnvelopePos = 18;    // Lxx
inline constexpr uint8_t kPanningSlide = 19;      // Pxy, volume column Dx and Ex
inline constexpr uint8_t kMultiRetrig = 20;       // Rxy
inline constexpr uint8_t kExtraFinePorta = 21;    // X1y, X2y
inline constexpr uint8_t kFinePortaUp = 22;       // E1y
inline constexpr uint8_t kFinePortaDown = 23;     // E2y
inline constexpr uint8_t kTremor = 24;            // Txy
inline constexpr uint8_t kGlissando = 25;         // E3y
inline constexpr uint8_t kVibratoWaveform = 26;   // E4y
inline constexpr uint8_t kSetFinetune = 27;       // E5y
inline constexpr uint8_t kPatternLoop = 28;       // E6y
inline constexpr uint8_t kTremoloWaveform = 29;   // E7y
inline constexpr uint8_t kRetrigger = 30;         // E9y
inline constexpr uint8_t kFineVolSlideUp = 31;    // EAy, volume column 9x
inline constexpr uint8_t kFineVolSlideDown = 32;  // EBy, volume column 8x
inline constexpr uint8_t kNoteCut = 33;           // ECy
inline constexpr uint8_t kNoteDelay = 34;         // EDy
inline constexpr uint8_t kPatternDelay = 35;      // EEy
inline constexpr uint8_t kVibratoSpeed = 36;      // volume column Ax
inline constexpr uint8_t kCount = 37;             // entries of the two handler tables
inline constexpr uint8_t kNone = 0xFF;            // not supported: dropped at load
}  // namespace Handler

// Effect translation, applied once while the patterns are unpacked. effectMap is indexed by the
// effect type 0x00..0x21, or by 34 + x for the extended effect Ex (type 0x0E, parameter 0xxy).
inline constexpr uint8_t effectMap[50] = {
    Handler::kArpeggio,           // 0x00 0
    Handler::kPortaUp,            // 0x01 1
    Handler::kPortaDown,          // 0x02 2
    Handler::kTonePorta,          // 0x03 3
    Handler::kVibrato,            // 0x04 4
    Handler::kTonePortaVolSlide,  // 0x05 5
    Handler::kVibratoVolSlide,    // 0x06 6
    Handler::kTremolo,            // 0x07 7
    Handler::kSetPanning,         // 0x08 8
    Handler::kSampleOffset,       // 0x09 9
    Handler::kVolumeSlide,        // 0x0A A
    Handler::kPositionJump,       // 0x0B B
    Handler::kSetVolume,          // 0x0C C
    Handler::kPatternBreak,       // 0x0D D
    Handler::kNone,               // 0x0E E, always split into 34 + x
    Handler::kSetSpeed,           // 0x0F F
    Handler::kSetGlobalVolume,    // 0x10 G
    Handler::kGlobalVolSlide,     // 0x11 H
    Handler::kNone,               // 0x12 I
    Handler::kNone,               // 0x13 J
    Handler::kKeyOff,             // 0x14 K
    Handler::kSetEnvelopePos,     // 0x15 L
    Handler::kNone,               // 0x16 M
    Handler::kNone,               // 0x17 N
    Handler::kNone,               // 0x18 O
    Handler::kPanningSlide,       // 0x19 P
    Handler::kNone,               // 0x1A Q
    Handler::kMultiRetrig,        // 0x1B R
    Handler::kNone,               // 0x1C S
    Handler::kTremor,             // 0x1D T
    Handler::kNone,               // 0x1E U
    Handler::kNone,               // 0x1F V
    Handler::kNone,               // 0x20 W
    Handler::kExtraFinePorta,     // 0x21 X
    Handler::kNone,               // 34 E0
    Handler::kFinePortaUp,        // 35 E1
    Handler::kFinePortaDown,      // 36 E2
    Handler::kGlissando,          // 37 E3
    Handler::kVibratoWaveform,    // 38 E4
    Handler::kSetFinetune,        // 39 E5
    Handler::kPatternLoop,        // 40 E6
    Handler::kTremoloWaveform,    // 41 E7
    Handler::kNone,               // 42 E8
    Handler::kRetrigger,          // 43 E9
    Handler::kFineVolSlideUp,     // 44 EA
    Handler::kFineVolSlideDown,   // 45 EB
    Handler::kNoteCut,            // 46 EC
    Handler::kNoteDelay,          // 47 ED
    Handler::kPatternDelay,       // 48 EE
    Handler::kNone,               // 49 EF
};

// Volume column bytes 0x60..0xFF, indexed by (byte - 0x60) / 16: the handler, and the shift that
// places the byte's low nibble in the parameter.
inline constexpr uint8_t volumeColumnMap[10] = {
    Handler::kVolumeSlide,       // 6x slide down
    Handler::kVolumeSlide,       // 7x slide up
    Handler::kFineVolSlideDown,  // 8x
    Handler::kFineVolSlideUp,    // 9x
    Handler::kVibratoSpeed,      // Ax set vibrato speed
    Handler::kVibrato,           // Bx vibrato depth
    Handler::kSetPanning,        // Cx
    Handler::kPanningSlide,      // Dx slide left: the low nibble, as in Pxy
    Handler::kPanningSlide,      // Ex slide right: the high nibble, as in Pxy
    Handler::kTonePorta,         // Fx
};
inline constexpr uint8_t volumeColumnShift[10] = {0, 4, 0, 0, 4, 0, 4, 0, 4, 4};

// Bits of NoteCell::flags; a field whose flag is clear holds no value.
namespace CellFlag {
inline constexpr uint8_t kNote = 0x01;          // note: a note or key-off is given
inline constexpr uint8_t kStart = 0x02;         // the note is started (not a portamento target)
inline constexpr uint8_t kVolume = 0x04;        // volume is given (0xFF: the sample's default)
inline constexpr uint8_t kVolColEffect = 0x08;  // volume-column effect present
inline constexpr uint8_t kEffect = 0x10;        // effect present
inline constexpr uint8_t kRestart = 0x20;       // an instrument without a note start: it restarts
}  // namespace CellFlag

inline constexpr uint8_t kKeyOffNote = 96;
inline constexpr uint8_t kNoInstrument = 0xFF;
inline constexpr uint8_t kDefaultVolume = 0xFF;

// One unpacked pattern cell.
struct NoteCell {
  uint8_t flags = 0;
  uint8_t note = 0;          // 0..95 = C-0..B-7, 96 = key off
  uint8_t instrument = 0;    // 0-based, 0xFF = keep the channel's instrument (kStart, kRestart)
  uint8_t volume = 0;        // 0..64, or 0xFF = the sample's default volume
  uint8_t volColEffect = 0;  // handler index
  uint8_t volColParam = 0;
  uint8_t effect = 0;  // handler index
  uint8_t effectParam = 0;
};
static_assert(sizeof(NoteCell) == 8);

// A pattern is rows x channelCount NoteCells, row after row, channel 0 first, so a row is one
// address and the next row is the cell after the last channel's. All patterns lie one after
// another in patternBlock, in file order; an order entry holds its pattern's first cell.

inline constexpr int kEnvelopeTicks = 325;
inline constexpr uint16_t kNoEnvelopePoint = 0xFFFF;

// One envelope, expanded to one value per tick.
struct Envelope {
  uint16_t loopStart;  // tick of the loop start point
  uint16_t loopEnd;    // tick of the loop end point, where the loop goes back; 0xFFFF no loop
  uint16_t sustain;    // tick of the sustain point; 0xFFFF no sustain
  uint16_t length;     // tick of the last point + 1: the number of valid values
  uint8_t values[kEnvelopeTicks];
};

// Bits of Instrument::flags.
namespace InstrumentFlag {
inline constexpr uint8_t kVolumeEnvelope = 0x01;
inline constexpr uint8_t kPanningEnvelope = 0x02;
}  // namespace InstrumentFlag

inline constexpr int kNoteCount = 96;
inline constexpr uint8_t kNoSample = 0xFF;

struct Instrument {
  uint8_t flags;
  Envelope volumeEnvelope;   // valid with kVolumeEnvelope
  Envelope panningEnvelope;  // valid with kPanningEnvelope
  uint8_t vibratoDepth;
  uint8_t vibratoRate;              // auto-vibrato phase step per tick
  uint8_t vibratoSweep;             // ticks until the auto-vibrato reaches full depth
  uint32_t fadeout;                 // subtracted from the fade volume every tick after key-off
  const int32_t* vibratoWaveform;   // one of Module::waveformTables
  uint8_t noteSamples[kNoteCount];  // per note: Sample record index, 0xFF none
};

// Bits of Sample::flags.
namespace SampleFlag {
inline constexpr uint8_t kLooped = 0x01;  // forward loop (ping-pong loops are unrolled)
}  // namespace SampleFlag

// One converted sample: signed 16-bit sample values in sampleBlock from start to end, followed
// by one guard value (the loop's first value for a looped sample, else a copy of the last one).
struct Sample {
  uint8_t flags;
  uint8_t volume;        // default volume 0..64
  uint8_t panning;       // default panning 0..255
  int8_t finetune;       // 1/128 semitone, the part of pitchOffset that E5y replaces
  int32_t pitchOffset;   // relative note x 128 + finetune
  uint32_t loopLength;   // sample values of the loop, the unrolled length for a ping-pong loop
  const int16_t* end;    // the sample value after the last playable one
  const int16_t* start;  // the first sample value
};

// Bits of Channel::flags.
namespace ChannelFlag {
inline constexpr uint8_t kActive = 0x01;       // the voice sounds and is mixed
inline constexpr uint8_t kReleased = 0x02;     // the key has been let go
inline constexpr uint8_t kVolColTick = 0x04;   // the volume-column effect runs on later ticks
inline constexpr uint8_t kEffectTick = 0x08;   // the effect runs on later ticks
inline constexpr uint8_t kTremorMuted = 0x20;  // silent until the volume is set again
}  // namespace ChannelFlag

// One channel's replay state, which is also the mixer's voice: sample, position, positionFrac,
// stepInt, stepFrac, leftVolume, rightVolume and flags are what the mixer reads and writes.
struct Channel {
  const Sample* sample = nullptr;
  const Instrument* instrument = nullptr;
  int32_t pitch = 0;                  // base pitch index: note x 128 + the sample's pitch offset
  int32_t effectPitch = 0;            // arpeggio and vibrato offset; 0 at every row start
  int32_t autoVibratoPitch = 0;       // the instrument's auto-vibrato offset
  uint32_t fadeVolume = 0;            // 32768 at note start
  const int16_t* position = nullptr;  // the sample value the voice plays next
  uint32_t leftVolume = 0;            // final volume x amplification; the only one in mono
  uint32_t rightVolume = 0;           // final volume x amplification
  uint32_t stepInt = 0;               // sample values per output frame, 32.32: integer part
  uint32_t stepFrac = 0;              // ... and fraction
  uint32_t positionFrac = 0;          // fraction of position, in 1/2^32 sample value
  const NoteCell* delayedCell = nullptr;  // kept by the note delay
  uint16_t volEnvPos = 0;
  uint16_t panEnvPos = 0;
  uint8_t volColEffect = 0;     // handler index of the current row's volume-column effect
  uint8_t volColParam = 0;      // ... and the parameter its per-tick part uses
  uint8_t effect = 0;           // handler index of the current row's effect
  uint8_t effectParam = 0;      // ... and the parameter its per-tick part uses
  uint8_t instrumentIndex = 0;  // the last instrument number started (0-based)
  uint8_t note = 0;             // the last note given, 0..95, or 96 after a key-off
  uint8_t volume = 0;           // 0..64
  uint8_t volEnvValue = 0;      // 0..64
  int8_t tremoloVolume = 0;     // 0 at every row start
  uint8_t panning = 0;          // 0..255, 128 the centre
  uint8_t panEnvValue = 0;      // 0..64, 32 the centre
  uint8_t autoVibratoPhase = 0;
  uint8_t autoVibratoSweepFactor = 0;  // in 1/256 of the depth
  uint8_t autoVibratoSweepLeft = 0;    // ticks of sweep remaining
  uint8_t autoVibratoSweepAcc = 0;     // remainder carried between sweep steps
  uint8_t flags = 0;                   // ChannelFlag bits
  // Effect memories and oscillator states.
  uint8_t arpeggioTick = 0;
  uint8_t portaUpSpeed = 0;
  uint8_t portaDownSpeed = 0;
  uint8_t tonePortaSpeed = 0;
  uint8_t vibratoParam = 0;  // speed in the high nibble, depth in the low nibble
  uint8_t vibratoPhase = 0;
  uint8_t vibratoWaveform = 0;  // waveformTables index, + 4: the phase runs on at a note
  uint8_t tremoloParam = 0;
  uint8_t tremoloPhase = 0;
  uint8_t tremoloWaveform = 0;  // the same for the tremolo
  uint8_t sampleOffsetParam = 0;
  uint8_t volumeSlideParam = 0;  // shared by Axy, 5xy, 6xy and the volume column's 6x, 7x
  uint8_t finePortaUpParam = 0;
  uint8_t finePortaDownParam = 0;
  uint8_t extraFinePortaUpParam = 0;
  uint8_t extraFinePortaDownParam = 0;
  uint8_t noteDelayCountdown = 0;
  uint8_t cutCountdown = 0;      // note cut and key off at a tick: ticks left
  uint8_t retrigCount = 0;       // ticks since the last retrigger (E9y, Rxy)
  uint8_t multiRetrigParam = 0;  // Rxy: volume change x, interval y
  uint8_t tremorParam = 0;       // Txy: on x + 1 ticks, off y + 1 ticks
  uint8_t tremorState = 0;       // 0x80 on, else off; low bits: ticks left in the state
  uint8_t globalVolSlideParam = 0;
  uint8_t panningSlideParam = 0;
  uint8_t glissando = 0;  // E3y: tone portamento sounds in whole semitones
  uint8_t loopCount = 0;  // E6y: loops still to play, 0 when no loop runs
  uint16_t loopRow = 0;   // E60: the row the loop goes back to
};

inline constexpr int kMaxChannels = 32;
inline constexpr int kOrderEntries = 256;
inline constexpr int kPitchTableSize = 15488;  // pitch indices 0..15487
inline constexpr int32_t kMaxPitchIndex = kPitchTableSize - 1;
inline constexpr int kWaveformLength = 256;
// Songs on the Amiga frequency table keep a channel's pitch as kAmigaPitchBase - 2 x period, so
// that slides move periods by the same amounts as they move linear pitches, and a higher pitch
// is still a larger value. Periods stay within 1..kMaxAmigaPeriod.
inline constexpr int32_t kAmigaPitchBase = 1 << 20;
inline constexpr int32_t kMaxAmigaPeriod = (1 << 19) - 1;
// The period's frequency: C-4 has period 1712 and plays at 8363 sample values per second.
inline constexpr uint32_t kAmigaClock = 8363u * 1712u;
// Added to a channel's vibrato or tremolo waveform: a note does not restart the phase.
inline constexpr uint8_t kWaveformRunsOn = 4;

// The player's one global record. Every field is zero at program start, except that playerFlags
// holds the no-song bit.
struct Module {
  uint8_t playerFlags = PlayerFlag::kNoSong;
  uint32_t outputRate = 0;      // output frames per second
  uint8_t songLength = 0;       // order entries, 1..255
  uint8_t restartPosition = 0;  // where the song continues after its last entry
  uint8_t speed = 0;            // ticks per row
  uint32_t samplesPerTick = 0;  // output frames per tick
  uint32_t channelCount = 0;    // 1..32
  uint32_t amplification = 0;   // factor of every voice's final volume
  uint8_t globalVolume = 0;     // 0..64
  bool amigaPeriods = false;    // the song's frequencies follow the Amiga period table
  uint8_t orderPosition = 0;
  const NoteCell* currentRow = nullptr;           // first cell of the row the next row start plays
  const NoteCell* orderRows[kOrderEntries] = {};  // per order index: its pattern's first cell
  uint8_t orderRowCounts[kOrderEntries] = {};     // per order index: rows; 0 stands for 256
  uint16_t tickCountdown = 0;  // ticks left in the current row, up to 16 x 255 with a row delay
  uint8_t rowRepeats = 0;      // the current row plays this many times more (pattern delay)
  uint16_t rowNumber = 0;      // the row of its pattern that the current row start plays
  bool songEnded = false;      // F00 ended the song: ticks do nothing until the song is rewound
  // Rows left in the current pattern, the current one included: 1..257 (a pattern break sets
  // one more than the rows it leaves, as the coming row start counts one off). Wider than a
  // byte so that a break to the first row of a 256-row pattern can be expressed.
  uint16_t rowsLeft = 0;
  uint32_t tickSamplesLeft = 0;  // output frames still to render before the next tick
  Channel channels[kMaxChannels] = {};
  Sample* sampleRecords = nullptr;  // the first Sample record, inside sampleBlock
  void* sampleBlock = nullptr;      // converted sample values, then the Sample records
  Instrument* instrumentBlock = nullptr;
  NoteCell* patternBlock = nullptr;
  int32_t* mixAccumulator = nullptr;  // samplesPerTick values, twice as many in stereo
  uint32_t instrumentCount = 0;
  uint32_t sampleCount = 0;  // Sample records: the song's samples of non-zero length
  uint32_t pitchTable[kPitchTableSize] = {};        // sample values per second per pitch index
  uint32_t amigaPeriodTable[kPitchTableSize] = {};  // Amiga period per pitch index
  int32_t waveformTables[4][kWaveformLength] = {};  // sine, square, ramp down, ramp up
};

extern Module module;

// Tests: the player's record back to its initial state (no song open).
void resetModule();
