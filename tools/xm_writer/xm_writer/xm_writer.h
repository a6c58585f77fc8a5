// Builds Extended Module (format 0x0104) file images from readable tables: a song is a header,
// an order table, patterns of cells, and instruments with envelopes and samples. Used by the
// tests' fixtures, the fuzz seed corpus, the loader benchmark and the song generator.
//
//   xmw::Song song;
//   song.channels = 4;
//   song.orders = {0};
//   auto& p = song.addPattern(64);
//   p.at(0, 0) = {xmw::note("C-4"), 1, 0x40};
//   auto& lead = song.addInstrument("lead");
//   lead.addSample(xmw::Sample::eightBit(wave)).loopForward(0, wave.size());
//   std::vector<uint8_t> image = xmw::write(song).bytes;
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace xmw {

// Note bytes as the file stores them: 0 none, 1..96 C-0..B-7, 97 key off.
inline constexpr uint8_t kNoNote = 0;
inline constexpr uint8_t kKeyOff = 97;

// The file's note byte of octave 0..7 and semitone 0..11 (C = 0).
constexpr uint8_t note(int octave, int semitone) {
  return static_cast<uint8_t>(octave * 12 + semitone + 1);
}

// The file's note byte of a name such as "C-4", "F#2" or "Bb5"; throws on a bad name.
uint8_t note(std::string_view name);

// One pattern cell with the file's values: note byte, 1-based instrument (0 none), volume
// column byte (0 none), effect type and parameter.
struct Cell {
  uint8_t note = 0;
  uint8_t instrument = 0;
  uint8_t volume = 0;
  uint8_t effect = 0;
  uint8_t param = 0;
};

// How a pattern's cells are stored.
enum class Packing {
  kPacked,  // a mask byte per cell and the non-zero fields only (an empty cell is one byte)
  kRaw,     // all five bytes of every cell, without a mask byte (notes must be below 0x80)
};

struct Pattern {
  uint16_t rows = 64;
  uint16_t channels = 0;    // set by Song::addPattern
  std::vector<Cell> cells;  // rows x channels, row after row
  Packing packing = Packing::kPacked;
  // When set, stored verbatim as the packed data instead of the cells (malformed or hand-packed
  // data); its size becomes the packed data size.
  std::optional<std::vector<uint8_t>> packedData;
  // When true, an all-empty pattern is stored with packed data size 0 and no data, as trackers
  // store empty patterns.
  bool emptyAsZeroSize = false;
  uint32_t headerLength = 9;

  Cell& at(int row, int channel) { return cells.at(static_cast<size_t>(row) * channels + channel); }
  const Cell& at(int row, int channel) const {
    return cells.at(static_cast<size_t>(row) * channels + channel);
  }
};

struct EnvelopePoint {
  uint16_t x = 0;  // tick
  uint16_t y = 0;  // value 0..64
};

// Bits of an envelope's type byte.
inline constexpr uint8_t kEnvelopeOn = 0x01;
inline constexpr uint8_t kEnvelopeSustain = 0x02;
inline constexpr uint8_t kEnvelopeLoop = 0x04;

struct Envelope {
  std::vector<EnvelopePoint> points;  // at most 12 are stored
  uint8_t type = 0;                   // kEnvelopeOn | kEnvelopeSustain | kEnvelopeLoop
  uint8_t sustainPoint = 0;
  uint8_t loopStartPoint = 0;
  uint8_t loopEndPoint = 0;
  // When set, stored as the point count instead of points.size() (malformed envelopes).
  std::optional<uint8_t> pointCount;

  static Envelope on(std::vector<EnvelopePoint> points) {
    Envelope e;
    e.points = std::move(points);
    e.type = kEnvelopeOn;
    return e;
  }
  Envelope& sustain(uint8_t point) {
    type |= kEnvelopeSustain;
    sustainPoint = point;
    return *this;
  }
  Envelope& loop(uint8_t startPoint, uint8_t endPoint) {
    type |= kEnvelopeLoop;
    loopStartPoint = startPoint;
    loopEndPoint = endPoint;
    return *this;
  }
};

enum class Loop : uint8_t { kNone = 0, kForward = 1, kPingPong = 2 };

// Auto-vibrato waveforms.
inline constexpr uint8_t kSine = 0;
inline constexpr uint8_t kSquare = 1;
inline constexpr uint8_t kRampDown = 2;
inline constexpr uint8_t kRampUp = 3;

struct Sample {
  std::string name;
  bool sixteenBit = false;
  // The sample's values: -128..127 for 8-bit samples, -32768..32767 for 16-bit ones. The
  // writer stores them delta-coded.
  std::vector<int16_t> values;
  // When set, stored verbatim as the sample's data (already delta-coded), instead of values.
  std::optional<std::vector<uint8_t>> storedData;
  Loop loop = Loop::kNone;
  uint32_t loopStart = 0;   // in frames
  uint32_t loopLength = 0;  // in frames
  uint8_t volume = 64;
  int8_t finetune = 0;  // 1/128 semitone
  uint8_t panning = 128;
  int8_t relativeNote = 0;
  // When set, stored as the length field in bytes instead of the data's size.
  std::optional<uint32_t> lengthField;

  static Sample eightBit(std::vector<int16_t> values) {
    Sample s;
    s.values = std::move(values);
    return s;
  }
  static Sample sixteen(std::vector<int16_t> values) {
    Sample s;
    s.sixteenBit = true;
    s.values = std::move(values);
    return s;
  }
  Sample& loopForward(uint32_t start, uint32_t length) {
    loop = Loop::kForward;
    loopStart = start;
    loopLength = length;
    return *this;
  }
  Sample& loopPingPong(uint32_t start, uint32_t length) {
    loop = Loop::kPingPong;
    loopStart = start;
    loopLength = length;
    return *this;
  }
  Sample& withVolume(uint8_t v) {
    volume = v;
    return *this;
  }
  Sample& withPitch(int8_t relative, int8_t fine) {
    relativeNote = relative;
    finetune = fine;
    return *this;
  }
  Sample& withPanning(uint8_t p) {
    panning = p;
    return *this;
  }
  // Frames the sample holds (values, or the stored data over the frame width).
  uint32_t frameCount() const;
};

struct Instrument {
  std::string name;
  std::vector<Sample> samples;
  std::array<uint8_t, 96> noteSamples{};  // per note 0..95: 0-based sample number
  Envelope volumeEnvelope;
  Envelope panningEnvelope;
  uint8_t vibratoWaveform = kSine;
  uint8_t vibratoSweep = 0;
  uint8_t vibratoDepth = 0;
  uint8_t vibratoRate = 0;
  uint16_t fadeout = 0;
  // Header sizes as stored; unset: 263 (29 for an instrument without samples) and 40.
  std::optional<uint32_t> headerSize;
  uint32_t sampleHeaderSize = 40;

  Sample& addSample(Sample sample) {
    samples.push_back(std::move(sample));
    return samples.back();
  }
  // Maps notes first..last (0-based, inclusive) to the 0-based sample number.
  Instrument& mapNotes(int first, int last, uint8_t sample) {
    for (int n = first; n <= last; ++n) noteSamples.at(static_cast<size_t>(n)) = sample;
    return *this;
  }
  Instrument& autoVibrato(uint8_t waveform, uint8_t sweep, uint8_t depth, uint8_t rate) {
    vibratoWaveform = waveform;
    vibratoSweep = sweep;
    vibratoDepth = depth;
    vibratoRate = rate;
    return *this;
  }
};

struct Song {
  std::string title;  // at most 20 characters are stored, padded with spaces
  std::string trackerName = "vabrix xm writer";
  uint16_t channels = 4;
  std::vector<uint8_t> orders = {0};
  uint16_t restartPosition = 0;
  uint16_t flags = 1;  // 1: linear frequency table
  uint16_t speed = 6;
  uint16_t tempo = 125;
  std::vector<Pattern> patterns;
  std::vector<Instrument> instruments;
  uint32_t headerSize = 276;  // counted from offset 60; 276 holds the 256 order entries
  // When set, stored instead of the counts the tables give (malformed songs).
  std::optional<uint16_t> songLengthField;
  std::optional<uint16_t> patternCountField;
  std::optional<uint16_t> instrumentCountField;

  // A new empty pattern with this song's channel count.
  Pattern& addPattern(uint16_t rows = 64);
  Instrument& addInstrument(std::string name = {}) {
    instruments.push_back(Instrument{});
    instruments.back().name = std::move(name);
    return instruments.back();
  }
};

// The image and where its parts lie, for tests that alter single bytes afterwards.
struct Image {
  std::vector<uint8_t> bytes;
  std::vector<size_t> patternOffsets;                    // each pattern header
  std::vector<size_t> instrumentOffsets;                 // each instrument header
  std::vector<std::vector<size_t>> sampleHeaderOffsets;  // per instrument, per sample
  std::vector<std::vector<size_t>> sampleDataOffsets;    // per instrument, per sample
};

// The XM file image of the song.
Image write(const Song& song);

// Stores a little-endian value into an image (for tests that alter a written image).
void put16(std::vector<uint8_t>& bytes, size_t offset, uint16_t value);
void put32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value);

}  // namespace xmw
