// The XM writer lays out images as the format defines them.
#include "xm_writer/xm_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <vector>

namespace {

uint32_t get32(const std::vector<uint8_t>& b, size_t at) {
  // The top byte is widened to uint32_t before the shift by 24, so a value of 0x80 or more does
  // not shift into int's sign bit.
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t{b[at + 3]} << 24);
}
uint16_t get16(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

TEST(XmWriterTest, NoteNames) {
  // Notes count from C-0 = 1 in steps of one semitone, 12 per octave: C-4 = 4 * 12 + 1 = 49 and
  // Bb5 = 5 * 12 + 10 + 1 = 71.
  EXPECT_EQ(xmw::note("C-0"), 1);
  EXPECT_EQ(xmw::note("C-4"), 49);
  EXPECT_EQ(xmw::note("F#2"), 31);
  EXPECT_EQ(xmw::note("Bb5"), 71);
  EXPECT_EQ(xmw::note("B-7"), 96);
  EXPECT_EQ(xmw::note(4, 0), 49);
  EXPECT_THROW(xmw::note("H-4"), std::invalid_argument);
  EXPECT_THROW(xmw::note("Cb0"), std::invalid_argument);
}

TEST(XmWriterTest, HeaderPatternAndInstrumentLayout) {
  xmw::Song song;
  song.title = "layout";
  song.channels = 2;
  song.orders = {0, 0, 0};
  song.restartPosition = 1;
  song.speed = 4;
  song.tempo = 150;
  xmw::Pattern& p = song.addPattern(2);
  p.at(0, 0) = {xmw::note("C-4"), 1, 0x40, 0x0C, 0x20};
  p.at(1, 1) = {0, 0, 0, 0x0F, 0x03};
  xmw::Instrument& ins = song.addInstrument("i");
  ins.volumeEnvelope = xmw::Envelope::on({{0, 64}, {8, 0}}).sustain(1);
  ins.fadeout = 0x123;
  ins.addSample(xmw::Sample::sixteen({100, 50}).loopPingPong(0, 2).withPitch(-3, 9));
  const xmw::Image image = xmw::write(song);
  const std::vector<uint8_t>& b = image.bytes;

  EXPECT_EQ(std::memcmp(b.data(), "Extended Module: layout", 23), 0);
  EXPECT_EQ(b[36], ' ');
  EXPECT_EQ(b[37], 0x1A);
  EXPECT_EQ(get16(b, 58), 0x0104);
  // The header-size field is counted from offset 60, so the first pattern starts at 60 + 276 =
  // 336.
  EXPECT_EQ(get32(b, 60), 276u);
  EXPECT_EQ(get16(b, 64), 3);
  EXPECT_EQ(get16(b, 66), 1);
  EXPECT_EQ(get16(b, 68), 2);
  EXPECT_EQ(get16(b, 70), 1);
  EXPECT_EQ(get16(b, 72), 1);
  EXPECT_EQ(get16(b, 76), 4);
  EXPECT_EQ(get16(b, 78), 150);

  ASSERT_EQ(image.patternOffsets[0], 336u);
  EXPECT_EQ(get32(b, 336), 9u);
  EXPECT_EQ(get16(b, 341), 2);
  // 0x9F is 0x80 with all five field bits set, so the full cell follows. 0x80 alone is an empty
  // cell. 0x98 carries only the effect type (0x08) and its parameter (0x10). Cells are stored row
  // by row: (0,0), (0,1), (1,0), (1,1).
  const std::vector<uint8_t> packed = {0x9F, 49, 1, 0x40, 0x0C, 0x20, 0x80, 0x80, 0x98, 0x0F, 0x03};
  EXPECT_EQ(get16(b, 343), packed.size());
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + 345, b.begin() + 345 + packed.size()), packed);

  const size_t i = image.instrumentOffsets[0];
  // The instrument follows the packed data of the only pattern directly.
  ASSERT_EQ(i, 345 + packed.size());
  EXPECT_EQ(get32(b, i), 263u);
  EXPECT_EQ(get16(b, i + 27), 1);
  EXPECT_EQ(get32(b, i + 29), 40u);
  EXPECT_EQ(get16(b, i + 129 + 4), 8);  // second volume point: x 8, y 0
  EXPECT_EQ(b[i + 225], 2);
  EXPECT_EQ(b[i + 227], 1);
  EXPECT_EQ(b[i + 233], xmw::kEnvelopeOn | xmw::kEnvelopeSustain);
  EXPECT_EQ(get16(b, i + 239), 0x123);

  const size_t s = image.sampleHeaderOffsets[0][0];
  ASSERT_EQ(s, i + 263);
  EXPECT_EQ(get32(b, s), 4u);      // bytes
  // Lengths are in bytes, so two 16-bit frames give 4.
  EXPECT_EQ(get32(b, s + 8), 4u);  // loop length in bytes
  EXPECT_EQ(b[s + 13], 9);
  EXPECT_EQ(b[s + 14], 0x12);  // ping-pong, 16-bit
  EXPECT_EQ(static_cast<int8_t>(b[s + 16]), -3);
  const size_t d = image.sampleDataOffsets[0][0];
  ASSERT_EQ(d, s + 40);
  EXPECT_EQ(get16(b, d), 100);
  // 16-bit data is stored as differences from the previous frame: 50 - 100 = -50.
  EXPECT_EQ(static_cast<int16_t>(get16(b, d + 2)), -50);  // delta-coded
  EXPECT_EQ(b.size(), d + 4);
}

}  // namespace
