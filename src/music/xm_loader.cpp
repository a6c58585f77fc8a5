// The song's loading: the XM file image checked and turned into the player's memory form
// (unpacked patterns, order table as row addresses, instruments and samples), and released.
#include <algorithm>
#include <cstring>

#include "music/load_report.h"
#include "music/module.h"
#include "music/player.h"
#include "music/xm_image.h"
#include "platform/sys.h"

namespace {

constexpr char kMagic[] = "Extended Module: ";
constexpr uint32_t kMagicLength = 17;
constexpr uint32_t kTitleField = 17;
constexpr uint32_t kTitleLength = 20;
constexpr uint32_t kMarkField = 37;
constexpr uint32_t kHeaderSizeField = 60;
constexpr uint32_t kSongLengthField = 64;
constexpr uint32_t kRestartField = 66;
constexpr uint32_t kChannelsField = 68;
constexpr uint32_t kPatternsField = 70;
constexpr uint32_t kInstrumentsField = 72;
constexpr uint32_t kFlagsField = 74;  // bit 0: linear frequency table, else Amiga periods
constexpr uint32_t kSpeedField = 76;
constexpr uint32_t kTempoField = 78;
constexpr uint8_t kMendedZeroSpeed = 6;  // what a header speed of 0 plays as
constexpr uint32_t kOrderField = 80;     // also the bytes the header's fields take
constexpr uint32_t kPatternHeaderFields = 9;
constexpr uint32_t kMissingPatternRows = 64;  // a pattern the file does not hold plays empty

using OpenResult::kNotASong;
using OpenResult::kOutOfMemory;

// Where each pattern lies in the image and in patternBlock.
struct PatternPlace {
  uint64_t data;        // first byte of the packed data in the image
  uint32_t packedSize;  // 0: an empty pattern
  uint32_t rows;        // 1..256
  uint32_t firstCell;   // index of its first cell in patternBlock
};

struct SongPlan {
  uint32_t patternCount;
  PatternPlace patterns[kMaxPatterns];
  uint32_t cellCount;
  uint8_t orders[kOrderEntries];
  uint64_t instruments;  // offset of the first instrument header
  InstrumentSurvey survey;
};

// The packed data of one pattern. Reading past its end gives 0 bytes, which unpack as empty
// cells: a pattern whose data holds fewer cells than rows x channels ends in empty cells.
// Pinned by XmLoaderTest.DamagedPartsKeepWhatTheFileHolds.
class PackedData {
 public:
  PackedData(const uint8_t* data, uint32_t size) : next_(data), end_(data + size) {}
  uint8_t peek() const { return next_ < end_ ? *next_ : 0; }
  uint8_t read() { return next_ < end_ ? *next_++ : 0; }

