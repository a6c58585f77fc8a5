// Display set-up: the mode table walk, the mode text, the geometry, and each fatal failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "display/display_state.h"
#include "display/info_bar.h"
#include "display/info_font.h"
#include "intro/frame.h"
#include "platform/fake/fake_platform.h"
#include "platform/fake/fake_sound.h"
#include "platform/win.h"
#include "shell/shell_state.h"
#include "support/system_reset.h"

namespace {

// Runs the start-up, whose display set-up chooses the mode and whose info-bar geometry follows the
// intro's depth; returns the exit code or -1.
int64_t setUp() {
  // The fake platform models a process exit as a thrown ProcessExit, so a fatal path reaches the
  // test as its exit code instead of ending the test run.
  try {
    startIntro();
  } catch (const ProcessExit& e) {
    return e.code;
  }
  // A start-up that returns normally gives -1, which the mode tests expect; the fatal tests
  // separately check that kFatalExitCode is not 0.
  return -1;
}

// Any nonzero byte counts as an expanded font, so the display-only test needs the table to read
// all zero until the start-up's font step runs.
bool fontExpanded() {
  return std::any_of(ExpandedFont, ExpandedFont + kExpandedFontBytes, [](uint8_t b) { return b; });
}

// One row of the mode walk: accepted is what the fake display takes. For example, when it accepts
// 320x240x24 and 640x480x32, the walk is refused 320x240x32 and then takes 320x240x24, so two
// modes are tried and the depth gives 3 bytes per pixel.
struct ModeCase {
  std::set<fake::Mode> accepted;
  fake::Mode chosen;
  // Eleven characters with the trailing space, matching modeTextLength.
  const char* modeText;
  int32_t frameDepth;
  int32_t bytesPerPixel;
  size_t tried;
};

class ModeChoiceTest : public ::testing::TestWithParam<ModeCase> {
 protected:
  void SetUp() override {
    resetSystem();
    // Start-up runs without sound, so only the display and intro steps matter here.
    shellState.noSound = 1;
  }
};

TEST_P(ModeChoiceTest, TakesTheFirstAcceptedEntry) {
  const ModeCase& c = GetParam();
  fake::state().acceptedModes = c.accepted;
  EXPECT_EQ(setUp(), -1);
  EXPECT_EQ(fake::state().modesTried.size(), c.tried);
  EXPECT_EQ(displayState.modeWidth, c.chosen.width);
  EXPECT_EQ(displayState.modeHeight, c.chosen.height);
  EXPECT_EQ(displayState.modeDepth, c.chosen.bitsPerPixel);
  // The first 17 characters are the version prefix followed by the 11-character mode text.
  EXPECT_EQ(std::string(infoBar.statusText, 17), std::string(" V" VABRIX_VERSION " ") + c.modeText);
  EXPECT_EQ(infoBar.modeTextLength, 11);
  EXPECT_EQ(frameInfo.depth, c.frameDepth);
  EXPECT_EQ(displayState.bytesPerPixel, c.bytesPerPixel);
  // A band and a row both span 320 pixels, e.g. 4 x 320 = 1280 bytes at 32 bits.
  EXPECT_EQ(displayState.bandBytes, c.bytesPerPixel * 320);
  EXPECT_EQ(displayState.rowStride, c.bytesPerPixel * 320);
  EXPECT_EQ(fake::state().colourFills, 1);  // the new primary surface is cleared
  EXPECT_TRUE(fontExpanded());
  EXPECT_TRUE(fake::state().messageBoxes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Displays, ModeChoiceTest,
    ::testing::Values(
        ModeCase{{{320, 240, 32}, {640, 480, 32}}, {320, 240, 32}, "320X240X32 ", 32, 4, 1},
        ModeCase{{{320, 240, 24}, {640, 480, 32}}, {320, 240, 24}, "320X240X24 ", 24, 3, 2},
        ModeCase{{{640, 480, 32}, {640, 480, 24}}, {640, 480, 32}, "640X480X32 ", 32, 4, 3},
        ModeCase{{{640, 480, 24}}, {640, 480, 24}, "640X480X24 ", 24, 3, 4}));

struct FatalCase {
  const char* name;
  void (*arrange)();
  const char* message;
};

class FatalSetUpTest : public ::testing::TestWithParam<FatalCase> {
 protected:
  void SetUp() override { resetSystem(); }
};

TEST_P(FatalSetUpTest, ShowsTheMessageReleasesAndExitsWithFailure) {
  // Makes exactly one step of the fake platform fail before the start-up runs.
  GetParam().arrange();
  // A failure is never reported as success: not the last message's wParam (0 at set-up).
  EXPECT_EQ(setUp(), static_cast<int64_t>(kFatalExitCode));
  EXPECT_NE(kFatalExitCode, 0u);
  const fake::State& s = fake::state();
  ASSERT_EQ(s.messageBoxes.size(), 1u);
  EXPECT_EQ(s.messageBoxes[0].text, GetParam().message);
  EXPECT_EQ(s.messageBoxes[0].caption, "** VABRIX LOADER ERROR**");
  // After the message box everything taken so far is released and the exit state is -1.
  EXPECT_EQ(shellState.exitState, -1);
  EXPECT_EQ(displayState.directDraw, nullptr);
  EXPECT_EQ(displayState.primary, nullptr);
  EXPECT_EQ(frameInfo.buffer, nullptr);  // the intro was never initialised
}

// The third argument names each case after its step; a missing window is expected to surface as
// the cooperative-level failure.
INSTANTIATE_TEST_SUITE_P(
    Steps, FatalSetUpTest,
    ::testing::Values(FatalCase{"create", [] { fake::state().failCreate = -1; },
                                "FATAL: UNABLE TO CREATE DiRECTDRAW OBJECT."},
                      FatalCase{"cooperative", [] { fake::state().failCooperative = -1; },
                                "FATAL: UNABLE TO SET COOPERATiVE LEVEL."},
                      FatalCase{"missingWindow", [] { fake::state().failWindowCreation = true; },
                                "FATAL: UNABLE TO SET COOPERATiVE LEVEL."},
                      FatalCase{"mode", [] { fake::state().acceptedModes.clear(); },
                                "FATAL: UNABLE TO SET DiSPLAY MODE."},
                      FatalCase{"primary", [] { fake::state().failPrimary = -1; },
                                "FATAL: UNABLE TO CREATE PRiMARY SURFACE."}),
    [](const ::testing::TestParamInfo<FatalCase>& info) { return info.param.name; });

// The display set-up takes the display and nothing else: the song, the intro, the info bar's
// geometry, the font and the thread priority are the start-up's later steps.
TEST(DisplaySetUpTest, TakesTheDisplayOnly) {
  resetSystem();
  // setUpDisplay is called alone here, so the test creates the window the full start-up would
  // otherwise provide.
  shellState.window = winCreateWindow(kWindowClassName, kWindowTitle, nullptr);
  setUpDisplay();
  EXPECT_EQ(displayState.modeDepth, 32u);
  EXPECT_NE(displayState.primary, nullptr);
  EXPECT_FALSE(fake::sound().deviceOpen);
  EXPECT_EQ(frameInfo.buffer, nullptr);
  // Still 0 because the info-bar geometry that sets it is a later start-up step.
  EXPECT_EQ(displayState.bytesPerPixel, 0);
  EXPECT_FALSE(fontExpanded());
  EXPECT_EQ(fake::state().threadPriorityRaises, 0);
  EXPECT_TRUE(fake::state().messageBoxes.empty());
}

// A zero code returns before any message box or exit state change.
TEST(FatalCheckTest, ReturnsAtOnceForAZeroCode) {
  resetSystem();
  fatalCheck(0, "FATAL: UNABLE TO CREATE PALETTE.");
  EXPECT_TRUE(fake::state().messageBoxes.empty());
  EXPECT_EQ(shellState.exitState, 0);
}

}  // namespace
