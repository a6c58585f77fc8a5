// Writes Extended Module images: header, patterns (packed or raw), instruments and samples.
#include "xm_writer/xm_writer.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace xmw {
namespace {

// Appends little-endian values to a growing byte vector; `here()` is the offset the next byte will
// land at.
class Writer {
 public:
  std::vector<uint8_t> bytes;

  size_t here() const { return bytes.size(); }
  void u8(uint8_t v) { bytes.push_back(v); }
  void u16(uint16_t v) {
    u8(static_cast<uint8_t>(v));
    u8(static_cast<uint8_t>(v >> 8));
  }
  void u32(uint32_t v) {
    u16(static_cast<uint16_t>(v));
    u16(static_cast<uint16_t>(v >> 16));
  }
  // Writes exactly `width` bytes: longer strings are cut and shorter ones are filled with `pad`.
  void text(std::string_view s, size_t width, char pad) {
    for (size_t i = 0; i < width; ++i) u8(static_cast<uint8_t>(i < s.size() ? s[i] : pad));
  }
  void zeros(size_t n) { bytes.insert(bytes.end(), n, 0); }
  // Fills zeros up to start + size; it does nothing when more has already been written.
  void padTo(size_t start, size_t size) {
    if (here() < start + size) zeros(start + size - here());
  }
};

bool isEmpty(const Cell& c) {
  return c.note == 0 && c.instrument == 0 && c.volume == 0 && c.effect == 0 && c.param == 0;
}

// Raw cells are five fixed bytes; a raw note at or above 0x80 would be read as a packed mask byte.
void packCell(std::vector<uint8_t>& out, const Cell& c, Packing packing) {
  if (packing == Packing::kRaw) {
    if (c.note >= 0x80) throw std::invalid_argument("raw cells need notes below 0x80");
    out.insert(out.end(), {c.note, c.instrument, c.volume, c.effect, c.param});
    return;
  }
  // Bit 7 marks a packed cell; e.g. {49, 1, 0x40} gives mask 0x87 followed by 49, 1, 0x40, and an
  // empty cell is the lone byte 0x80.
  uint8_t mask = 0x80;
  if (c.note) mask |= 0x01;
  if (c.instrument) mask |= 0x02;
  if (c.volume) mask |= 0x04;
  if (c.effect) mask |= 0x08;
  if (c.param) mask |= 0x10;
  out.push_back(mask);
  // The fields follow in mask bit order, and zero fields are omitted.
  if (c.note) out.push_back(c.note);
  if (c.instrument) out.push_back(c.instrument);
  if (c.volume) out.push_back(c.volume);
  if (c.effect) out.push_back(c.effect);
  if (c.param) out.push_back(c.param);
}

std::vector<uint8_t> packPattern(const Pattern& p) {
  // Verbatim data skips both the emptiness test and the cell count check.
  if (p.packedData) return *p.packedData;
  if (p.emptyAsZeroSize && std::all_of(p.cells.begin(), p.cells.end(), isEmpty)) return {};
  // Catches a pattern whose channel count no longer matches its cells, e.g. after the song's
  // channel count changed.
  if (p.cells.size() != static_cast<size_t>(p.rows) * p.channels) {
    throw std::invalid_argument("pattern cells do not match rows x channels");
  }
  std::vector<uint8_t> out;
  for (const Cell& c : p.cells) packCell(out, c, p.packing);
  return out;
}

// Delta-codes the values against the previous value, starting from 0, with unsigned wrap-around;
// e.g. 8-bit values 10, 5 give bytes 10, 0xFB.
std::vector<uint8_t> sampleData(const Sample& s) {
  if (s.storedData) return *s.storedData;
  std::vector<uint8_t> out;
  out.reserve(s.values.size() * (s.sixteenBit ? 2 : 1));
  uint16_t previous = 0;
  for (int16_t v : s.values) {
    uint16_t value = static_cast<uint16_t>(v);
    if (s.sixteenBit) {
      uint16_t delta = static_cast<uint16_t>(value - previous);
      // Sixteen-bit deltas are stored low byte first.
      out.push_back(static_cast<uint8_t>(delta));
      out.push_back(static_cast<uint8_t>(delta >> 8));
    } else {
      // Truncating to 8 bits keeps the delta modulo 256.
      out.push_back(static_cast<uint8_t>(value - previous));
    }
    previous = value;
  }
  return out;
}

// Each point takes 4 bytes, and at most 12 are written, so the block is always 48 bytes, with
// zeros after fewer points.
void writeEnvelopePoints(Writer& w, const Envelope& e) {
  size_t start = w.here();
  for (size_t i = 0; i < e.points.size() && i < 12; ++i) {
    w.u16(e.points[i].x);
    w.u16(e.points[i].y);
  }
  w.padTo(start, 48);
}

uint8_t pointCount(const Envelope& e) {
  return e.pointCount ? *e.pointCount : static_cast<uint8_t>(std::min<size_t>(e.points.size(), 12));
}

}  // namespace

