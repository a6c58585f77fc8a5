// Instruments and samples: envelopes expanded to one value per tick, samples decoded to signed
// 16-bit sample values with ping-pong loops unrolled and one guard value after each.
#include <algorithm>
#include <cstring>

#include "music/load_report.h"
#include "music/module.h"
#include "music/player.h"
#include "music/xm_image.h"
#include "platform/sys.h"

namespace {

// Instrument header fields.
constexpr uint32_t kSampleCountField = 27;
constexpr uint32_t kSampleHeaderSizeField = 29;
constexpr uint32_t kNoteMapField = 33;
constexpr uint32_t kVolumePointsField = 129;
constexpr uint32_t kPanningPointsField = 177;
constexpr uint32_t kPointCountField = 225;         // + 0 volume, + 1 panning
constexpr uint32_t kVolumeEnvelopeIndices = 227;   // sustain, loop start, loop end
constexpr uint32_t kPanningEnvelopeIndices = 230;  // sustain, loop start, loop end
constexpr uint32_t kEnvelopeTypeField = 233;       // + 0 volume, + 1 panning
constexpr uint32_t kVibratoField = 235;            // waveform, sweep, depth, rate
constexpr uint32_t kFadeoutField = 239;
constexpr uint32_t kInstrumentFields = 241;  // bytes of an instrument header that are read
constexpr uint32_t kSampleFields = 17;       // bytes of a sample header that are read

constexpr uint8_t kTypeOn = 0x01;
constexpr uint8_t kTypeSustain = 0x02;
constexpr uint8_t kTypeLoop = 0x04;

struct RawEnvelope {
  uint16_t x[kMaxEnvelopePoints];
  uint16_t y[kMaxEnvelopePoints];
  uint8_t points, sustain, loopStart, loopEnd, type;
};

struct InstrumentHeader {
  uint32_t sampleCount;
  uint32_t sampleHeaderSize;
  uint8_t noteMap[kNoteCount];
  RawEnvelope volume, panning;
  uint8_t vibratoWaveform, vibratoSweep, vibratoDepth, vibratoRate;
  uint16_t fadeout;
};

enum class LoopKind { kOneShot, kForward, kPingPong };

struct SampleHeader {
  uint32_t storedBytes;  // the data's full stored length
  uint32_t values;       // sample values present in the image, at most the stated length
  uint32_t loopStart;    // in sample values, inside the sample
  uint32_t loopLength;   // in sample values, ending inside the sample
  LoopKind loop;
  bool sixteenBit;
  uint8_t volume, panning;
  int8_t finetune, relativeNote;
};

void readEnvelope(HeaderView& h, uint32_t pointsField, uint32_t indexField, uint32_t which,
                  RawEnvelope& e) {
  for (uint32_t i = 0; i < kMaxEnvelopePoints; ++i) {
    e.x[i] = h.u16(pointsField + i * 4);
    e.y[i] = h.u16(pointsField + i * 4 + 2);
  }
  e.points = h.u8(kPointCountField + which);
  e.sustain = h.u8(indexField);
  e.loopStart = h.u8(indexField + 1);
  e.loopEnd = h.u8(indexField + 2);
  e.type = h.u8(kEnvelopeTypeField + which);
}

// Reads the header of the instrument at offset whose stated size is headerSize. With no samples
// nothing past the sample count is read.
void readInstrumentHeader(XmReader& reader, uint64_t offset, uint32_t headerSize,
                          InstrumentHeader& ins) {
  HeaderView h(reader, offset, headerSize);
  ins.sampleCount = h.u16(kSampleCountField);
  if (ins.sampleCount == 0) return;
  ins.sampleHeaderSize = h.u32(kSampleHeaderSizeField);
  for (uint32_t n = 0; n < kNoteCount; ++n) ins.noteMap[n] = h.u8(kNoteMapField + n);
  readEnvelope(h, kVolumePointsField, kVolumeEnvelopeIndices, 0, ins.volume);
  readEnvelope(h, kPanningPointsField, kPanningEnvelopeIndices, 1, ins.panning);
  ins.vibratoWaveform = h.u8(kVibratoField);
  ins.vibratoSweep = h.u8(kVibratoField + 1);
  ins.vibratoDepth = h.u8(kVibratoField + 2);
  ins.vibratoRate = h.u8(kVibratoField + 3);
  ins.fadeout = h.u16(kFadeoutField);
}

// Reads one sample header; dataOffset is where its data starts. Lengths and loop points become
// counts of sample values; data cut short by the end of the image shortens the sample to what is
// there; a loop running past the sample's end is cut to it, and a loop too short to play (below 1
// value, or 2 for ping-pong) makes the sample a one-shot. Pinned by
// InstrumentConversionTest.DecodesAndUnrollsSamples (cases "loop past the end is cut", "loop
// starting past the end: one-shot", "forward loop of 0 sample values: one-shot") and, for a header
// shorter than its fields, InstrumentConversionTest.ShortSampleHeaderReadsMissingFieldsAsZero.
SampleHeader readSampleHeader(XmReader& reader, uint64_t offset, uint32_t headerSize,
                              uint64_t dataOffset) {
  HeaderView h(reader, offset, headerSize);
  SampleHeader s{};
  s.storedBytes = h.u32(0);
  const uint32_t loopStartBytes = h.u32(4);
  const uint32_t loopLengthBytes = h.u32(8);
  s.volume = std::min<uint8_t>(h.u8(12), 64);
  s.finetune = static_cast<int8_t>(h.u8(13));
  const uint8_t type = h.u8(14);
  s.panning = h.u8(15);
  s.relativeNote = static_cast<int8_t>(h.u8(16));
  s.sixteenBit = (type & 0x10) != 0;
  const uint32_t width = s.sixteenBit ? 2 : 1;
  const uint64_t present = std::min<uint64_t>(s.storedBytes, reader.bytesFrom(dataOffset));
  s.values = static_cast<uint32_t>(present / width);
  s.loopStart = loopStartBytes / width;
  s.loopLength = loopLengthBytes / width;
  s.loop = (type & 0x03) == 0   ? LoopKind::kOneShot
           : (type & 0x02) != 0 ? LoopKind::kPingPong
                                : LoopKind::kForward;
  if (s.loop != LoopKind::kOneShot) {
    if (s.loopStart >= s.values) {
      s.loop = LoopKind::kOneShot;
    } else {
      s.loopLength = std::min(s.loopLength, s.values - s.loopStart);
      if (s.loopLength < (s.loop == LoopKind::kPingPong ? 2u : 1u)) s.loop = LoopKind::kOneShot;
    }
  }
  if (s.loop == LoopKind::kOneShot) s.loopStart = s.loopLength = 0;
  return s;
}

// Sample values reserved for a sample, its guard included.
uint64_t reservedSampleValues(const SampleHeader& s) {
  switch (s.loop) {
    case LoopKind::kForward:
      return uint64_t{s.loopStart} + s.loopLength + 1;
    case LoopKind::kPingPong:
      return uint64_t{s.loopStart} + 2 * uint64_t{s.loopLength} + 1;
    case LoopKind::kOneShot:
      break;
  }
  return uint64_t{s.values} + 1;
}

// Walks the first `count` instruments from offset, calling onInstrument(index, header) for each
// and onSample(header, dataOffset, number) for each of its samples. What the image does not hold
// is silent: an instrument whose header is cut or missing and every one after it, the samples of
// an instrument whose sample headers are cut, sample data cut short (the sample is shortened).
// Pinned by XmLoaderTest.DamagedSongsAreRefusedOrPlayedWithExactMessages.
// With `report`, each of these is noted in the load report. False, with the refusal in the
// report, when an instrument claims more samples than a note map can name.
template <typename OnInstrument, typename OnSample>
bool walkInstruments(XmReader& reader, uint64_t offset, uint32_t count, bool report,
                     OnInstrument&& onInstrument, OnSample&& onSample) {
  const auto missingFrom = [&](uint32_t i) {
    if (report && i < count) {
      warnLoad({LoadIssue::kInstrumentsMissing, i + 1, count, 0, 0, 0, reader.size(), 0});
    }
    return true;
  };
  for (uint32_t i = 0; i < count; ++i) {
    if (!reader.contains(offset, 4)) return missingFrom(i);
    const uint32_t headerSize = reader.u32(offset);
    if (!reader.contains(offset, std::min(headerSize, kSampleHeaderSizeField))) {
      return missingFrom(i);
    }
    InstrumentHeader ins{};
    HeaderView countView(reader, offset, headerSize);
    if (countView.u16(kSampleCountField) != 0 &&
        !reader.contains(offset, std::min(headerSize, kInstrumentFields))) {
      return missingFrom(i);
    }
    readInstrumentHeader(reader, offset, headerSize, ins);
    if (ins.sampleCount > kMaxSamplesPerInstrument) {
      return refuseLoad({LoadIssue::kSamplesInInstrument, i + 1, i + 1, 0, 0, ins.sampleCount,
                         offset + kSampleCountField, kMaxSamplesPerInstrument});
    }
    onInstrument(i, ins, offset);
    const uint64_t headers = offset + headerSize;
    uint64_t data = headers + uint64_t{ins.sampleCount} * ins.sampleHeaderSize;
    const uint64_t lastHeader = headers + uint64_t{ins.sampleCount - 1u} * ins.sampleHeaderSize;
    if (ins.sampleCount > 0 &&
        !reader.contains(lastHeader, std::min(ins.sampleHeaderSize, kSampleFields))) {
      // The samples' data follows all their headers: none of them has any.
      if (report) {
        warnLoad({LoadIssue::kSampleHeadersCut, i + 1, i + 1, 0, ins.sampleCount - 1u, 0,
                  reader.size(), 0});
      }
      return missingFrom(i + 1);
    }
    for (uint32_t j = 0; j < ins.sampleCount; ++j) {
      const SampleHeader s = readSampleHeader(reader, headers + uint64_t{j} * ins.sampleHeaderSize,
                                              ins.sampleHeaderSize, data);
      if (report && reader.bytesFrom(data) < s.storedBytes) {
        warnLoad({LoadIssue::kSampleDataShort, i + 1, i + 1, j, j,
                  s.storedBytes - reader.bytesFrom(data), data, s.values});
      }
      onSample(s, data, j);
      data += s.storedBytes;
    }
    offset = data;
  }
  return true;
}

// Expands an envelope that is on into one value per tick. The points are taken up to the 12th,
// the first whose x does not increase or the first past tick 324, whichever comes first; values
// above 64 count as 64; ticks before the first point hold its value; a sustain or loop point
// beyond the points kept is ignored. False when no point is left: the envelope stays off.
bool expandEnvelope(const RawEnvelope& raw, Envelope& e) {
  uint32_t kept = 0;
  const uint32_t points = std::min<uint32_t>(raw.points, kMaxEnvelopePoints);
  while (kept < points && raw.x[kept] <= kMaxEnvelopeTick &&
         (kept == 0 || raw.x[kept] > raw.x[kept - 1])) {
    ++kept;
  }
  if (kept == 0) return false;
  auto y = [&](uint32_t i) { return static_cast<int32_t>(std::min<uint16_t>(raw.y[i], 64)); };
  std::memset(&e, 0, sizeof e);
  e.length = static_cast<uint16_t>(raw.x[kept - 1] + 1);
  e.sustain =
      (raw.type & kTypeSustain) && raw.sustain < kept ? raw.x[raw.sustain] : kNoEnvelopePoint;
  if ((raw.type & kTypeLoop) && raw.loopStart < kept && raw.loopEnd < kept) {
    e.loopStart = raw.x[raw.loopStart];
    e.loopEnd = raw.x[raw.loopEnd];
  } else {
    e.loopStart = 0;
    e.loopEnd = kNoEnvelopePoint;
  }
  for (uint32_t t = 0; t <= raw.x[0]; ++t) e.values[t] = static_cast<uint8_t>(y(0));
  // Each segment is a line drawn with an error term: a point's value is met at its tick, and
  // in between the value is rounded toward the earlier point's.
  for (uint32_t i = 1; i < kept; ++i) {
    const int32_t dx = raw.x[i] - raw.x[i - 1];
    const int32_t dy = y(i) - y(i - 1);
    const int32_t step = dy > 0 ? 1 : dy < 0 ? -1 : 0;
    const int32_t magnitude = dy < 0 ? -dy : dy;
    int32_t a = y(i - 1);
    int32_t error = 0;
    for (int32_t t = 1; t <= dx; ++t) {
      error += magnitude;
      while (error >= dx) {
        error -= dx;
        a += step;
      }
      e.values[raw.x[i - 1] + t] = static_cast<uint8_t>(a);
    }
  }
  return true;
}

// Decodes the sample's delta-coded data into sample values; returns the value after the guard.
int16_t* convertSample(XmReader& reader, const SampleHeader& s, uint64_t dataOffset, int16_t* start,
                       Sample& record) {
  record.volume = s.volume;
  record.panning = s.panning;
  record.finetune = s.finetune;
  record.pitchOffset = s.relativeNote * 128 + s.finetune;
  record.flags = s.loop == LoopKind::kOneShot ? 0 : SampleFlag::kLooped;
  const uint32_t decoded = s.loop == LoopKind::kOneShot ? s.values : s.loopStart + s.loopLength;
  const uint8_t* data = reader.at(dataOffset);  // `values` sample values are inside the image
  int16_t* out = start;
  if (s.sixteenBit) {
    uint16_t v = 0;
    for (uint32_t i = 0; i < decoded; ++i) {
      v = static_cast<uint16_t>(v + (data[2 * i] | (data[2 * i + 1] << 8)));
      *out++ = static_cast<int16_t>(v);
    }
  } else {
    uint8_t v = 0;
    for (uint32_t i = 0; i < decoded; ++i) {
      v = static_cast<uint8_t>(v + data[i]);
      *out++ = static_cast<int16_t>(static_cast<uint16_t>(v << 8));
    }
  }
  switch (s.loop) {
    case LoopKind::kOneShot:
      record.loopLength = 0;
      *out = out[-1];
      break;
    case LoopKind::kForward:
      record.loopLength = s.loopLength;
      *out = start[s.loopStart];
      break;
    case LoopKind::kPingPong:
      // The loop forwards, then backwards with both its end values: each end value plays twice
      // in a cycle of twice the loop's length, as XM songs expect (a loop of P values repeats
      // every 2P), and the value after the unrolled loop is the loop's first one again.
      for (uint32_t i = s.loopStart + s.loopLength; i-- > s.loopStart;) *out++ = start[i];
      record.loopLength = 2 * s.loopLength;
      *out = start[s.loopStart];
      break;
  }
  record.start = start;
  record.end = out;
  return out + 1;
}

}  // namespace

