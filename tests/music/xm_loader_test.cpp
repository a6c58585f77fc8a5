// openSong and closeSong: header values, order table, cell unpacking and effect translation,
// title, refusals of malformed songs, allocation failures and the release of every block.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "audio/song_output.h"
#include "music/load_report.h"
#include "music/module.h"
#include "music/player.h"
#include "music/tick_engine.h"
#include "platform/fake/fake_platform.h"
#include "platform/sys.h"
#include "support/music_fixtures.h"

namespace {

using xmw::Cell;

// Exercises the song loader on images written by the xmw writer and opened through the fake
// platform. Each test starts from the MusicTest fixture and resets with resetMusic before every
// further open. It builds or damages a song image and opens it with openSongImage or openImage. It
// then inspects the global module, loadReport and the fake platform's record of allocations and
// live blocks. Successful opens leave four live blocks, and closeSong or a refused or failed open
// must leave none. Patterns are checked through module.patternBlock, where pattern cells lie one
// after another, row by row and channel by channel.
class XmLoaderTest : public MusicTest {};

// A song like the intro's: 8 channels, 6 patterns of 64 rows, 23 order entries, 6 instruments
// of one 8-bit sample each, speed 6, tempo 125.
xmw::Song introLikeSong() {
  xmw::Song song;
  song.channels = 8;
  // The order table is cleared so that it holds only the 23 entries pushed below.
  song.orders.clear();
  // Entries cycle through the six patterns, so entry 22 plays pattern 22 % 6 = 4.
  for (int i = 0; i < 23; ++i) song.orders.push_back(static_cast<uint8_t>(i % 6));
  for (int p = 0; p < 6; ++p) {
    xmw::Pattern& pattern = song.addPattern(64);
    // Pattern p holds one note, at row p and channel p % 8 with instrument p + 1. The test below
    // reads pattern 5's cell at row 5, channel 5 and expects instrument 5, because instruments are
    // stored one lower.
    pattern.at(p, p % 8) = {xmw::note("C-4"), static_cast<uint8_t>(p + 1)};
  }
  for (int i = 0; i < 6; ++i) {
    // Instrument i gets one sample of 100 + i values, so the sixth holds 105 values, the count the
    // damaged-song test shortens.
    song.addInstrument().addSample(xmw::Sample::eightBit(std::vector<int16_t>(100 + i, 5)));
  }
  return song;
}

// A song of one pattern whose packed data is given byte by byte.
xmw::Song packedSong(std::vector<uint8_t> data, uint16_t channels = 1, uint16_t rows = 1) {
  xmw::Song song;
  song.channels = channels;
  xmw::Pattern& p = song.addPattern(rows);
  p.packedData = std::move(data);
  return song;
}

TEST_F(XmLoaderTest, OpensASongLikeTheIntrosOne) {
  ASSERT_EQ(openSongImage(introLikeSong()), 0);
  EXPECT_EQ(module.playerFlags & PlayerFlag::kNoSong, 0);
  EXPECT_EQ(module.channelCount, 8u);
  EXPECT_EQ(module.songLength, 23);
  EXPECT_EQ(module.speed, 6);
  // The expected value is 44100 * 5 / (2 * 125) = 882 samples per tick.
  EXPECT_EQ(module.samplesPerTick, 882u);
  EXPECT_EQ(module.outputRate, 44100u);
  EXPECT_EQ(module.globalVolume, 64);
  EXPECT_EQ(module.amplification, 7u);
  EXPECT_EQ(module.instrumentCount, 6u);
  EXPECT_EQ(module.sampleCount, 6u);
  // Patterns lie one after another, 64 x 8 cells each; order entry i plays pattern i mod 6.
  for (int i = 0; i < 23; ++i) {
    // Each pattern takes 64 rows x 8 channels = 512 cells, so for example entry 7 plays pattern 1
    // at patternBlock + 512.
    EXPECT_EQ(module.orderRows[i], module.patternBlock + (i % 6) * 64 * 8) << i;
    EXPECT_EQ(module.orderRowCounts[i], 64) << i;
  }
  // The slot after the 23rd entry stays null.
  EXPECT_EQ(module.orderRows[23], nullptr);
  // 5 * 64 * 8 = 2560 is the first cell of pattern 5.
  const NoteCell& c = patternCell(5 * 64 * 8, 5, 5);
  EXPECT_EQ(c.flags, CellFlag::kNote | CellFlag::kStart | CellFlag::kVolume);
  EXPECT_EQ(c.instrument, 5);
  EXPECT_EQ(fake::state().liveBlocks.size(), 4u);  // accumulator, patterns, instruments, samples
}

TEST_F(XmLoaderTest, SamplesPerTickFollowsTempoAndRate) {
  const struct {
    uint16_t tempo;
    uint32_t rate;
    uint32_t samplesPerTick;
  } cases[] = {{125, 44100, 882}, {150, 44100, 735},  {33, 44100, 3340}, {125, 22050, 441},
               {255, 44100, 432}, {0x17D, 44100, 432}};  // above 255: played as 255
  for (const auto& c : cases) {
    resetMusic();
    xmw::Song song = introLikeSong();
    song.tempo = c.tempo;
    // openImage is used so that the output rate can be given; options 0x36 and no title buffer.
    ASSERT_EQ(openImage(xmw::write(song).bytes, 0x36, nullptr, c.rate), 0);
    EXPECT_EQ(module.samplesPerTick, c.samplesPerTick) << "tempo " << c.tempo;
  }
}

// The header's speed and tempo are 16-bit fields; the player holds speeds and tempos 1 to 255.
// Each value it does not hold is mended with one warning that names the value read.
TEST_F(XmLoaderTest, HeaderSpeedAndTempoAreMendedAloud) {
  const struct {
    uint16_t speed, tempo;
    uint8_t playedSpeed;
    uint32_t samplesPerTick;
    uint32_t warnings;
  } cases[] = {
      {6, 125, 6, 882, 0}, {1, 1, 1, 110250, 0},    {255, 255, 255, 432, 0},
      {0, 125, 6, 882, 1}, {256, 125, 255, 882, 1}, {0x0106, 125, 255, 882, 1},
      {6, 256, 6, 432, 1}, {6, 0xFFFF, 6, 432, 1},  {300, 1000, 255, 432, 2},
  };
  for (const auto& c : cases) {
    resetMusic();
    xmw::Song song = introLikeSong();
    song.speed = c.speed;
    song.tempo = c.tempo;
    ASSERT_EQ(openSongImage(song), 0) << c.speed << "/" << c.tempo;
    EXPECT_EQ(module.speed, c.playedSpeed) << c.speed << "/" << c.tempo;
    EXPECT_EQ(module.samplesPerTick, c.samplesPerTick) << c.speed << "/" << c.tempo;
    EXPECT_EQ(loadReport.warningCount, c.warnings) << c.speed << "/" << c.tempo;
  }
}

TEST_F(XmLoaderTest, OrderEntriesBeyondThePatternsPlayTheLastPattern) {
  xmw::Song song;
  // With patterns 0 to 5, entries 9 and 255 lie past the last pattern and, like entry 5, play
  // pattern 5.
  song.orders = {9, 0, 5, 255};
  for (int p = 0; p < 6; ++p) song.addPattern(static_cast<uint16_t>(10 + p));
  ASSERT_EQ(openSongImage(song), 0);
  // Patterns 0 to 4 hold 10+11+12+13+14 = 60 rows; at 4 cells a row, pattern 5 begins 240 cells
  // in.
  const int last = (10 + 11 + 12 + 13 + 14) * 4;
  EXPECT_EQ(module.orderRows[0], module.patternBlock + last);
  // Pattern 5 has 10 + 5 = 15 rows.
  EXPECT_EQ(module.orderRowCounts[0], 15);
  EXPECT_EQ(module.orderRows[1], module.patternBlock);
  EXPECT_EQ(module.orderRows[2], module.patternBlock + last);
  EXPECT_EQ(module.orderRows[3], module.patternBlock + last);
}

TEST_F(XmLoaderTest, PatternOf256RowsHasRowCount0) {
  xmw::Song song;
  song.addPattern(256).at(255, 3) = {xmw::note("C-1")};
  ASSERT_EQ(openSongImage(song), 0);
  // The row count is kept in 8 bits, so 256 wraps to 0, yet row 255 is still unpacked below.
  EXPECT_EQ(module.orderRowCounts[0], 0);
  EXPECT_EQ(patternCell(0, 255, 3).flags, CellFlag::kNote | CellFlag::kStart);
}

struct CellCase {
  const char* name;
  std::vector<uint8_t> packed;
  NoteCell expected;  // fields whose flag is clear are expected 0
};

TEST_F(XmLoaderTest, UnpacksAndTranslatesCells) {
  // The short names keep each table row on one line. Trailing fields a row leaves out are zero.
  constexpr uint8_t N = CellFlag::kNote, S = CellFlag::kStart, V = CellFlag::kVolume,
                    C = CellFlag::kVolColEffect, E = CellFlag::kEffect, R = CellFlag::kRestart;
  // A first byte with 0x80 set is a mask, and the fields follow in order: 0x01 note, 0x02
  // instrument, 0x04 volume, 0x08 effect type, 0x10 parameter. For example 0x83 carries a note and
  // an instrument, and 0x98 carries a type and a parameter. A first byte without 0x80 starts a
  // full five-byte cell. Notes are stored one lower, so 0x31 = 49 becomes 48 and 0x60 = 96 becomes
  // 95. Expected values follow field order: flags, note, instrument, volume, volume-column effect
  // and parameter, effect and parameter.
  const CellCase cases[] = {
      {"note C-4 with instrument 2", {0x83, 0x31, 0x02}, {N | S | V, 48, 1, 0xFF}},
      {"note without instrument", {0x81, 0x01}, {N | S, 0, 0xFF}},
      {"note with instrument 0", {0x83, 0x60, 0x00}, {N | S, 95, 0xFF}},
      {"unpacked key-off", {0x61, 0x00, 0x00, 0x00, 0x00}, {N, 96}},
      {"instrument only restarts", {0x82, 0x05}, {V | R, 0, 4, 0xFF}},
      {"note 98 with instrument", {0x83, 98, 0x02}, {V | R, 0, 1, 0xFF}},
      {"note 255", {0x81, 0xFF}, {0}},
      {"volume 0x50", {0x84, 0x50}, {V, 0, 0, 64}},
      {"volume 0x10", {0x84, 0x10}, {V, 0, 0, 0}},
      {"volume replaces the default", {0x87, 0x31, 0x02, 0x30}, {N | S | V, 48, 1, 0x20}},
      {"volume column 0x0F", {0x84, 0x0F}, {0}},
      {"volume column 0x55", {0x84, 0x55}, {0}},
      {"volume column 0x65", {0x84, 0x65}, {C, 0, 0, 0, 10, 0x05}},
      {"volume column 0x75", {0x84, 0x75}, {C, 0, 0, 0, 10, 0x50}},
      {"volume column 0x83", {0x84, 0x83}, {C, 0, 0, 0, 32, 0x03}},
      {"volume column 0x93", {0x84, 0x93}, {C, 0, 0, 0, 31, 0x03}},
      {"volume column 0xA5", {0x84, 0xA5}, {C, 0, 0, 0, 36, 0x50}},
      {"volume column 0xB3", {0x84, 0xB3}, {C, 0, 0, 0, 4, 0x03}},
      {"volume column 0xC8", {0x84, 0xC8}, {C, 0, 0, 0, 8, 0x80}},
      {"volume column 0xD5", {0x84, 0xD5}, {C, 0, 0, 0, 19, 0x05}},
      {"volume column 0xE5", {0x84, 0xE5}, {C, 0, 0, 0, 19, 0x50}},
      {"volume column 0xF4 with a note", {0x85, 0x31, 0xF4}, {N | C, 48, 0xFF, 0, 3, 0x40}},
      {"effect 0 0", {0x98, 0x00, 0x00}, {0}},
      {"arpeggio", {0x98, 0x00, 0x37}, {E, 0, 0, 0, 0, 0, 0, 0x37}},
      {"parameter without type", {0x90, 0x37}, {E, 0, 0, 0, 0, 0, 0, 0x37}},
      {"type without parameter", {0x88, 0x01}, {E, 0, 0, 0, 0, 0, 1, 0}},
      {"note delay", {0x98, 0x0E, 0xD3}, {E, 0, 0, 0, 0, 0, 34, 3}},
      {"fine porta up", {0x98, 0x0E, 0x13}, {E, 0, 0, 0, 0, 0, 22, 3}},
      {"fine volume down", {0x98, 0x0E, 0xB4}, {E, 0, 0, 0, 0, 0, 32, 4}},
      {"pattern loop", {0x98, 0x0E, 0x65}, {E, 0, 0, 0, 0, 0, 28, 5}},
      {"position jump", {0x98, 0x0B, 0x02}, {E, 0, 0, 0, 0, 0, 11, 2}},
      {"tempo", {0x98, 0x0F, 0x7D}, {E, 0, 0, 0, 0, 0, 14, 0x7D}},
      {"global volume slide", {0x98, 0x11, 0x0F}, {E, 0, 0, 0, 0, 0, 16, 0x0F}},
      {"key off at tick", {0x98, 0x14, 0x03}, {E, 0, 0, 0, 0, 0, 17, 3}},
      {"set envelope position", {0x98, 0x15, 0x20}, {E, 0, 0, 0, 0, 0, 18, 0x20}},
      {"panning slide", {0x98, 0x19, 0x40}, {E, 0, 0, 0, 0, 0, 19, 0x40}},
      {"multi retrig", {0x98, 0x1B, 0x83}, {E, 0, 0, 0, 0, 0, 20, 0x83}},
      {"tremor", {0x98, 0x1D, 0x21}, {E, 0, 0, 0, 0, 0, 24, 0x21}},
      {"glissando", {0x98, 0x0E, 0x31}, {E, 0, 0, 0, 0, 0, 25, 1}},
      {"vibrato waveform", {0x98, 0x0E, 0x46}, {E, 0, 0, 0, 0, 0, 26, 6}},
      {"set finetune", {0x98, 0x0E, 0x5C}, {E, 0, 0, 0, 0, 0, 27, 0xC}},
      {"tremolo waveform", {0x98, 0x0E, 0x72}, {E, 0, 0, 0, 0, 0, 29, 2}},
      {"retrigger", {0x98, 0x0E, 0x93}, {E, 0, 0, 0, 0, 0, 30, 3}},
      {"note cut", {0x98, 0x0E, 0xC2}, {E, 0, 0, 0, 0, 0, 33, 2}},
      {"pattern delay", {0x98, 0x0E, 0xE4}, {E, 0, 0, 0, 0, 0, 35, 4}},
      {"E8 dropped", {0x98, 0x0E, 0x84}, {0}},
      {"EF dropped", {0x98, 0x0E, 0xF1}, {0}},
      {"S dropped", {0x98, 0x1C, 0x01}, {0}},
      {"type 0x22 dropped", {0x98, 0x22, 0x01}, {0}},
      {"type 0xFF dropped", {0x98, 0xFF, 0x01}, {0}},
      {"extra fine porta", {0x98, 0x21, 0x13}, {E, 0, 0, 0, 0, 0, 21, 0x13}},
      {"global volume", {0x98, 0x10, 0x20}, {E, 0, 0, 0, 0, 0, 15, 0x20}},
      {"speed", {0x98, 0x0F, 0x03}, {E, 0, 0, 0, 0, 0, 14, 3}},
      {"tone porta clears start", {0x99, 0x31, 0x03, 0x10}, {N | E, 48, 0xFF, 0, 0, 0, 3, 0x10}},
      {"tone porta with instrument restarts it",
       {0x9B, 0x31, 0x02, 0x03, 0x10},
       {N | V | E | R, 48, 1, 0xFF, 0, 0, 3, 0x10}},
      {"tone porta slide clears start", {0x99, 0x31, 0x05, 0x02}, {N | E, 48, 0xFF, 0, 0, 0, 5, 2}},
      {"vibrato in both columns", {0x9C, 0xB3, 0x04, 0x48}, {C, 0, 0, 0, 4, 0x48}},
      {"slide in both columns", {0x9C, 0x64, 0x0A, 0x20}, {C, 0, 0, 0, 10, 0x20}},
      {"different handlers in both", {0x9C, 0xC8, 0x0A, 0x20}, {C | E, 0, 0, 0, 8, 0x80, 10, 0x20}},
      {"unpacked full cell",
       {0x31, 0x02, 0x30, 0x0C, 0x20},
       {N | S | V | E, 48, 1, 0x20, 0, 0, 12, 0x20}},
  };
  // The note rows expect these rules. A note with instrument n stores n - 1 with volume 0xFF, and
  // a note with no instrument, or with instrument 0, stores instrument 0xFF and no volume. Note 97
  // becomes key-off note 96 with only the note flag. An instrument with no note, or with note 98,
  // gives a restart, and note 255 leaves the cell empty.
  for (const CellCase& c : cases) {
    resetMusic();
    ASSERT_EQ(openSongImage(packedSong(c.packed)), 0) << c.name;
    // The volume rows expect these rules. Bytes 0x10 to 0x50 become volume minus 0x10, so 0x50
    // gives 64, and an explicit volume replaces the 0xFF. Bytes 0x0F and 0x55 are dropped. Bytes
    // from 0x60 up become a handler and a parameter, either the low nibble (0x65 gives 10, 0x05)
    // or that nibble shifted up (0x75 gives 10, 0x50). 0xFx and effect types 3 and 5 clear the
    // start flag of a note.
    const NoteCell got = module.patternBlock[0];
    EXPECT_EQ(got.flags, c.expected.flags) << c.name;
    // A field is compared only when its flag is expected, so fields under cleared flags may hold
    // anything.
    auto check = [&](uint8_t flag, uint8_t a, uint8_t b, const char* field) {
      if (c.expected.flags & flag) {
        EXPECT_EQ(a, b) << c.name << ": " << field;
      }
    };
    check(N, got.note, c.expected.note, "note");
    // The instrument matters under either the start flag or the restart flag, so it is checked for
    // both.
    check(S, got.instrument, c.expected.instrument, "instrument");
    check(R, got.instrument, c.expected.instrument, "instrument");
    check(V, got.volume, c.expected.volume, "volume");
    check(C, got.volColEffect, c.expected.volColEffect, "volume-column effect");
    check(C, got.volColParam, c.expected.volColParam, "volume-column parameter");
    // The effect rows expect these rules. Type 0 with parameter 0 is dropped, but a parameter
    // alone keeps effect 0. E subcommands become handlers with the low nibble as parameter, so ED3
    // gives 34, 3, and E8, EF, 0x1C and types from 0x22 up are dropped. When both columns map to
    // one handler, the effect parameter wins in the volume-column slot and the effect flag is
    // cleared, so vibrato 0xB3 with 0x48 gives 4, 0x48.
    check(E, got.effect, c.expected.effect, "effect");
    check(E, got.effectParam, c.expected.effectParam, "effect parameter");
  }
}

TEST_F(XmLoaderTest, KeyOffSkipsItsInstrumentByte) {
  // Two channels: the key-off's instrument byte must not be taken as the next cell's start.
  ASSERT_EQ(openSongImage(packedSong({0x83, 97, 0x03, 0x81, 0x31}, 2)), 0);
  EXPECT_EQ(module.patternBlock[0].flags, CellFlag::kNote);
  EXPECT_EQ(module.patternBlock[0].note, kKeyOffNote);
  EXPECT_EQ(module.patternBlock[1].flags, CellFlag::kNote | CellFlag::kStart);
  EXPECT_EQ(module.patternBlock[1].note, 48);
}

TEST_F(XmLoaderTest, WriterPatternsRoundTrip) {
  // Packed by mask and raw cells give the same unpacked patterns.
  for (xmw::Packing packing : {xmw::Packing::kPacked, xmw::Packing::kRaw}) {
    resetMusic();
    xmw::Song song;
    song.channels = 3;
    xmw::Pattern& p = song.addPattern(4);
    p.packing = packing;
    // Volume 0x40 reads back as 0x30, the column value minus 0x10.
    p.at(0, 0) = {xmw::note("C-4"), 1, 0x40, 0x0C, 0x20};
    p.at(1, 1) = {xmw::kKeyOff};
    p.at(2, 2) = {0, 0, 0x65};
    // B-7 is note 95 (C-4 is 48, twelve notes an octave), and ED2 becomes note delay with
    // parameter 2.
    p.at(3, 0) = {xmw::note("B-7"), 0, 0, 0x0E, 0xD2};
    song.addInstrument().addSample(xmw::Sample::eightBit({1, 2, 3}));
    ASSERT_EQ(openSongImage(song), 0);
    EXPECT_EQ(patternCell(0, 0, 0).flags,
              CellFlag::kNote | CellFlag::kStart | CellFlag::kVolume | CellFlag::kEffect);
    EXPECT_EQ(patternCell(0, 0, 0).volume, 0x30);
    EXPECT_EQ(patternCell(0, 1, 1).note, kKeyOffNote);
    EXPECT_EQ(patternCell(0, 2, 2).volColEffect, Handler::kVolumeSlide);
    EXPECT_EQ(patternCell(0, 3, 0).note, 95);
    EXPECT_EQ(patternCell(0, 3, 0).effect, Handler::kNoteDelay);
    EXPECT_EQ(patternCell(0, 3, 0).effectParam, 2);
    // A cell never written reads back with no flags under both packings.
    EXPECT_EQ(patternCell(0, 3, 1).flags, 0);
  }
}

TEST_F(XmLoaderTest, PatternWithNoPackedDataIsEmpty) {
  xmw::Song song;
  song.channels = 2;
  song.orders = {0, 1};
  // Pattern 0 has no packed data and becomes 8 rows x 2 channels = 16 empty cells, so pattern 1
  // starts at cell 16.
  song.addPattern(8).emptyAsZeroSize = true;
  song.addPattern(2).at(0, 1) = {xmw::note("D-2")};
  ASSERT_EQ(openSongImage(song), 0);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(module.patternBlock[i].flags, 0) << i;
  EXPECT_EQ(module.orderRows[1], module.patternBlock + 16);
  // D-2 is 2 * 12 + 2 = 26.
  EXPECT_EQ(patternCell(16, 0, 1).note, 26);
}

TEST_F(XmLoaderTest, NextPatternIsFoundFromSizesNotFromWhereReadingStopped) {
  xmw::Song song;
  song.channels = 1;
  song.orders = {0, 1, 2};
  // Pattern 0: 2 cells, then 3 bytes that are not read as cells. Pattern 1: a header of 12
  // bytes. Pattern 2: data for 1 of its 3 cells; the others are empty.
  xmw::Pattern& a = song.addPattern(2);
  // Two cells use four bytes and leave 0x81, 0x33, 0x81 unread, so pattern 1 must be found from
  // pattern 0's sizes.
  a.packedData = std::vector<uint8_t>{0x81, 0x31, 0x81, 0x32, 0x81, 0x33, 0x81};
  xmw::Pattern& b = song.addPattern(1);
  // A longer header moves the data, so the loader must skip by the stored header length.
  b.headerLength = 12;
  b.at(0, 0) = {xmw::note("E-1")};
  xmw::Pattern& c = song.addPattern(3);
  c.packedData = std::vector<uint8_t>{0x81, 0x20};
  ASSERT_EQ(openSongImage(song), 0);
  EXPECT_EQ(module.patternBlock[0].note, 48);
  EXPECT_EQ(module.patternBlock[1].note, 49);
  // E-1 is 12 + 4 = 16, and pattern 2's 0x20 = 32 is stored as 31.
  EXPECT_EQ(module.patternBlock[2].note, 16);
  EXPECT_EQ(module.patternBlock[3].note, 31);
  // Pattern 2's data covers only its first cell, so the next two stay empty.
  EXPECT_EQ(module.patternBlock[4].flags, 0);
  EXPECT_EQ(module.patternBlock[5].flags, 0);
}

TEST_F(XmLoaderTest, TitleHandling) {
  const struct {
    std::string stored;
    std::string delivered;
  } cases[] = {
      {"abcde", "abcde"},
      {"a b ", "a b"},
      {"", " "},  // 20 spaces: the first byte is never replaced
      {"twenty characters ok", "twenty characters ok"},
      {"  lead", "  lead"},
  };
  for (const auto& c : cases) {
    resetMusic();
    xmw::Song song = packedSong({});
    song.title = c.stored;
    char title[32];
    // Pre-filling with 'X' shows exactly how many bytes the loader writes: 20 title bytes and a
    // terminator.
    std::memset(title, 'X', sizeof title);
    ASSERT_EQ(openImage(xmw::write(song).bytes, 0x36, title), 0) << c.stored;
    EXPECT_STREQ(title, c.delivered.c_str());
    EXPECT_EQ(title[20], '\0');
    EXPECT_EQ(title[21], 'X') << "nothing is written past the 21st byte";
  }
}

TEST_F(XmLoaderTest, HeaderValuesAreTakenAndMended) {
  const struct {
    const char* name;
    uint16_t songLength;
    uint16_t restart;
    uint8_t expectedLength;
    uint8_t expectedRestart;
  } cases[] = {
      {"plain", 5, 2, 5, 2},
      {"restart past the end", 5, 5, 5, 0},
      {"restart far past the end", 5, 0x103, 5, 0},
      {"256 orders", 256, 0, 255, 0},
      {"long song", 300, 254, 255, 254},
  };
  for (const auto& c : cases) {
    resetMusic();
    xmw::Song song = packedSong({});
    // All 256 order entries are stored, so any length field up to 256 has entries to read.
    song.orders.assign(256, 0);
    song.songLengthField = c.songLength;
    song.restartPosition = c.restart;
    ASSERT_EQ(openSongImage(song), 0) << c.name;
    EXPECT_EQ(module.songLength, c.expectedLength) << c.name;
    EXPECT_EQ(module.restartPosition, c.expectedRestart) << c.name;
  }
}

TEST_F(XmLoaderTest, PatternWithoutRowsBecomesOneEmptyRow) {
  xmw::Song song;
  song.channels = 2;
  song.orders = {0, 1};
  // A pattern of 0 rows becomes one row of two empty cells, so pattern 1 starts at cell 2.
  song.addPattern(0);
  song.addPattern(1).at(0, 0) = {xmw::note("C-2")};
  ASSERT_EQ(openSongImage(song), 0);
  EXPECT_EQ(module.orderRowCounts[0], 1);
  EXPECT_EQ(module.patternBlock[0].flags, 0);
  EXPECT_EQ(module.patternBlock[1].flags, 0);
  EXPECT_EQ(module.orderRows[1], module.patternBlock + 2);
}

// The load report as text: "refused: ..." and "warning: ..." lines.
std::string reportText() {
  std::string text;
  char line[256];
  if (loadReport.refusal.issue != LoadIssue::kNone) {
    describeLoadNote(loadReport.refusal, line, sizeof line);
    text += std::string("refused: ") + line + "\n";
  }
  // warningCount may exceed the stored warnings, so only the first kMaxLoadWarnings are described.
  for (uint32_t i = 0; i < std::min(loadReport.warningCount, kMaxLoadWarnings); ++i) {
    describeLoadNote(loadReport.warnings[i], line, sizeof line);
    text += std::string("warning: ") + line + "\n";
  }
  return text;
}

// Damaged songs: what cannot be played is refused (result 5, nothing allocated, the no-song bit
// set) with the field, its value, its place and the limit; a song whose data ends early or whose
// header claims more than the file holds plays what is there, with a warning for each part left
// out.
TEST_F(XmLoaderTest, DamagedSongsAreRefusedOrPlayedWithExactMessages) {
  // The writer's image gives the offsets of each part, so damage can be aimed at a chosen field.
  const xmw::Image layout = xmw::write(introLikeSong());
  const std::vector<uint8_t>& good = layout.bytes;
  const std::string end = std::to_string(good.size());
  auto at = [](size_t offset) { return std::to_string(offset); };
  // The writer's pattern header is 9 bytes, so this is the first packed byte of pattern 2.
  const size_t pattern2Data = layout.patternOffsets[2] + 9;
  // This is the first data byte of instrument 6's only sample, whose 105 values take one byte
  // each.
  const size_t lastSample = layout.sampleDataOffsets[5][0];
  struct Case {
    const char* name;
    std::vector<uint8_t> image;
    int32_t result;
    std::string report;
  };
  std::vector<Case> cases;
  // Each case copies the good image, applies one change and records the expected result and
  // report.
  auto altered = [&](const char* name, auto change, int32_t result, std::string report) {
    std::vector<uint8_t> image = good;
    change(image);
    cases.push_back({name, std::move(image), result, std::move(report)});
  };
  auto cut = [](size_t size) { return [size](std::vector<uint8_t>& b) { b.resize(size); }; };
  const std::string header = " inside the song header (its fields need 80 bytes)\n";
  const std::string noInstruments =
      "instruments 1 to 6: headers cut or missing (the file ends at byte ";

  // Any image shorter than the 80 header bytes is refused this way, even one cut inside the magic
  // text.
  altered("empty image", cut(0), 5, "refused: the file ends at byte 0," + header);
  altered("cut inside the magic", cut(12), 5, "refused: the file ends at byte 12," + header);
  altered("cut inside the header fields", cut(70), 5,
          "refused: the file ends at byte 70," + header);
  altered(
      "wrong magic", [](auto& b) { b[3] = 'E'; }, 5,
      "refused: not an XM file: no \"Extended Module: \" at byte 0\n");
  altered(
      "no 0x1A", [](auto& b) { b[37] = 0x20; }, 5,
      "refused: not an XM file: byte 37 is 0x20, not 0x1A\n");
  altered(
      "no channels", [](auto& b) { xmw::put16(b, 68, 0); }, 5,
      "refused: song header: 0 channels (field at byte 68); the player holds 1 to 32\n");
  altered(
      "33 channels", [](auto& b) { xmw::put16(b, 68, 33); }, 5,
      "refused: song header: 33 channels (field at byte 68); the player holds 1 to 32\n");
  altered(
      "no patterns", [](auto& b) { xmw::put16(b, 70, 0); }, 5,
      "refused: song header: 0 patterns (field at byte 70); the player holds 1 to 256\n");
  altered(
      "257 patterns", [](auto& b) { xmw::put16(b, 70, 257); }, 5,
      "refused: song header: 257 patterns (field at byte 70); the player holds 1 to 256\n");
  altered(
      "no orders", [](auto& b) { xmw::put16(b, 64, 0); }, 5,
      "refused: song header: song length 0 (field at byte 64); a song needs at least 1 order "
      "entry\n");
  altered(
      "tempo 0", [](auto& b) { xmw::put16(b, 78, 0); }, 5,
      "refused: song header: tempo 0 (field at byte 78); the tempo must be at least 1\n");
  // Unlike tempo 0, tempo 256 and speeds 0 or 256 are mended with a warning and the song opens.
  altered(
      "tempo 256", [](auto& b) { xmw::put16(b, 78, 0x100); }, 0,
      "warning: song header: tempo 256 (field at byte 78); played as tempo 255\n");
  altered(
      "speed 256", [](auto& b) { xmw::put16(b, 76, 0x100); }, 0,
      "warning: song header: speed 256 (field at byte 76); played as speed 255\n");
  altered(
      "speed 0", [](auto& b) { xmw::put16(b, 76, 0); }, 0,
      "warning: song header: speed 0 (field at byte 76); played as speed 6\n");
  // A pattern's row count is the 16-bit field 5 bytes into its header.
  altered(
      "257 rows", [&](auto& b) { xmw::put16(b, layout.patternOffsets[2] + 5, 257); }, 5,
      "refused: pattern 2: 257 rows (field at byte " + at(layout.patternOffsets[2] + 5) +
          "); at most 256\n");
  // An instrument's sample count is the field 27 bytes into its header.
  altered(
      "instrument of 257 samples",
      [&](auto& b) { xmw::put16(b, layout.instrumentOffsets[0] + 27, 257); }, 5,
      "refused: instrument 1: 257 samples (field at byte " + at(layout.instrumentOffsets[0] + 27) +
          "); at most 256 in one instrument\n");

  // Byte 60 holds the header size; with this value no pattern or instrument header lies inside the
  // file.
  altered(
      "header size past the end", [](auto& b) { xmw::put32(b, 60, 0xFFFFFF00u); }, 0,
      "warning: patterns 0 to 5: not in the file (it ends at byte " + end +
          "); played as empty 64-row patterns\nwarning: " + noInstruments + end + "); silent\n");
  altered("cut inside a pattern header", cut(layout.patternOffsets[3] + 6), 0,
          "warning: patterns 3 to 5: not in the file (it ends at byte " +
              at(layout.patternOffsets[3] + 6) + "); played as empty 64-row patterns\nwarning: " +
              noInstruments + at(layout.patternOffsets[3] + 6) + "); silent\n");
  // The missing bytes are the rest of pattern 2's data, patternOffsets[3] - (pattern2Data + 2).
  // Everything after it is missing too.
  altered("cut inside a pattern's data", cut(pattern2Data + 2), 0,
          "warning: pattern 2: data ends " + at(layout.patternOffsets[3] - pattern2Data - 2) +
              " bytes early; rest of pattern empty\nwarning: patterns 3 to 5: not in the file (it "
              "ends at byte " +
              at(pattern2Data + 2) + "); played as empty 64-row patterns\nwarning: " +
              noInstruments + at(pattern2Data + 2) + "); silent\n");
  // Pattern 5's header length points far past the end, so all of its packed data is counted as
  // missing.
  altered(
      "pattern header length past the end",
      [&](auto& b) { xmw::put32(b, layout.patternOffsets[5], 0x7FFFFFFF); }, 0,
      "warning: pattern 5: data ends " +
          at(layout.instrumentOffsets[0] - layout.patternOffsets[5] - 9) +
          " bytes early; rest of pattern empty\nwarning: " + noInstruments + end + "); silent\n");
  // Byte 60's neighbour 72 holds the instrument count; 9 instead of 6 leaves instruments 7 to 9
  // silent.
  altered(
      "instrument count larger than the file", [](auto& b) { xmw::put16(b, 72, 9); }, 0,
      "warning: instruments 7 to 9: headers cut or missing (the file ends at byte " + end +
          "); silent\n");
  altered("cut inside an instrument header", cut(layout.instrumentOffsets[5] + 100), 0,
          "warning: instrument 6: header cut or missing (the file ends at byte " +
              at(layout.instrumentOffsets[5] + 100) + "); silent\n");
  altered(
      "sample count larger than the file",
      [&](auto& b) { xmw::put16(b, layout.instrumentOffsets[5] + 27, 5); }, 0,
      "warning: instrument 6, samples 0 to 4: headers cut (the file ends at byte " + end +
          "); silent\n");
  // 105 - 40 = 65 one-byte values are missing, and the sample keeps 40.
  altered(
      "cut inside sample data", cut(lastSample + 40), 0,
      "warning: instrument 6, sample 0: data ends 65 bytes early; sample shortened to 40 sample "
      "values\n");
  // The song is rebuilt with one more, empty, instrument and its last byte dropped. The report's
  // end of good.size() + 28 shows that the added header takes 29 bytes.
  altered(
      "last byte of an empty last instrument cut",
      [&](auto& b) {
        xmw::Song song = introLikeSong();
        song.addInstrument();
        b = xmw::write(song).bytes;
        b.pop_back();
      },
      0,
      "warning: instrument 7: header cut or missing (the file ends at byte " +
          at(good.size() + 28) + "); silent\n");

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    resetMusic();
    const int32_t result = openImage(c.image);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(reportText(), c.report);
    // 50 ticks x 882 samples = 44100 samples, one second at the default rate.
    if (result == 0) {
      // It plays: a second of ticks runs over whatever was kept.
      rewindSong();
      for (int tick = 0; tick < 50; ++tick) playTick();
      closeSong();
    } else {
      // A refused song allocates nothing and leaves the no-song bit as the only player flag.
      EXPECT_EQ(fake::state().allocationCount, 0) << "refused before any allocation";
      EXPECT_EQ(module.playerFlags, PlayerFlag::kNoSong);
    }
    // Whether refused or played and closed, no block may stay live.
    EXPECT_TRUE(fake::state().liveBlocks.empty());
  }
}