 private:
  const uint8_t* next_;
  const uint8_t* end_;
};

// Unpacks one cell, translating its volume column and effect into handler indices.
NoteCell unpackFields(PackedData& in) {
  NoteCell cell{};
  cell.instrument = kNoInstrument;
  uint8_t mask = 0x1F;
  if (in.peek() & 0x80) mask = in.read();  // else the byte is the note, read below

  bool realNote = false;
  if (mask & 0x01) {
    const uint8_t n = in.read();
    if (n != 0 && n <= 97) {
      cell.flags |= CellFlag::kNote;
      cell.note = static_cast<uint8_t>(n - 1);
      if (cell.note == kKeyOffNote) {
        if (mask & 0x02) in.read();  // a key-off's instrument has no effect
        mask &= static_cast<uint8_t>(~0x02);
      } else {
        realNote = true;
        cell.flags |= CellFlag::kStart;
      }
    }
  }
  if (realNote) {
    cell.instrument = kNoInstrument;
    if (mask & 0x02) {
      const uint8_t i = in.read();
      if (i != 0) {
        cell.instrument = static_cast<uint8_t>(i - 1);
        cell.flags |= CellFlag::kVolume;
        cell.volume = kDefaultVolume;
      }
    }
  } else if (mask & 0x02) {
    // An instrument without a note restarts the channel's instrument at its default volume.
    if (const uint8_t i = in.read(); i != 0) {
      cell.instrument = static_cast<uint8_t>(i - 1);
      cell.flags |= CellFlag::kVolume;
      cell.volume = kDefaultVolume;
    }
  }

  if (mask & 0x04) {
    const uint8_t v = in.read();
    if (v >= 0x10 && v <= 0x50) {
      cell.flags |= CellFlag::kVolume;
      cell.volume = static_cast<uint8_t>(v - 0x10);
    } else if (v >= 0x60) {
      const uint8_t k = static_cast<uint8_t>((v - 0x60) >> 4);
      const uint8_t handler = volumeColumnMap[k];
      if (handler != Handler::kNone) {
        cell.flags |= CellFlag::kVolColEffect;
        cell.volColEffect = handler;
        cell.volColParam = static_cast<uint8_t>((v & 0x0F) << volumeColumnShift[k]);
        if (handler == Handler::kTonePorta) cell.flags &= static_cast<uint8_t>(~CellFlag::kStart);
      }
    }
  }

  uint8_t type = 0;
  uint8_t param = 0;
  if (mask & 0x08) {
    type = in.read();
    if (mask & 0x10) param = in.read();
  } else if (mask & 0x10) {
    param = in.read();
  } else {
    return cell;
  }
  if ((type == 0 && param == 0) || type > 0x21) return cell;
  if (type == 0x0E) {
    type = static_cast<uint8_t>(34 + (param >> 4));
    param &= 0x0F;
  }
  const uint8_t handler = effectMap[type];
  if (handler == Handler::kNone) return cell;
  if ((cell.flags & CellFlag::kVolColEffect) && cell.volColEffect == handler) {
    cell.volColParam = param;  // one effect: the effect column's parameter wins
    return cell;
  }
  cell.flags |= CellFlag::kEffect;
  cell.effect = handler;
  cell.effectParam = param;
  if (handler == Handler::kTonePorta || handler == Handler::kTonePortaVolSlide) {
    cell.flags &= static_cast<uint8_t>(~CellFlag::kStart);
  }
  return cell;
}

// One cell; an instrument number that starts no note (none given, or a tone portamento's
// target) restarts the channel's envelopes, fadeout and auto-vibrato instead.
NoteCell unpackCell(PackedData& in) {
  NoteCell cell = unpackFields(in);
  if (cell.instrument != kNoInstrument && (cell.flags & CellFlag::kStart) == 0) {
    cell.flags |= CellFlag::kRestart;
  }
  return cell;
}

// Clears every reference into the song's memory, so that nothing can reach freed blocks.
void forgetSongMemory() {
  for (Channel& ch : module.channels) {
    ch.sample = nullptr;
    ch.instrument = nullptr;
    ch.position = nullptr;
    ch.delayedCell = nullptr;
    ch.flags = 0;
  }
  for (int i = 0; i < kOrderEntries; ++i) {
    module.orderRows[i] = nullptr;
    module.orderRowCounts[i] = 0;
  }
  module.currentRow = nullptr;
}

// Frees the blocks in the reverse order of their allocation.
void freeSongBlocks() {
  sysFreeBlock(module.sampleBlock);
  sysFreeBlock(module.instrumentBlock);
  sysFreeBlock(module.patternBlock);
  sysFreeBlock(module.mixAccumulator);
  module.sampleBlock = nullptr;
  module.sampleRecords = nullptr;
  module.instrumentBlock = nullptr;
  module.patternBlock = nullptr;
  module.mixAccumulator = nullptr;
  module.instrumentCount = 0;
  module.sampleCount = 0;
}

// Reads the song header, the order table and every pattern and instrument header, checking
// each against the image and the memory form. Fills the plan and the module's header values.
// What lies past the end of the image is tolerated (missing order entries play pattern 0,
// missing patterns are empty, a pattern's cut data ends in empty cells, missing instruments
// and samples are silent) and noted in the load report; false, with the refusal in the
// report, for a song the player cannot hold. Pinned by
// XmLoaderTest.DamagedSongsAreRefusedOrPlayedWithExactMessages and
// XmLoaderTest.DamagedPartsKeepWhatTheFileHolds.
bool planSong(XmReader& reader, uint32_t rate, SongPlan& plan) {
  if (!reader.contains(0, kOrderField)) {
    return refuseLoad({LoadIssue::kHeaderCut, 0, 0, 0, 0, reader.size(), 0, kOrderField});
  }
  const uint32_t headerSize = reader.u32(kHeaderSizeField);
  const uint16_t songLength = reader.u16(kSongLengthField);
  const uint16_t restart = reader.u16(kRestartField);
  const uint16_t channels = reader.u16(kChannelsField);
  const uint16_t patterns = reader.u16(kPatternsField);
  const uint16_t instruments = reader.u16(kInstrumentsField);
  const uint16_t flags = reader.u16(kFlagsField);
  const uint16_t speedField = reader.u16(kSpeedField);
  const uint16_t tempoField = reader.u16(kTempoField);
  if (channels == 0 || channels > kMaxChannels) {
    return refuseLoad({LoadIssue::kChannels, 0, 0, 0, 0, channels, kChannelsField, kMaxChannels});
  }
  if (patterns == 0 || patterns > kMaxPatterns) {
    return refuseLoad(
        {LoadIssue::kPatternCount, 0, 0, 0, 0, patterns, kPatternsField, kMaxPatterns});
  }
  if (songLength == 0) {
    return refuseLoad({LoadIssue::kSongLength, 0, 0, 0, 0, songLength, kSongLengthField, 0});
  }
  if (tempoField == 0) {
    return refuseLoad({LoadIssue::kTempo, 0, 0, 0, 0, tempoField, kTempoField, 0});
  }
  // Speed and tempo are bytes in the player, as the pattern's Fxx sets them. A header speed of
  // 0 plays as the usual 6 (as other XM players do); one above 255 plays as 255, and so does a
  // tempo above 255; each is noted (XmLoaderTest.HeaderSpeedAndTempoAreMendedAloud).
  const uint8_t speed = speedField == 0    ? kMendedZeroSpeed
                        : speedField > 255 ? uint8_t{255}
                                           : static_cast<uint8_t>(speedField);
  if (speed != speedField) {
    warnLoad({LoadIssue::kSpeedMended, 0, 0, 0, 0, speedField, kSpeedField, speed});
  }
  const uint8_t tempo = tempoField > 255 ? uint8_t{255} : static_cast<uint8_t>(tempoField);
  if (tempo != tempoField) {
    warnLoad({LoadIssue::kTempoMended, 0, 0, 0, 0, tempoField, kTempoField, tempo});
  }
  // The order position is a byte: an order table of 256 entries loses its last one
  // (XmLoaderTest.HeaderValuesAreTakenAndMended, case "256 orders").
  const uint8_t length = static_cast<uint8_t>(std::min<uint16_t>(songLength, 255));
  if (songLength > length) {
    warnLoad({LoadIssue::kSongLengthCut, 0, 0, 0, 0, songLength, kSongLengthField, length});
  }
  const uint32_t ordersPresent =
      static_cast<uint32_t>(std::min<uint64_t>(length, reader.bytesFrom(kOrderField)));
  for (uint32_t i = 0; i < length; ++i)
    plan.orders[i] = i < ordersPresent ? reader.u8(kOrderField + i) : 0;
  if (ordersPresent < length) {
    warnLoad(
        {LoadIssue::kOrdersCut, ordersPresent, 0, 0, 0, length - ordersPresent, reader.size(), 0});
  }

  module.songLength = length;
  // A restart position past the song's end restarts at its start
  // (XmLoaderTest.HeaderValuesAreTakenAndMended, cases "restart past the end").
  module.restartPosition = restart < length ? static_cast<uint8_t>(restart) : 0;
  module.channelCount = channels;
  module.speed = speed;
  module.outputRate = rate;
  module.samplesPerTick = static_cast<uint32_t>(uint64_t{rate} * 5 / (2 * uint64_t{tempo}));
  module.globalVolume = 64;
  module.amigaPeriods = (flags & 0x01) == 0;

  uint64_t offset = kHeaderSizeField + uint64_t{headerSize};
  plan.patternCount = patterns;
  plan.cellCount = 0;
  for (uint32_t p = 0; p < patterns; ++p) {
    if (!reader.contains(offset, kPatternHeaderFields)) {
      // The header lies past the end: this pattern and the ones after it are empty.
      warnLoad({LoadIssue::kPatternsMissing, p, patterns - 1u, 0, 0, 0, reader.size(), 0});
      for (uint32_t q = p; q < patterns; ++q) {
        plan.patterns[q] = {0, 0, kMissingPatternRows, plan.cellCount};
        plan.cellCount += kMissingPatternRows * channels;
      }
      break;
    }
    PatternPlace& place = plan.patterns[p];
    place.firstCell = plan.cellCount;
    const uint32_t headerLength = reader.u32(offset);
    uint32_t rows = reader.u16(offset + 5);
    const uint32_t packedSize = reader.u16(offset + 7);
    const uint64_t data = offset + headerLength;
    if (rows > kMaxRows) {
      return refuseLoad({LoadIssue::kRows, p, p, 0, 0, rows, offset + 5, kMaxRows});
    }
    place.data = data;
    place.packedSize = packedSize;
    if (const uint64_t present = reader.bytesFrom(data); present < packedSize) {
      warnLoad({LoadIssue::kPatternDataShort, p, p, 0, 0, packedSize - present, data, 0});
      place.data = std::min<uint64_t>(data, reader.size());
      place.packedSize = static_cast<uint32_t>(present);
    }
    if (rows == 0) {
      // No rows cannot be played: one empty row stands in for them
      // (XmLoaderTest.PatternWithoutRowsBecomesOneEmptyRow).
      rows = 1;
      place.packedSize = 0;
    }
    place.rows = rows;
    plan.cellCount += rows * channels;
    offset = data + packedSize;
  }
  plan.instruments = offset;
  return surveyInstruments(reader, offset, instruments, plan.survey);
}

void unpackPatterns(XmReader& reader, const SongPlan& plan) {
  const uint32_t channels = module.channelCount;
  for (uint32_t p = 0; p < plan.patternCount; ++p) {
    const PatternPlace& place = plan.patterns[p];
    NoteCell* cell = module.patternBlock + place.firstCell;
    const uint32_t cells = place.rows * channels;
    if (place.packedSize == 0) {
      // Stored without data: an empty pattern (XmLoaderTest.PatternWithNoPackedDataIsEmpty).
      std::fill_n(cell, cells, NoteCell{});
      continue;
    }
    PackedData in(reader.at(place.data), place.packedSize);
    for (uint32_t i = 0; i < cells; ++i) *cell++ = unpackCell(in);
  }
  for (uint32_t i = 0; i < module.songLength; ++i) {
    const uint32_t p = std::min<uint32_t>(plan.orders[i], plan.patternCount - 1);
    module.orderRows[i] = module.patternBlock + plan.patterns[p].firstCell;
    module.orderRowCounts[i] = static_cast<uint8_t>(plan.patterns[p].rows);
  }
}

// Whether the image starts with the magic and the 0x1A byte; the report says what is wrong.
bool hasSignature(const XmReader& reader) {
  const uint64_t compared = std::min<uint64_t>(reader.size(), kMagicLength);
  if (compared > 0 && std::memcmp(reader.at(0), kMagic, compared) != 0) {
    return refuseLoad({LoadIssue::kNoSignature, 0, 0, 0, 0, 0, 0, 0});
  }
  if (!reader.contains(0, kMarkField + 1)) {
    return refuseLoad({LoadIssue::kHeaderCut, 0, 0, 0, 0, reader.size(), 0, kOrderField});
  }
  if (*reader.at(kMarkField) != 0x1A) {
    return refuseLoad({LoadIssue::kNoMarker, 0, 0, 0, 0, *reader.at(kMarkField), kMarkField, 0});
  }
  return true;
}

void copyTitle(const uint8_t* song, char* titleOut) {
  std::memcpy(titleOut, song + kTitleField, kTitleLength);
  titleOut[kTitleLength] = '\0';
  for (uint32_t i = kTitleLength - 1; i > 0 && titleOut[i] == ' '; --i) titleOut[i] = '\0';
}

SongPlan plan;                // large (a place per pattern); lives here rather than on the stack
XmReader reader(nullptr, 0);  // the image being opened, from the patterns to the instruments

}  // namespace

