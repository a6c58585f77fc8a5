// The song position: row and order advance, restart, 256-row patterns, speed, pattern breaks.
#include <gtest/gtest.h>

#include <ostream>
#include <utility>
#include <vector>

#include "music/module.h"
#include "music/tick_engine.h"
#include "support/tick_driver.h"

using namespace tick_driver;

namespace {

using RowAt = std::pair<int, int>;  // order index, row

// resetMusic runs both before and after each test because module, playedRow and the channels are
// shared by every test here.
class TickPosition : public ::testing::Test {
 protected:
  void SetUp() override { resetMusic(); }
  void TearDown() override { resetMusic(); }
};

// Marks every row of pattern p with a volume that names it: p x 8 + row (rows below 8).
void markRows(xmw::Pattern& pattern, int p) {
  // A volume byte of 0x10 + v shows up as channel volume v. For example, pattern 1 row 1 writes
  // 0x19, which reads back as 9. Keeping to 8 rows keeps each pattern's values apart from the next
  // pattern's.
  for (int row = 0; row < pattern.rows && row < 8; ++row) {
    pattern.at(row, 0).volume = static_cast<uint8_t>(0x10 + p * 8 + row);
  }
}

// The rows played by the next `ticks` ticks, one entry per row start.
std::vector<RowAt> rowsPlayed(int ticks) {
  std::vector<RowAt> rows;
  for (int i = 0; i < ticks; ++i) {
    // The countdown is read before the call. A countdown of 1 means this call starts a row, and
    // playedRow then names that row.
    const bool rowStart = module.tickCountdown == 1;
    playTick();
    if (rowStart) rows.emplace_back(playedRow.order, playedRow.row);
  }
  return rows;
}

// Calls of playTick from one row start to the next, for the next `rows` rows.
std::vector<int> rowLengths(int rows) {
  std::vector<int> lengths;
  for (int r = 0; r < rows; ++r) {
    int calls = 0;
    do {
      playTick();
      ++calls;
    } while (module.tickCountdown != 1 && calls < 1000);
    lengths.push_back(calls);
  }
  return lengths;
}

TEST_F(TickPosition, FirstTickPlaysRowZeroAndTheNextRowStartsOnTheSeventhCall) {
  xmw::Song song = basicSong(1, 4);
  song.patterns[0].at(0, 0) = {xmw::note("C-4"), 1};
  song.patterns[0].at(1, 0) = {xmw::note("D-4")};
  ASSERT_NO_FATAL_FAILURE(openForTicks(song));

  // At the default speed of 6, the first call plays row 0 and leaves a countdown of 6. Five more
  // calls stay on row 0, and the seventh plays row 1. Note 48 is C-4 and note 50 is D-4.
  runTicks(1);
  EXPECT_EQ(playedRow.order, 0);
  EXPECT_EQ(playedRow.row, 0);
  EXPECT_EQ(module.tickCountdown, 6);
  EXPECT_EQ(channel(0).note, 48);
  runTicks(5);
  EXPECT_EQ(playedRow.row, 0);
  EXPECT_EQ(channel(0).note, 48);
  runTicks(1);
  EXPECT_EQ(playedRow.row, 1);
  EXPECT_EQ(channel(0).note, 50);
}

TEST_F(TickPosition, OrdersAdvanceAndTheSongContinuesAtTheRestartPosition) {
  xmw::Song song = basicSong(1, 3);
  song.speed = 1;
  song.addPattern(2);
  song.addPattern(1);
  song.orders = {0, 1, 2};
  song.restartPosition = 1;
  for (int p = 0; p < 3; ++p) markRows(song.patterns[p], p);
  ASSERT_NO_FATAL_FAILURE(openForTicks(song));

  // Order 0 plays pattern 0's three rows, order 1 plays pattern 1's two rows, and order 2 plays
  // pattern 2's single row. After the last order the song returns to order 1, the restart
  // position, rather than to order 0.
  const std::vector<RowAt> expected = {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1},
                                       {2, 0}, {1, 0}, {1, 1}, {2, 0}, {1, 0}};
  std::vector<RowAt> played;
  std::vector<int> volumes;
  for (size_t i = 0; i < expected.size(); ++i) {
    runTicks(1);
    played.emplace_back(playedRow.order, playedRow.row);
    volumes.push_back(channel(0).volume);
  }
  EXPECT_EQ(played, expected);
  // The cells applied are those of the row reported.
  EXPECT_EQ(volumes, (std::vector<int>{0, 1, 2, 8, 9, 16, 8, 9, 16, 8}));
}