// What is kept of damaged parts: a pattern's cells up to where its data ends, a shortened
// sample's frames, and missing patterns as 64 empty rows.
TEST_F(XmLoaderTest, DamagedPartsKeepWhatTheFileHolds) {
  xmw::Song song;
  song.channels = 2;
  xmw::Pattern& p = song.addPattern(4);
  for (int row = 0; row < 4; ++row)
    p.at(row, 0) = {static_cast<uint8_t>(xmw::note("C-4") + row), 1};
  song.addPattern(8);
  song.orders = {0, 1};
  song.addInstrument().addSample(xmw::Sample::eightBit({1, 1, 1, 1, 1, 1}));
  xmw::Image image = xmw::write(song);
  // Cut after the first two rows' cells of pattern 0: 2 rows x (3-byte note cell + 1-byte
  // empty cell).
  image.bytes.resize(image.patternOffsets[0] + 9 + 8);
  ASSERT_EQ(openImage(image.bytes), 0);
  EXPECT_EQ(module.patternBlock[0].note, 48);
  EXPECT_EQ(module.patternBlock[2].note, 49);
  for (int cell = 4; cell < 8; ++cell) EXPECT_EQ(module.patternBlock[cell].flags, 0) << cell;
  // The row count stays 4 although rows 2 and 3 are empty.
  EXPECT_EQ(module.orderRowCounts[0], 4);
  // Pattern 1 lies past the cut and plays as 64 empty rows.
  EXPECT_EQ(module.orderRowCounts[1], 64);
  EXPECT_EQ(module.instrumentCount, 1u);
  // The instrument header is counted but its sample header is cut, so no sample is kept.
  EXPECT_EQ(module.sampleCount, 0u);
  closeSong();

  resetMusic();
  image = xmw::write(song);
  // Keeping 4 data bytes leaves 4 eight-bit frames and one warning.
  image.bytes.resize(image.sampleDataOffsets[0][0] + 4);
  ASSERT_EQ(openImage(image.bytes), 0);
  ASSERT_EQ(module.sampleCount, 1u);
  EXPECT_EQ(module.sampleRecords[0].end - module.sampleRecords[0].start, 4);
  EXPECT_EQ(loadReport.warningCount, 1u);
}

