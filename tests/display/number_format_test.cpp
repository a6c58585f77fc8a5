// The two decimal formatters.
#include "display/number_format.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// formatDigits always writes exactly ten characters into DigitBuffer, padding with zeros on the
// left, so the largest 32-bit value fills every digit and 0 gives ten zeros.
TEST(FormatDigitsTest, WritesTenZeroPaddedDigits) {
  formatDigits(61);
  EXPECT_EQ(std::string(DigitBuffer, 10), "0000000061");
  formatDigits(4294967295u);
  EXPECT_EQ(std::string(DigitBuffer, 10), "4294967295");
  formatDigits(0);
  EXPECT_EQ(std::string(DigitBuffer, 10), "0000000000");
}

struct AppendCase {
  uint32_t value;
  const char* text;
};

class AppendNumberTest : public ::testing::TestWithParam<AppendCase> {};

// Only the value mod 10000 is written, with leading zeros dropped: 12345 gives "2345", 10020 gives
// "0020", trimmed to "20", and 0 and 10000 both give nothing, so the returned end equals out.
TEST_P(AppendNumberTest, WritesTheLastFourDigitsWithoutLeadingZeros) {
  char out[16];
  // The '#' fill lets the check after the call see any byte written past the returned end.
  std::fill(std::begin(out), std::end(out), '#');
  char* end = appendNumber(GetParam().value, out);
  EXPECT_EQ(std::string(out, end), GetParam().text);
  EXPECT_EQ(*end, '#');  // nothing written past the returned position
}

INSTANTIATE_TEST_SUITE_P(Values, AppendNumberTest,
                         ::testing::Values(AppendCase{320, "320"}, AppendCase{240, "240"},
                                           AppendCase{640, "640"}, AppendCase{480, "480"},
                                           AppendCase{32, "32"}, AppendCase{24, "24"},
                                           AppendCase{7, "7"}, AppendCase{0, ""},
                                           AppendCase{10000, ""}, AppendCase{12345, "2345"},
                                           AppendCase{10020, "20"}));

}  // namespace
