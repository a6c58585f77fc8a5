// The one command-line option: where it is read, what matches, and what is ignored.
#include <gtest/gtest.h>

#include <string>

#include "platform/fake/fake_platform.h"
#include "shell/shell_state.h"
#include "support/system_reset.h"

namespace {

// One command line, with the noSound and noKeys flags expected after the scan and whether the scan
// should end the process by showing help.
struct OptionCase {
  const char* commandLine;
  int noSound;
  int noKeys;
  bool help;
};

class OptionScanTest : public ::testing::TestWithParam<OptionCase> {
 protected:
  void SetUp() override { resetSystem(); }
};

// Help ends the process by throwing ProcessExit, which is caught here. The code starts at 99 only
// so that it differs from the 0 a help exit must give.
TEST_P(OptionScanTest, ReadsOnlyTheFirstOptionAfterTheQuotedPath) {
  const OptionCase& c = GetParam();
  fake::state().commandLine = c.commandLine;
  bool exited = false;
  uint32_t code = 99;
  try {
    scanOptions();
  } catch (const ProcessExit& e) {
    exited = true;
    code = e.code;
  }
  EXPECT_EQ(shellState.noSound, c.noSound);
  EXPECT_EQ(shellState.noKeys, c.noKeys);
  EXPECT_EQ(exited, c.help);
  if (c.help) {
    EXPECT_EQ(code, 0u);
    ASSERT_EQ(fake::state().messageBoxes.size(), 1u);
    EXPECT_EQ(fake::state().messageBoxes[0].text, kHelpText);
    EXPECT_EQ(fake::state().messageBoxes[0].caption, "VABRIX iNTRO LOADER");
    // Help is answered before any window is created.
    EXPECT_FALSE(fake::state().windowCreated);
  } else {
    EXPECT_TRUE(fake::state().messageBoxes.empty());
  }
}

// The cases show that only the first option counts ("-nos -nok" sets only noSound). Matching is
// case-sensitive ("-NOS" sets nothing), and "-nosound" matches as "-nos". A path without opening
// quotes yields no option.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, OptionScanTest,
    ::testing::Values(OptionCase{"\"C:\\vabrix.exe\" -nos", 1, 0, false},
                      OptionCase{"\"C:\\vabrix.exe\" -nok", 0, 1, false},
                      OptionCase{"\"C:\\vabrix.exe\" -nos -nok", 1, 0, false},
                      OptionCase{"\"C:\\vabrix.exe\" -nok -nos", 0, 1, false},
                      OptionCase{"\"C:\\vabrix.exe\" -nosound", 1, 0, false},
                      OptionCase{"\"C:\\vabrix.exe\" -h", 0, 0, true},
                      OptionCase{"\"C:\\vabrix.exe\" -?", 0, 0, true},
                      OptionCase{"\"C:\\vabrix.exe\" -help", 0, 0, true},
                      OptionCase{"\"C:\\vabrix.exe\" -NOS", 0, 0, false},
                      OptionCase{"\"C:\\vabrix.exe\" -no", 0, 0, false},
                      OptionCase{"\"C:\\vabrix.exe\"", 0, 0, false},
                      OptionCase{"\"C:\\vabrix.exe\" ", 0, 0, false},
                      OptionCase{"C:\\vabrix.exe -nos", 0, 0, false}, OptionCase{"", 0, 0, false},
                      // Any one character separates the path from the option.
                      OptionCase{"\"C:\\vabrix.exe\"x-nos", 1, 0, false},
                      // The first quote after the start ends the path, wherever it is.
                      OptionCase{"\"a\" b\" -nos", 0, 0, false}));

// The opening quote is at index 0. With 511 p's the closing quote is at index 512 and is found;
// with 512 p's it is at index 513, beyond the search, and no option is read.
TEST(OptionScanLimitTest, LooksAtNoMoreThan512CharactersForTheClosingQuote) {
  resetSystem();
  const std::string within = "\"" + std::string(511, 'p') + "\" -nos";
  fake::state().commandLine = within;
  scanOptions();
  EXPECT_EQ(shellState.noSound, 1);

  // The reset clears the noSound set by the first scan, so the 0 below comes from the second scan
  // alone.
  resetSystem();
  const std::string beyond = "\"" + std::string(512, 'p') + "\" -nos";
  fake::state().commandLine = beyond;
  scanOptions();
  EXPECT_EQ(shellState.noSound, 0);
}

}  // namespace