TEST_F(XmLoaderTest, RefusesMoreThan255SampleRecords) {
  xmw::Song song = packedSong({});
  for (int i = 0; i < 16; ++i) {
    xmw::Instrument& ins = song.addInstrument();
    for (int s = 0; s < 16; ++s) ins.addSample(xmw::Sample::eightBit({1}));
  }
  const xmw::Image image = xmw::write(song);
  // 16 instruments x 16 samples = 256 non-empty samples, one more than the player holds.
  EXPECT_EQ(openImage(image.bytes), 5);  // 256 non-empty samples
  EXPECT_EQ(reportText(), "refused: instrument 16 (header at byte " +
                              std::to_string(image.instrumentOffsets[15]) +
                              "): its samples make 256 non-empty samples; the player holds at "
                              "most 255\n");
  resetMusic();
  // Only non-empty samples count, so clearing the last one leaves 255.
  song.instruments.back().samples.back().values.clear();  // 255 non-empty, one empty
  EXPECT_EQ(openSongImage(song), 0);
  EXPECT_EQ(module.sampleCount, 255u);
  // Instrument 16's first sample record is 15 x 16 = 240.
  EXPECT_EQ(module.instrumentBlock[15].noteSamples[0], 240);
}

TEST_F(XmLoaderTest, InstrumentsBeyondThe255thAreNotRead) {
  xmw::Song song = packedSong({});
  song.instrumentCountField = 300;  // only 2 are stored; the rest cannot be named by a cell
  song.addInstrument().addSample(xmw::Sample::eightBit({1}));
  song.addInstrument().addSample(xmw::Sample::eightBit({2}));
  const size_t size = xmw::write(song).bytes.size();
  // Only 2 of the 255 kept instruments are stored, so 3 to 255 are silent.
  EXPECT_EQ(openSongImage(song), 0);  // the 3rd to 255th lie past the end: silent
  EXPECT_EQ(reportText(),
            "warning: song header: 300 instruments; the player keeps the first 255\n"
            "warning: instruments 3 to 255: headers cut or missing (the file ends at byte " +
                std::to_string(size) + "); silent\n");
  resetMusic();
  // 2 + 253 = 255 stored instruments; the 300 in the field is still capped at 255.
  for (int i = 2; i < 255; ++i) song.addInstrument();
  ASSERT_EQ(openSongImage(song), 0);
  EXPECT_EQ(module.instrumentCount, 255u);
}