bool surveyInstruments(XmReader& reader, uint64_t offset, uint32_t fileInstruments,
                       InstrumentSurvey& survey) {
  survey = {};
  survey.instrumentCount = std::min(fileInstruments, kMaxInstruments);
  if (fileInstruments > kMaxInstruments) {
    warnLoad({LoadIssue::kInstrumentCountCut, 0, 0, 0, 0, fileInstruments, 72, kMaxInstruments});
  }
  // Where the song passes the limit of Sample records: the instrument and its header.
  uint32_t instrument = 0;
  uint64_t instrumentOffset = 0;
  LoadNote tooMany{};
  const bool ok = walkInstruments(
      reader, offset, survey.instrumentCount, true,
      [&](uint32_t i, const InstrumentHeader&, uint64_t at) {
        instrument = i;
        instrumentOffset = at;
      },
      [&](const SampleHeader& s, uint64_t, uint32_t) {
        if (s.values == 0) return;
        survey.sampleCount += 1;
        survey.sampleValueCount += reservedSampleValues(s);
        if (survey.sampleCount == kMaxSampleRecords + 1) {
          tooMany = {LoadIssue::kSampleRecords, instrument + 1,   instrument + 1,   0, 0,
                     survey.sampleCount,        instrumentOffset, kMaxSampleRecords};
        }
      });
  if (!ok) return false;
  if (tooMany.issue != LoadIssue::kNone) return refuseLoad(tooMany);
  return true;
}