// Octave times 12 plus semitone, plus 1: "F#2" gives 2 * 12 + 6 = 30, byte 31; "Cb0" (-1) and
// "B#7" (96) throw as out of range.
uint8_t note(std::string_view name) {
  static constexpr std::string_view kLetters = "CDEFGAB";
  static constexpr int kSemitones[] = {0, 2, 4, 5, 7, 9, 11};
  if (name.size() != 3) throw std::invalid_argument("note names look like C-4, F#2 or Bb5");
  size_t letter =
      kLetters.find(static_cast<char>(std::toupper(static_cast<unsigned char>(name[0]))));
  if (letter == std::string_view::npos || name[2] < '0' || name[2] > '7') {
    throw std::invalid_argument("bad note name");
  }
  int semitone = kSemitones[letter];
  if (name[1] == '#') {
    ++semitone;
  } else if (name[1] == 'b') {
    --semitone;
  } else if (name[1] != '-') {
    throw std::invalid_argument("bad note name");
  }
  int n = (name[2] - '0') * 12 + semitone;
  if (n < 0 || n > 95) throw std::invalid_argument("note out of range");
  return static_cast<uint8_t>(n + 1);
}

uint32_t Sample::frameCount() const {
  // For stored 16-bit data the byte count is halved, and an odd last byte is dropped.
  if (storedData) return static_cast<uint32_t>(storedData->size() / (sixteenBit ? 2 : 1));
  return static_cast<uint32_t>(values.size());
}

// The new pattern takes the song's current channel count; the returned reference stays valid only
// until the next pattern is added.
Pattern& Song::addPattern(uint16_t rows) {
  Pattern p;
  p.rows = rows;
  p.channels = channels;
  p.cells.assign(static_cast<size_t>(rows) * channels, Cell{});
  patterns.push_back(std::move(p));
  return patterns.back();
}