TEST_F(XmLoaderTest, AllocationFailureAtEveryBlockLeavesNothing) {
  const std::vector<uint8_t> image = xmw::write(introLikeSong()).bytes;
  ASSERT_EQ(openImage(image), 0);
  // The count taken from a successful open fixes how many allocation points are tried below.
  const int64_t blocks = fake::state().allocationCount;
  ASSERT_EQ(blocks, 4);  // accumulator, patterns, instruments, samples
  for (int64_t failing = 0; failing < blocks; ++failing) {
    resetMusic();
    // A non-null channel reference is planted so that the test can see a failed open clear it.
    module.channels[2].sample = reinterpret_cast<const Sample*>(&image);  // a stale reference
    fake::state().failAllocationAt = failing;
    // Result 4 marks an allocation failure, distinct from the 5 of a refusal.
    EXPECT_EQ(openImage(image), 4) << "block " << failing;
    EXPECT_TRUE(fake::state().liveBlocks.empty()) << "block " << failing;
    EXPECT_EQ(module.playerFlags, PlayerFlag::kNoSong) << "block " << failing;
    EXPECT_EQ(module.patternBlock, nullptr);
    EXPECT_EQ(module.instrumentBlock, nullptr);
    EXPECT_EQ(module.sampleBlock, nullptr);
    EXPECT_EQ(module.mixAccumulator, nullptr);
    EXPECT_EQ(module.channels[2].sample, nullptr);
    EXPECT_EQ(module.orderRows[0], nullptr);
    closeSong();  // nothing to do: no song is open
  }
}