int32_t loadSongPatterns(const uint8_t* song, uint32_t size, char* titleOut, uint32_t rate,
                         uint32_t options, uint32_t amplification) {
  module.playerFlags = PlayerFlag::kNoSong;
  forgetSongMemory();
  clearLoadReport();
  if (rate == 0) return OpenResult::kNoOutputRate;
  if (amplification > kMaxAmplification) return OpenResult::kAmplificationTooHigh;

  reader = XmReader(song, song == nullptr ? 0 : size);
  if (!hasSignature(reader)) return kNotASong;
  if (titleOut != nullptr) copyTitle(song, titleOut);
  if (!planSong(reader, rate, plan)) return kNotASong;

  // The tempo effect can lengthen ticks down to tempo 32: the accumulator holds the longest.
  const uint64_t longestTick = std::max<uint64_t>(module.samplesPerTick, uint64_t{rate} * 5 / 64);
  const uint64_t mixBytes = longestTick * ((options & OpenOption::kStereo) ? 8 : 4);
  if (mixBytes <= UINT32_MAX) {
    module.mixAccumulator = static_cast<int32_t*>(sysAllocBlock(static_cast<uint32_t>(mixBytes)));
  }
  if (module.mixAccumulator == nullptr) return kOutOfMemory;

  module.patternBlock =
      static_cast<NoteCell*>(sysAllocBlock(plan.cellCount * uint32_t{sizeof(NoteCell)}));
  if (module.patternBlock == nullptr) return kOutOfMemory;
  module.instrumentBlock = static_cast<Instrument*>(
      sysAllocBlock(plan.survey.instrumentCount * uint32_t{sizeof(Instrument)}));
  if (module.instrumentBlock == nullptr) return kOutOfMemory;
  module.instrumentCount = plan.survey.instrumentCount;
  unpackPatterns(reader, plan);
  return OpenResult::kOpened;
}

int32_t loadSongInstruments(uint32_t options, uint32_t amplification) {
  if (options & OpenOption::kStereo) module.playerFlags |= PlayerFlag::kStereo;
  if (options & OpenOption::k16Bit) module.playerFlags |= PlayerFlag::k16Bit;
  if (options & OpenOption::kHighPriority) module.playerFlags |= PlayerFlag::kHighPriority;
  if (convertInstruments(reader, plan.instruments, plan.survey) != 0) return kOutOfMemory;
  module.amplification = amplification;
  module.playerFlags &= static_cast<uint8_t>(~PlayerFlag::kNoSong);
  return OpenResult::kOpened;
}

void releaseSongMemory() {
  freeSongBlocks();
  forgetSongMemory();
  module.playerFlags = PlayerFlag::kNoSong;
}
