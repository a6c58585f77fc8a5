// The pitch table and the oscillator waveforms.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "music/module.h"
#include "music/player.h"
#include "support/music_fixtures.h"

namespace {

// Each test reads the pitch table and the waveform tables already present in module when its body
// starts; only the last test builds them a second time.
class PlayerTablesTest : public MusicTest {};

TEST_F(PlayerTablesTest, PitchTableEntries) {
  // Entry 68: 8363 x 2^(68/1536) = 8623.61 rounds to 8624 and 8624 / 16 = 539; rounding the
  // quotient once would give 538.
  const struct {
    int index;
    uint32_t rate;
  } cases[] = {{0, 522},     {1, 522},      {68, 539},      {128, 553},
               {1535, 1044}, {1536, 1045},  {6143, 8359},   {6144, 8363},
               {6145, 8366}, {7680, 16726}, {15487, 566802}};
  // Index 6144 holds 8363 itself, and every 1536 steps doubles or halves the rate: index 1536,
  // four octaves down, is about 8363 / 8 = 1045, and index 7680 is 2 x 8363 = 16726.
  for (const auto& c : cases) EXPECT_EQ(module.pitchTable[c.index], c.rate) << "index " << c.index;
}

TEST_F(PlayerTablesTest, PitchTableRisesByAnOctaveEvery1536Steps) {
  for (int n = 1; n < kPitchTableSize; ++n) {
    // This check allows neighbours to be equal: entries 0 and 1 are both 522.
    ASSERT_GE(module.pitchTable[n], module.pitchTable[n - 1]) << n;
  }
  // Stepping by 997 checks a spread of indices from 1536 to the table's end. The tolerance of 1
  // allows for each entry being rounded on its own.
  for (int n = 1536; n < kPitchTableSize; n += 997) {
    const double doubled = 2.0 * module.pitchTable[n - 1536];
    EXPECT_NEAR(static_cast<double>(module.pitchTable[n]), doubled, 1.0) << n;
  }
}

TEST_F(PlayerTablesTest, Waveforms) {
  const struct {
    int table, i, value;
  } cases[] = {
      {0, 0, 0},      {0, 1, 6},      {0, 2, 13},     {0, 32, 180},  {0, 64, 255},   {0, 96, 180},
      {0, 128, 0},    {0, 160, -180}, {0, 192, -255}, {0, 255, -6},  {1, 0, 255},    {1, 127, 255},
      {1, 128, -255}, {1, 255, -255}, {2, 0, 0},      {2, 1, -2},    {2, 127, -254}, {2, 128, 255},
      {2, 255, 1},    {3, 0, 0},      {3, 1, 2},      {3, 127, 254}, {3, 128, -255}, {3, 255, -1},
  };
  for (const auto& c : cases) {
    // Table 0 is 0 at indices 0 and 128 and reaches +255 at 64 and -255 at 192. Table 1 holds +255
    // for the first half and -255 for the second. Tables 2 and 3 are ramps of opposite sign that
    // jump across zero at index 128.
    EXPECT_EQ(module.waveformTables[c.table][c.i], c.value) << "table " << c.table << " at " << c.i;
  }
}

TEST_F(PlayerTablesTest, SecondBuildWritesTheSameValues) {
  // The heap copy keeps the tables from the first build. Comparing the raw bytes with memcmp fails
  // if even one entry differs after the rebuild.
  auto first = std::make_unique<Module>(module);
  buildPlayerTables();
  EXPECT_EQ(std::memcmp(first->pitchTable, module.pitchTable, sizeof module.pitchTable), 0);
  EXPECT_EQ(std::memcmp(first->waveformTables, module.waveformTables, sizeof module.waveformTables),
            0);
}

}  // namespace