TEST_F(XmLoaderTest, SongDataIsReleasedUnlessKept) {
  const std::vector<uint8_t> good = xmw::write(introLikeSong()).bytes;
  std::vector<uint8_t> bad = good;
  bad[0] = 'x';
  // The cast gives both list elements one pointer type so the braced list can be deduced.
  for (const std::vector<uint8_t>* image :
       {&good, static_cast<const std::vector<uint8_t>*>(&bad)}) {
    resetMusic();
    const int32_t result = openImage(*image, 0x16);  // without the keep option
    // 'x' at byte 0 breaks the magic, so the bad image is refused with 5.
    EXPECT_EQ(result, image == &good ? 0 : 5);
    EXPECT_EQ(fake::state().liveBlocks.size(), image == &good ? 4u : 0u)
        << "the song's own block is given back";
  }
}

// A rate of 0 would divide by zero at the first tick; an amplification above 1024 would overflow
// the mixer's signed products. Both are refused before anything is opened, and the song data is
// given back as with every other result.
TEST_F(XmLoaderTest, RefusesRateZeroAndAmplificationsBeyondTheMixersProducts) {
  struct ArgumentCase {
    uint32_t rate, amplification;
    int32_t result;
  };
  // 1024 is the highest accepted amplification, and 0 is accepted.
  const ArgumentCase cases[] = {
      {0, 7, OpenResult::kNoOutputRate},
      {0, 5000, OpenResult::kNoOutputRate},
      {44100, 1025, OpenResult::kAmplificationTooHigh},
      {44100, 0xFFFFFFFFu, OpenResult::kAmplificationTooHigh},
      {44100, 1024, OpenResult::kOpened},
      {8000, 0, OpenResult::kOpened},
  };
  const std::vector<uint8_t> image = xmw::write(introLikeSong()).bytes;
  for (const ArgumentCase& c : cases) {
    resetMusic();
    EXPECT_EQ(openImage(image, 0x16, nullptr, c.rate, c.amplification), c.result)
        << "rate " << c.rate << " amplification " << c.amplification;
    if (c.result != OpenResult::kOpened) {
      EXPECT_TRUE(fake::state().liveBlocks.empty()) << "the song data is given back";
      EXPECT_EQ(module.playerFlags, PlayerFlag::kNoSong);
    } else {
      // An accepted amplification is stored unchanged.
      EXPECT_EQ(module.amplification, c.amplification);
    }
  }
}