Image write(const Song& song) {
  Writer w;
  Image image;
  // Song header.
  w.text("Extended Module: ", 17, ' ');
  w.text(song.title, 20, ' ');
  w.u8(0x1A);
  w.text(song.trackerName, 20, ' ');
  w.u16(0x0104);
  w.u32(song.headerSize);
  w.u16(song.songLengthField ? *song.songLengthField : static_cast<uint16_t>(song.orders.size()));
  w.u16(song.restartPosition);
  w.u16(song.channels);
  w.u16(song.patternCountField ? *song.patternCountField
                               : static_cast<uint16_t>(song.patterns.size()));
  w.u16(song.instrumentCountField ? *song.instrumentCountField
                                  : static_cast<uint16_t>(song.instruments.size()));
  w.u16(song.flags);
  w.u16(song.speed);
  w.u16(song.tempo);
  for (size_t i = 0; i < 256; ++i) w.u8(i < song.orders.size() ? song.orders[i] : 0);
  // A header size below 276 cuts the order table short; the patterns start where it says.
  w.bytes.resize(60 + static_cast<size_t>(song.headerSize), 0);

  // Each pattern header is length (4), packing type (1), rows (2) and data size (2), 9 bytes by
  // default.
  for (const Pattern& p : song.patterns) {
    std::vector<uint8_t> data = packPattern(p);
    size_t start = w.here();
    image.patternOffsets.push_back(start);
    w.u32(p.headerLength);
    w.u8(0);
    w.u16(p.rows);
    // The data size is stored in 16 bits, so a size above 65535 wraps.
    w.u16(static_cast<uint16_t>(data.size()));
    // Pads or cuts the pattern header to `headerLength` before the data.
    w.bytes.resize(start + p.headerLength, 0);
    w.bytes.insert(w.bytes.end(), data.begin(), data.end());
  }

  for (const Instrument& ins : song.instruments) {
    size_t start = w.here();
    image.instrumentOffsets.push_back(start);
    image.sampleHeaderOffsets.emplace_back();
    image.sampleDataOffsets.emplace_back();
    bool hasSamples = !ins.samples.empty();
    // 29 bytes hold the size, name, type and sample count; with samples, the 243 bytes written
    // fall 20 short of 263 and are padded.
    uint32_t headerSize = ins.headerSize ? *ins.headerSize : (hasSamples ? 263u : 29u);
    w.u32(headerSize);
    w.text(ins.name, 22, '\0');
    w.u8(0);
    w.u16(static_cast<uint16_t>(ins.samples.size()));
    if (hasSamples) {
      w.u32(ins.sampleHeaderSize);
      for (uint8_t s : ins.noteSamples) w.u8(s);
      writeEnvelopePoints(w, ins.volumeEnvelope);
      writeEnvelopePoints(w, ins.panningEnvelope);
      w.u8(pointCount(ins.volumeEnvelope));
      w.u8(pointCount(ins.panningEnvelope));
      w.u8(ins.volumeEnvelope.sustainPoint);
      w.u8(ins.volumeEnvelope.loopStartPoint);
      w.u8(ins.volumeEnvelope.loopEndPoint);
      w.u8(ins.panningEnvelope.sustainPoint);
      w.u8(ins.panningEnvelope.loopStartPoint);
      w.u8(ins.panningEnvelope.loopEndPoint);
      w.u8(ins.volumeEnvelope.type);
      w.u8(ins.panningEnvelope.type);
      w.u8(ins.vibratoWaveform);
      w.u8(ins.vibratoSweep);
      w.u8(ins.vibratoDepth);
      w.u8(ins.vibratoRate);
      w.u16(ins.fadeout);
      w.u16(0);
    }
    // The header size rules: pad up to it, or cut what was written beyond it.
    w.bytes.resize(start + headerSize, 0);

    // All sample headers come first, then all sample data in the same order, so the data is packed
    // before any header is written.
    std::vector<std::vector<uint8_t>> data;
    for (const Sample& s : ins.samples) {
      data.push_back(sampleData(s));
      uint32_t width = s.sixteenBit ? 2 : 1;
      size_t headerStart = w.here();
      image.sampleHeaderOffsets.back().push_back(headerStart);
      w.u32(s.lengthField ? *s.lengthField : static_cast<uint32_t>(data.back().size()));
      // Loop fields are stored in bytes; e.g. a 16-bit loopPingPong(300, 400) writes 600 and 800.
      w.u32(s.loopStart * width);
      w.u32(s.loopLength * width);
      w.u8(s.volume);
      w.u8(static_cast<uint8_t>(s.finetune));
      // The loop kind takes the low bits, and 0x10 marks 16-bit data; a 16-bit ping-pong gives
      // 0x12.
      w.u8(static_cast<uint8_t>(static_cast<uint8_t>(s.loop) | (s.sixteenBit ? 0x10 : 0)));
      w.u8(s.panning);
      w.u8(static_cast<uint8_t>(s.relativeNote));
      w.u8(0);
      w.text(s.name, 22, '\0');
      // The fields written fill exactly 40 bytes, the default sample header size.
      w.bytes.resize(headerStart + ins.sampleHeaderSize, 0);
    }
    for (const std::vector<uint8_t>& d : data) {
      image.sampleDataOffsets.back().push_back(w.here());
      w.bytes.insert(w.bytes.end(), d.begin(), d.end());
    }
  }
  image.bytes = std::move(w.bytes);
  return image;
}

// `at` throws std::out_of_range when the value would not fit inside the image.
void put16(std::vector<uint8_t>& bytes, size_t offset, uint16_t value) {
  bytes.at(offset) = static_cast<uint8_t>(value);
  bytes.at(offset + 1) = static_cast<uint8_t>(value >> 8);
}

void put32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
  put16(bytes, offset, static_cast<uint16_t>(value));
  put16(bytes, offset + 2, static_cast<uint16_t>(value >> 16));
}

}  // namespace xmw