namespace {

uint64_t recordsOffset(const InstrumentSurvey& survey) {
  const uint64_t afterValues = 2 + 2 * survey.sampleValueCount + 8;
  return (afterValues + alignof(Sample) - 1) / alignof(Sample) * alignof(Sample);
}

}  // namespace

uint32_t sampleBlockSize(const InstrumentSurvey& survey) {
  const uint64_t size = recordsOffset(survey) + uint64_t{survey.sampleCount} * sizeof(Sample);
  return size > UINT32_MAX ? 0 : static_cast<uint32_t>(size);
}

int32_t convertInstruments(XmReader& reader, uint64_t offset, const InstrumentSurvey& survey) {
  for (uint32_t i = 0; i < survey.instrumentCount; ++i) {
    Instrument& ins = module.instrumentBlock[i];
    std::memset(&ins, 0, sizeof ins);
    std::memset(ins.noteSamples, kNoSample, sizeof ins.noteSamples);
    // An instrument without samples is a whole record too: its auto-vibrato reads a waveform.
    ins.vibratoWaveform = module.waveformTables[0];
  }
  const uint32_t size = sampleBlockSize(survey);
  uint8_t* block = size == 0 ? nullptr : static_cast<uint8_t*>(sysAllocBlock(size));
  if (block == nullptr) return OpenResult::kOutOfMemory;
  module.sampleBlock = block;
  module.sampleRecords = reinterpret_cast<Sample*>(block + recordsOffset(survey));
  std::memset(module.sampleRecords, 0, uint64_t{survey.sampleCount} * sizeof(Sample));
  std::memset(block, 0, 2);
  module.sampleCount = survey.sampleCount;

  int16_t* nextValue = reinterpret_cast<int16_t*>(block + 2);
  uint32_t record = 0;
  Instrument* current = nullptr;
  const InstrumentHeader* header = nullptr;
  walkInstruments(
      reader, offset, survey.instrumentCount, false,
      [&](uint32_t i, const InstrumentHeader& h, uint64_t) {
        current = &module.instrumentBlock[i];
        header = &h;
        if (h.sampleCount == 0) return;
        if ((h.volume.type & kTypeOn) && expandEnvelope(h.volume, current->volumeEnvelope)) {
          current->flags |= InstrumentFlag::kVolumeEnvelope;
        }
        if ((h.panning.type & kTypeOn) && expandEnvelope(h.panning, current->panningEnvelope)) {
          current->flags |= InstrumentFlag::kPanningEnvelope;
        }
        current->vibratoDepth = h.vibratoDepth;
        current->vibratoRate = h.vibratoRate;
        current->vibratoSweep = h.vibratoSweep;
        current->fadeout = h.fadeout;
        current->vibratoWaveform = module.waveformTables[h.vibratoWaveform & 3];
      },
      [&](const SampleHeader& s, uint64_t data, uint32_t number) {
        if (s.values == 0) return;
        nextValue = convertSample(reader, s, data, nextValue, module.sampleRecords[record]);
        for (uint32_t n = 0; n < kNoteCount; ++n) {
          if (header->noteMap[n] == number) current->noteSamples[n] = static_cast<uint8_t>(record);
        }
        ++record;
      });
  return OpenResult::kOpened;
}
