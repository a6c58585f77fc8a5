// The frame-rate measurement: frames composed per second to the figure the status line shows.
#include <gtest/gtest.h>

#include <string>

#include "display/number_format.h"
#include "platform/fake/fake_platform.h"
#include "shell/shell_state.h"
#include "support/system_reset.h"

namespace {

struct RateCase {
  uint32_t frames;
  uint32_t elapsed;
  const char* shown;  // the ten digits of the figure
};

class MeasureRateTest : public ::testing::TestWithParam<RateCase> {
 protected:
  void SetUp() override { resetSystem(); }
};

TEST_P(MeasureRateTest, ShowsTheRatePlusOne) {
  const RateCase& c = GetParam();
  shellState.lastMeasureTime = 5000;
  shellState.frameCount = c.frames;
  fake::state().time = 5000 + c.elapsed;
  measureRate();
  EXPECT_EQ(std::string(DigitBuffer, 10), c.shown);
  EXPECT_EQ(shellState.frameCount, 0u);
  EXPECT_EQ(shellState.lastMeasureTime, 5000 + c.elapsed);
}

INSTANTIATE_TEST_SUITE_P(
    Rates, MeasureRateTest,
    ::testing::Values(RateCase{59, 1000, "0000000060"}, RateCase{60, 1000, "0000000061"},
                      RateCase{119, 1000, "0000000120"}, RateCase{1000, 1000, "0000001001"},
                      // The quotient is truncated: 121 frames in 2001 ms is 60 per second.
                      RateCase{121, 2001, "0000000061"}, RateCase{0, 1000, "0000000001"}));

TEST(MeasureRateWaitTest, DoesNothingWithinASecondOfTheLastMeasurement) {
  resetSystem();
  shellState.lastMeasureTime = 5000;
  shellState.frameCount = 80;
  fake::state().time = 5999;
  measureRate();
  EXPECT_EQ(shellState.frameCount, 80u);
  EXPECT_EQ(std::string(DigitBuffer, 10), "0000000000");
}

TEST(MeasureRateWaitTest, TheFirstFrameShowsOneAndTheClockWrapIsHarmless) {
  resetSystem();
  // The clock counts from system start: the first measurement sees one frame over a long time.
  fake::state().time = 3600000;
  shellState.frameCount = 1;
  measureRate();
  EXPECT_EQ(std::string(DigitBuffer, 10), "0000000001");

  // A measurement across the 32-bit wrap takes the unsigned difference.
  shellState.lastMeasureTime = 0xFFFFFE00u;
  shellState.frameCount = 90;
  fake::state().time = 0x000001E8u;  // 1000 ms later
  measureRate();
  EXPECT_EQ(std::string(DigitBuffer, 10), "0000000091");
}

}  // namespace