TEST_F(TickPosition, APatternOf256RowsPlaysEveryRow) {
  xmw::Song song = basicSong(1, 256);
  song.speed = 1;
  song.addPattern(2);
  song.orders = {0, 1};
  // These mark the last row of the long pattern and the first row of the next one. At speed 1, 259
  // calls cover all 256 rows, then rows 0 and 1 of order 1, then order 0 again.
  song.patterns[0].at(255, 0).volume = 0x10 + 55;
  song.patterns[1].at(0, 0).volume = 0x10 + 7;
  ASSERT_NO_FATAL_FAILURE(openForTicks(song));

  const std::vector<RowAt> played = rowsPlayed(259);
  ASSERT_EQ(played.size(), 259u);
  for (int row = 0; row < 256; ++row) ASSERT_EQ(played[row], RowAt(0, row)) << row;
  EXPECT_EQ(played[256], RowAt(1, 0));
  EXPECT_EQ(played[257], RowAt(1, 1));
  EXPECT_EQ(played[258], RowAt(0, 0));
}

TEST_F(TickPosition, RowOf256RowPatternCarriesItsCells) {
  xmw::Song song = basicSong(1, 256);
  song.speed = 1;
  song.patterns[0].at(255, 0).volume = 0x10 + 55;
  ASSERT_NO_FATAL_FAILURE(openForTicks(song));
  // At speed 1, 256 calls play rows 0 to 255, so the last call applies row 255. Its volume byte
  // 0x10 + 55 reads back as 55.
  runTicks(256);
  EXPECT_EQ(playedRow.row, 255);
  EXPECT_EQ(channel(0).volume, 55);
}

struct SpeedCase {
  uint8_t parameter;
  std::vector<int> rowLengths;  // of rows 0, 1 and 2
};

void PrintTo(const SpeedCase& c, std::ostream* os) {
  *os << "F" << std::hex << int{c.parameter};
}

class SetSpeed : public TickPosition, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(SetSpeed, SetsTheCurrentAndFollowingRowLengths) {
  xmw::Song song = basicSong(1, 4);
  // The cell carries effect 0x0F with the case's parameter on row 0.
  song.patterns[0].at(0, 0) = {0, 0, 0, 0x0F, GetParam().parameter};
  ASSERT_NO_FATAL_FAILURE(openForTicks(song));
  // Parameters 1 to 0x1F become the ticks per row, starting with the row that carries the effect.
  // From 0x20 up, every row keeps the default 6.
  EXPECT_EQ(rowLengths(3), GetParam().rowLengths);
}

INSTANTIATE_TEST_SUITE_P(Parameters, SetSpeed,
                         ::testing::Values(SpeedCase{0x03, {3, 3, 3}}, SpeedCase{0x01, {1, 1, 1}},
                                           SpeedCase{0x1F, {31, 31, 31}},
                                           // 32 and above set the tempo: the rows keep their
                                           // ticks (speed 0 ends the song: EffectSet tests).
                                           SpeedCase{0x20, {6, 6, 6}}, SpeedCase{0x7D, {6, 6, 6}},
                                           SpeedCase{0xFF, {6, 6, 6}}));

TEST_F(TickPosition, SetSpeedInALaterRowTakesEffectInThatRow) {
  xmw::Song song = basicSong(1, 4);
  song.patterns[0].at(1, 0) = {0, 0, 0, 0x0F, 0x02};
  ASSERT_NO_FATAL_FAILURE(openForTicks(song));
  // Row 0 runs at the default 6. Row 1, which carries F02, already lasts 2, and so does every row
  // after it.
  EXPECT_EQ(rowLengths(3), (std::vector<int>{6, 2, 2}));
  EXPECT_EQ(module.speed, 2);
}

struct BreakCase {
  const char* name;
  uint16_t targetRows;  // rows of the pattern broken into
  uint8_t parameter;
  std::vector<RowAt> after;  // rows played after the breaking row
};

void PrintTo(const BreakCase& c, std::ostream* os) {
  *os << c.name;
}

class PatternBreak : public TickPosition, public ::testing::WithParamInterface<BreakCase> {};

// Order 0 plays pattern 0 (4 rows, a break in row 1); order 1 plays the target pattern.
TEST_P(PatternBreak, GoesToTheTargetRowOfTheNextOrderEntry) {
  const BreakCase& c = GetParam();
  xmw::Song song = basicSong(1, 4);
  song.speed = 1;
  song.addPattern(c.targetRows);
  song.orders = {0, 1};
  song.patterns[0].at(1, 0) = {0, 0, 0, 0x0D, c.parameter};
  ASSERT_NO_FATAL_FAILURE(openForTicks(song));
  // played[0] is row 0 and played[1] is the breaking row 1, so the target rows begin at played[2].
  const std::vector<RowAt> played = rowsPlayed(2 + static_cast<int>(c.after.size()));
  EXPECT_EQ(played[1], RowAt(0, 1));
  // For the LastRow case, 0x3F is row 63 of a 64-row pattern. Once that row plays, the pattern is
  // over and the song wraps to order 0.
  EXPECT_EQ(std::vector<RowAt>(played.begin() + 2, played.end()), c.after);
}

