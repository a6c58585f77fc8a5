// Reading an XM file image safely, and the steps of openSong that convert its parts.
#pragma once

#include <cstdint>

// A bounded reader over the file image. A read outside the image gives 0 and marks the reader
// failed; the mark is sticky, so a block of reads is checked once, after the block.
class XmReader {
 public:
  XmReader(const uint8_t* data, uint32_t size) : data_(data), size_(size) {}

  uint32_t size() const { return size_; }
  bool failed() const { return failed_; }
  void fail() { failed_ = true; }

  // Whether count bytes from offset lie inside the image.
  bool contains(uint64_t offset, uint64_t count) const {
    return offset <= size_ && count <= size_ - offset;
  }
  // Bytes of the image from offset to its end (0 past the end).
  uint64_t bytesFrom(uint64_t offset) const { return offset < size_ ? size_ - offset : 0; }

  uint8_t u8(uint64_t offset) {
    if (offset >= size_) {
      failed_ = true;
      return 0;
    }
    return data_[offset];
  }
  uint16_t u16(uint64_t offset) {
    return static_cast<uint16_t>(u8(offset) | (u8(offset + 1) << 8));
  }
  uint32_t u32(uint64_t offset) {
    return static_cast<uint32_t>(u16(offset)) | (static_cast<uint32_t>(u16(offset + 2)) << 16);
  }
  // Direct access to bytes already checked with contains().
  const uint8_t* at(uint64_t offset) const { return data_ + offset; }

 private:
  const uint8_t* data_;
  uint32_t size_;
  bool failed_ = false;
};

// One header of the image whose stated size may be shorter than the fields read from it: a
// field beyond the stated size belongs to whatever follows and reads as 0; a field inside it
// is read from the image (and fails the reader past the image's end).
class HeaderView {
 public:
  HeaderView(XmReader& reader, uint64_t offset, uint64_t statedSize)
      : reader_(reader), offset_(offset), size_(statedSize) {}

  uint8_t u8(uint32_t field) { return field < size_ ? reader_.u8(offset_ + field) : 0; }
  uint16_t u16(uint32_t field) { return static_cast<uint16_t>(u8(field) | (u8(field + 1) << 8)); }
  uint32_t u32(uint32_t field) {
    return static_cast<uint32_t>(u16(field)) | (static_cast<uint32_t>(u16(field + 2)) << 16);
  }

 private:
  XmReader& reader_;
  uint64_t offset_;
  uint64_t size_;
};

// Limits of the memory form.
inline constexpr uint32_t kMaxPatterns = 256;     // order entries name patterns 0..255
inline constexpr uint32_t kMaxRows = 256;         // row counts are bytes, 0 standing for 256
inline constexpr uint32_t kMaxInstruments = 255;  // cells name instruments 1..255
inline constexpr uint32_t kMaxSamplesPerInstrument = 256;  // the note map holds bytes
inline constexpr uint32_t kMaxSampleRecords = 255;         // note samples hold 0..254, 0xFF none
inline constexpr uint32_t kMaxEnvelopePoints = 12;
inline constexpr uint32_t kMaxEnvelopeTick = 324;

// What a walk over the instruments finds, before anything is converted.
struct InstrumentSurvey {
  uint32_t instrumentCount = 0;   // instruments converted (the file's, at most 255)
  uint32_t sampleCount = 0;       // Sample records: non-empty samples of those instruments
  uint64_t sampleValueCount = 0;  // sample values to reserve in sampleBlock, guards included
};

// Walks the instruments and their sample headers from offset (right after the last pattern).
// False: a header lies outside the image or the song needs more records than the memory form
// holds.
bool surveyInstruments(XmReader& reader, uint64_t offset, uint32_t fileInstruments,
                       InstrumentSurvey& survey);

// Size of sampleBlock for the survey: 2 spare bytes, the sample values, 8 spare bytes, the records
// (placed at an address suitable for them). 0 when it cannot be expressed as a block size.
uint32_t sampleBlockSize(const InstrumentSurvey& survey);

// Fills instrumentBlock (already allocated, survey.instrumentCount records), allocates and fills
// sampleBlock. The result is 0, or 4 when sampleBlock cannot be had.
int32_t convertInstruments(XmReader& reader, uint64_t offset, const InstrumentSurvey& survey);