TEST_F(XmLoaderTest, CloseSongReleasesEverythingAndForgetsReferences) {
  ASSERT_EQ(openSongImage(introLikeSong()), 0);
  // Channel 0 is given references into the song, as if it were playing.
  module.channels[0].sample = module.sampleRecords;
  module.channels[0].instrument = module.instrumentBlock;
  module.channels[0].flags = ChannelFlag::kActive;
  closeSong();
  EXPECT_TRUE(fake::state().liveBlocks.empty());
  EXPECT_EQ(module.playerFlags & PlayerFlag::kNoSong, PlayerFlag::kNoSong);
  EXPECT_EQ(module.channels[0].sample, nullptr);
  EXPECT_EQ(module.channels[0].instrument, nullptr);
  // Closing clears the channel's flags as well as its references.
  EXPECT_EQ(module.channels[0].flags, 0);
  closeSong();  // a second close does nothing
  EXPECT_TRUE(fake::state().liveBlocks.empty());
}

TEST_F(XmLoaderTest, OpeningAgainClosesTheFirstSongAndClearsChannelReferences) {
  ASSERT_EQ(openSongImage(introLikeSong()), 0);
  module.channels[7].sample = module.sampleRecords + 3;
  module.channels[7].delayedCell = module.patternBlock;
  module.channels[7].instrumentIndex = 4;
  module.channels[7].volume = 40;
  ASSERT_EQ(openSongImage(introLikeSong()), 0);
  // Four live blocks rather than eight show that the first song's blocks were released.
  EXPECT_EQ(fake::state().liveBlocks.size(), 4u);
  EXPECT_EQ(module.channels[7].sample, nullptr);
  EXPECT_EQ(module.channels[7].delayedCell, nullptr);
  EXPECT_EQ(module.channels[7].instrumentIndex, 4) << "effect memories and values stay";
  EXPECT_EQ(module.channels[7].volume, 40);
}

TEST_F(XmLoaderTest, OutputOptionsSetTheirFlags) {
  // Option bits 0x33 set exactly these three flags and leave the no-song bit clear.
  ASSERT_EQ(openImage(xmw::write(introLikeSong()).bytes, 0x33), 0);
  EXPECT_EQ(module.playerFlags,
            PlayerFlag::kStereo | PlayerFlag::k16Bit | PlayerFlag::kHighPriority);
  // 0x20 alone sets none of the output flags.
  ASSERT_EQ(openImage(xmw::write(introLikeSong()).bytes, 0x20), 0);
  EXPECT_EQ(module.playerFlags, 0);
}

}  // namespace
