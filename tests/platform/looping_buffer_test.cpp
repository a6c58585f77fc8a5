// The looping buffer on small made-up buffers: what an advance copies, where the play position
// ends, which notifications it reports in which order, and what a notification's wake-up may do.
#include "platform/looping_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <ostream>
#include <vector>

#include "platform/auto_reset_event.h"

namespace {

// Byte k of the fixture's buffer holds the value k, so a correct copy from play position s must
// produce (s + i) % 8 at output index i.
constexpr uint32_t kSize = 8;
constexpr uint32_t kHalf = kSize / 2;

// Two events as a backend registers them: the start (offset 0) and the middle.
EventObject startEvent;
EventObject middleEvent;

// What the reports saw: the offset of each notification reached, and the play position and
// the bytes copied so far when it was reported.
struct Seen {
  LoopingBuffer* buffer = nullptr;
  std::vector<uint32_t> offsets;
  std::vector<uint32_t> positions;
  int stopAfter = -1;     // answer false at this report (0-based); -1 never
  uint8_t rewriteTo = 0;  // when not 0, the report rewrites the whole buffer with this value
};

// Used as the notification callback. It logs each reported offset together with the play position
// at that moment, and can rewrite the buffer. It returns false only on the report whose 0-based
// index equals stopAfter; with stopAfter 1, the first report returns true and the second returns
// false.
bool record(void* context, const SoundNotifyPosition& n) {
  auto* seen = static_cast<Seen*>(context);
  seen->offsets.push_back(n.offset);
  seen->positions.push_back(seen->buffer->playPosition);
  if (seen->rewriteTo != 0) {
    // Every byte is rewritten, including bytes already copied, so the output shows exactly which
    // bytes the advance read after the report.
    for (uint32_t i = 0; i < seen->buffer->size; ++i) seen->buffer->memory[i] = seen->rewriteTo;
  }
  return static_cast<int>(seen->offsets.size()) - 1 != seen->stopAfter;
}

struct Fixture {
  // Notifications sit at offsets 0 and 4. seen.buffer points at this object's own buffer, so a
  // copy of the Fixture would still report the original's play position.
  Fixture() : bytes(kSize) {
    std::iota(bytes.begin(), bytes.end(), uint8_t{0});
    buffer = loopingBufferOver(bytes.data(), kSize);
    const SoundNotifyPosition positions[2] = {{0, &startEvent}, {kHalf, &middleEvent}};
    setLoopNotifications(buffer, 2, positions);
    seen.buffer = &buffer;
  }
  std::vector<uint8_t> bytes;
  LoopingBuffer buffer;
  Seen seen;
};

struct AdvanceCase {
  const char* name;
  uint32_t start;
  uint32_t bytes;
  std::vector<uint32_t> reached;  // offsets, in order
  uint32_t end;
};

std::ostream& operator<<(std::ostream& out, const AdvanceCase& c) {
  return out << c.name;
}

class AdvanceTest : public ::testing::TestWithParam<AdvanceCase> {};

TEST_P(AdvanceTest, CopiesFromThePlayPositionAndReportsEachOffsetReached) {
  const AdvanceCase& c = GetParam();
  Fixture f;
  f.buffer.playPosition = c.start;
  // The extra byte is a sentinel: it must still read 0xEE after the advance.
  std::vector<uint8_t> out(c.bytes + 1, 0xEE);
  EXPECT_EQ(advanceLoop(f.buffer, c.bytes, out.data(), record, &f.seen), c.bytes);
  EXPECT_EQ(f.seen.offsets, c.reached);
  // When a report is made, the play position already equals the notification's offset.
  EXPECT_EQ(f.seen.positions, c.reached);  // each is reported with the position at its offset
  EXPECT_EQ(f.buffer.playPosition, c.end);
  for (uint32_t i = 0; i < c.bytes; ++i) ASSERT_EQ(out[i], (c.start + i) % kSize) << i;
  EXPECT_EQ(out[c.bytes], 0xEE);  // nothing written past the bytes asked for
}

// Traces: acrossTheEnd goes 6 → 10, reaches the wrap at 8 (offset 0) and ends at 2.
// twiceRoundFromOddPlace goes 3 → 20, passing 4, 8, 12, 16 and 20, and ends at 20 % 8 = 4.
// Starting on an offset does not report it; only reaching it does.
INSTANTIATE_TEST_SUITE_P(
    Moves, AdvanceTest,
    ::testing::Values(
        AdvanceCase{"nothing", 0, 0, {}, 0}, AdvanceCase{"shortOfTheMiddle", 0, 3, {}, 3},
        AdvanceCase{"toTheMiddle", 0, kHalf, {kHalf}, kHalf},
        AdvanceCase{"fromTheMiddleOnNotReportedAgain", kHalf, 1, {}, kHalf + 1},
        AdvanceCase{"roundOnce", 0, kSize, {kHalf, 0}, 0},
        AdvanceCase{"acrossTheEnd", 6, 4, {0}, 2},
        AdvanceCase{"twiceRoundFromOddPlace", 3, 2 * kSize + 1, {kHalf, 0, kHalf, 0, kHalf}, kHalf},
        AdvanceCase{"toTheEndExactly", 5, 3, {0}, 0}),
    [](const ::testing::TestParamInfo<AdvanceCase>& info) { return info.param.name; });

// The advance copies bytes 0..3, reports offset 4, and the report rewrites memory, so bytes 4 and
// 5 come out as 0x77.
TEST(LoopingBuffer, WhatANotificationWakesRewritesOnlyWhatFollowsIt) {
  Fixture f;
  f.seen.rewriteTo = 0x77;
  std::vector<uint8_t> out(6);
  ASSERT_EQ(advanceLoop(f.buffer, 6, out.data(), record, &f.seen), 6u);
  EXPECT_EQ(out, (std::vector<uint8_t>{0, 1, 2, 3, 0x77, 0x77}));
}

// Moving 2 → 8 reports 4 and then 0. The second report returns false, so 6 bytes are moved, the
// position stops at 0, and out[6] is never written.
TEST(LoopingBuffer, AStopFromANotificationEndsTheAdvanceThere) {
  Fixture f;
  f.buffer.playPosition = 2;
  f.seen.stopAfter = 1;  // at the second report: offset 0
  std::vector<uint8_t> out(20, 0xEE);
  EXPECT_EQ(advanceLoop(f.buffer, 20, out.data(), record, &f.seen), 6u);
  EXPECT_EQ(f.seen.offsets, (std::vector<uint32_t>{kHalf, 0}));
  EXPECT_EQ(f.buffer.playPosition, 0u);
  EXPECT_EQ(out[5], 7);
  EXPECT_EQ(out[6], 0xEE);
}

// With no output, 13 bytes from 0 still reach 4, 8 (offset 0) and 12, ending at 13 % 8 = 5.
TEST(LoopingBuffer, MovesWithoutCopyingWhenThereIsNowhereToCopyTo) {
  Fixture f;
  EXPECT_EQ(advanceLoop(f.buffer, 13, nullptr, record, &f.seen), 13u);
  EXPECT_EQ(f.seen.offsets, (std::vector<uint32_t>{kHalf, 0, kHalf}));
  EXPECT_EQ(f.buffer.playPosition, 5u);
}

// A default LoopingBuffer keeps no notification and moves 0 of the 100 bytes asked for, without a
// single report.
TEST(LoopingBuffer, AnEmptyBufferNeitherMovesNorReports) {
  LoopingBuffer empty;
  Seen seen;
  seen.buffer = &empty;
  const SoundNotifyPosition start{0, &startEvent};
  setLoopNotifications(empty, 1, &start);
  EXPECT_EQ(empty.notificationCount, 0u);
  EXPECT_EQ(advanceLoop(empty, 100, nullptr, record, &seen), 0u);
  EXPECT_TRUE(seen.offsets.empty());
}

// Only a notification whose offset equals the play position is reported. Position 1 reports
// nothing and returns true. At position 4 the report is index 1, which equals stopAfter, so the
// call returns false.
TEST(LoopingBuffer, PlayingStartsByReportingTheNotificationsAtThePlayPosition) {
  Fixture f;
  EXPECT_TRUE(reportLoopNotificationsHere(f.buffer, record, &f.seen));
  f.buffer.playPosition = 1;
  EXPECT_TRUE(reportLoopNotificationsHere(f.buffer, record, &f.seen));
  f.buffer.playPosition = kHalf;
  f.seen.stopAfter = 1;
  EXPECT_FALSE(reportLoopNotificationsHere(f.buffer, record, &f.seen));
  EXPECT_EQ(f.seen.offsets, (std::vector<uint32_t>{0, kHalf}));
}

// Offset kSize is out of range and dropped. Then the first two in-range entries (6 and 1) are kept
// in the given order, and 2 is dropped. A count of 0 clears them all.
TEST(LoopingBuffer, KeepsTheFirstTwoNotificationsInsideTheBuffer) {
  Fixture f;
  const SoundNotifyPosition positions[4] = {
      {kSize, &startEvent}, {6, &middleEvent}, {1, &startEvent}, {2, &middleEvent}};
  setLoopNotifications(f.buffer, 4, positions);
  ASSERT_EQ(f.buffer.notificationCount, 2u);
  EXPECT_EQ(f.buffer.notifications[0].offset, 6u);
  EXPECT_EQ(f.buffer.notifications[0].event, &middleEvent);
  EXPECT_EQ(f.buffer.notifications[1].offset, 1u);
  setLoopNotifications(f.buffer, 0, positions);
  EXPECT_EQ(f.buffer.notificationCount, 0u);
}

// A region is inside when offset + length does not exceed the size, so an empty region at kSize
// counts. 0xFFFFFFFF + 2 would wrap to 1 in 32 bits, yet it must be refused.
TEST(LoopingBuffer, LocksOnlyRegionsInsideTheBuffer) {
  struct LockCase {
    uint32_t offset;
    uint32_t length;
    bool inside;
  };
  const LockCase cases[] = {
      {0, kSize, true},  {kHalf, kHalf, true}, {kSize, 0, true},
      {1, kSize, false}, {kSize, 1, false},    {0xFFFFFFFFu, 2, false},
  };
  Fixture f;
  for (const LockCase& c : cases) {
    // The outputs start at non-null, non-zero values, so a failed lock is seen to write nullptr
    // and 0.
    void* region = &f;
    uint32_t length = 99;
    EXPECT_EQ(lockLoopRegion(f.buffer, c.offset, c.length, &region, &length), c.inside ? 0 : -1)
        << c.offset << "+" << c.length;
    EXPECT_EQ(region, c.inside ? f.bytes.data() + c.offset : nullptr);
    EXPECT_EQ(length, c.inside ? c.length : 0u);
  }
}

}  // namespace