INSTANTIATE_TEST_SUITE_P(Targets, PatternBreak,
                         ::testing::Values(
                             // The parameter is a plain byte: D10 is row 16.
                             BreakCase{"Row16", 64, 0x10, {{1, 16}, {1, 17}}},
                             BreakCase{"LastRow", 64, 0x3F, {{1, 63}, {0, 0}}},
                             // At or past the pattern's end: row 0, and the whole pattern plays.
                             BreakCase{"PastTheEnd", 64, 0x40, {{1, 0}, {1, 1}}},
                             BreakCase{"RowFiveOfEight", 8, 0x05, {{1, 5}, {1, 6}, {1, 7}, {0, 0}}},
                             // Into a pattern of 256 rows: row 0 starts the whole pattern.
                             BreakCase{"FirstRowOf256", 256, 0x00, {{1, 0}, {1, 1}, {1, 2}}},
                             BreakCase{"Row16Of256", 256, 0x10, {{1, 16}, {1, 17}}},
                             BreakCase{"LastRowOf256", 256, 0xFF, {{1, 255}, {0, 0}}}),
                         [](const ::testing::TestParamInfo<BreakCase>& info) {
                           return info.param.name;
                         });

TEST_F(TickPosition, BreakToRowZeroOfA256RowPatternPlaysAll256Rows) {
  xmw::Song song = basicSong(1, 2);
  song.speed = 1;
  song.addPattern(256);
  song.orders = {0, 1};
  song.patterns[0].at(0, 0) = {0, 0, 0, 0x0D, 0x00};
  ASSERT_NO_FATAL_FAILURE(openForTicks(song));
  const std::vector<RowAt> played = rowsPlayed(258);
  // played[0] is the breaking row itself, row 0 of order 0. The next 256 entries are every row of
  // order 1.
  for (int row = 0; row < 256; ++row) ASSERT_EQ(played[1 + row], RowAt(1, row)) << row;
  EXPECT_EQ(played[257], RowAt(0, 0));
}

TEST_F(TickPosition, BreakOnTheLastOrderGoesToTheRestartPosition) {
  xmw::Song song = basicSong(1, 4);
  song.speed = 1;
  song.addPattern(4);
  song.addPattern(4);
  song.orders = {0, 1, 2};
  song.restartPosition = 1;
  song.patterns[2].at(1, 0) = {0, 0, 0, 0x0D, 0x00};
  ASSERT_NO_FATAL_FAILURE(openForTicks(song));
  const std::vector<RowAt> played = rowsPlayed(12);
  // Entries 0 to 7 are the four rows each of orders 0 and 1. Entry 9 is the breaking row of the
  // last order, and the break lands on row 0 of restart position 1.
  EXPECT_EQ(played[8], RowAt(2, 0));
  EXPECT_EQ(played[9], RowAt(2, 1));
  EXPECT_EQ(played[10], RowAt(1, 0));
  EXPECT_EQ(played[11], RowAt(1, 1));
}

TEST_F(TickPosition, TwoBreaksInOneRowMoveTheOrderOnceAndTheLastTargetWins) {
  // Channels 1 and 4 of row 2 both carry a break. Order 1 row 5 shows that channel 4's target is
  // used and that the order moves by only one.
  xmw::Song song = basicSong(5, 8);
  song.speed = 1;
  song.addPattern(8);
  song.addPattern(8);
  song.orders = {0, 1, 2};
  song.patterns[0].at(2, 1) = {0, 0, 0, 0x0D, 0x00};
  song.patterns[0].at(2, 4) = {0, 0, 0, 0x0D, 0x05};
  song.patterns[1].at(5, 3).volume = 0x10 + 33;
  ASSERT_NO_FATAL_FAILURE(openForTicks(song));
  const std::vector<RowAt> played = rowsPlayed(5);
  EXPECT_EQ(played[2], RowAt(0, 2));
  EXPECT_EQ(played[3], RowAt(1, 5));
  EXPECT_EQ(played[4], RowAt(1, 6));
  EXPECT_EQ(channel(3).volume, 33);  // row 5's cells were played
  // The break flag is cleared once the jump has been taken.
  EXPECT_EQ(module.playerFlags & PlayerFlag::kPatternBreak, 0);
}

TEST_F(TickPosition, ChannelsAfterTheBreakingOneStillPlayTheirCellOfTheRow) {
  xmw::Song song = basicSong(3, 4);
  song.speed = 1;
  song.addPattern(4);
  song.orders = {0, 1};
  // The break sits on channel 0 with target row 2. Channel 2's volume on the same row is still
  // applied.
  song.patterns[0].at(1, 0) = {0, 0, 0, 0x0D, 0x02};
  song.patterns[0].at(1, 2).volume = 0x10 + 21;
  ASSERT_NO_FATAL_FAILURE(openForTicks(song));
  runTicks(2);
  EXPECT_EQ(channel(2).volume, 21);
  // The flag stays set from the breaking row until the next row starts.
  EXPECT_NE(module.playerFlags & PlayerFlag::kPatternBreak, 0);
  runTicks(1);
  EXPECT_EQ(playedRow.order, 1);
  EXPECT_EQ(playedRow.row, 2);
}

}  // namespace
