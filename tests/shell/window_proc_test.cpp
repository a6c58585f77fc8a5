// Input through the window procedure: the exit state machine, the info-bar switch, -nok, and
// the messages that take the default path.
#include <gtest/gtest.h>

#include "display/info_bar.h"
#include "platform/fake/fake_platform.h"
#include "shell/shell_state.h"
#include "support/system_reset.h"

namespace {

// Calls the window procedure directly with the shell's window handle and a zero lParam, and
// returns its result.
intptr_t send(uint32_t message, uintptr_t wParam = 0) {
  return windowProc(shellState.window, message, wParam, 0);
}

class WindowProcTest : public ::testing::Test {
 protected:
  void SetUp() override { resetSystem(); }
};

// One transition: the exit state before, the message and its key, the noKeys flag, and the exit
// state expected after.
struct ExitCase {
  int32_t before;
  uint32_t message;
  uintptr_t key;
  int32_t noKeys;
  int32_t after;
};

class ExitStateTest : public ::testing::TestWithParam<ExitCase> {
 protected:
  void SetUp() override { resetSystem(); }
};

// Every transition case also expects the procedure to return 0 for its message.
TEST_P(ExitStateTest, FollowsTheTransitionTable) {
  const ExitCase& c = GetParam();
  shellState.exitState = c.before;
  shellState.noKeys = c.noKeys;
  EXPECT_EQ(send(c.message, c.key), 0);
  EXPECT_EQ(shellState.exitState, c.after);
}

// Traced through the cases: Escape gives 1 only from state 0, a left release gives 2 and a right
// release gives 3 from any state, and noKeys blocks all three.
INSTANTIATE_TEST_SUITE_P(
    Transitions, ExitStateTest,
    ::testing::Values(ExitCase{0, WM_KEYDOWN, VK_ESCAPE, 0, 1}, ExitCase{0, WM_LBUTTONUP, 0, 0, 2},
                      ExitCase{0, WM_RBUTTONUP, 0, 0, 3},
                      // Mouse releases overwrite a pending request; keys are ignored then.
                      ExitCase{1, WM_LBUTTONUP, 0, 0, 2}, ExitCase{2, WM_RBUTTONUP, 0, 0, 3},
                      ExitCase{3, WM_LBUTTONUP, 0, 0, 2}, ExitCase{2, WM_KEYDOWN, VK_ESCAPE, 0, 2},
                      // Other keys, PAUSE included, do nothing.
                      ExitCase{0, WM_KEYDOWN, VK_PAUSE, 0, 0}, ExitCase{0, WM_KEYDOWN, 'A', 0, 0},
                      // -nok: nothing at all.
                      ExitCase{0, WM_KEYDOWN, VK_ESCAPE, 1, 0}, ExitCase{0, WM_LBUTTONUP, 0, 1, 0},
                      ExitCase{0, WM_RBUTTONUP, 0, 1, 0},
                      // Presses take the default path and change nothing.
                      ExitCase{0, WM_LBUTTONDOWN, 0, 0, 0}));

// Space's effect on the info bar, given its on flag, slide direction and slide rows; the rows are
// never expected to change.
struct SwitchCase {
  int32_t barOn, slideDirection, slideRows;
  int32_t barOnAfter, slideDirectionAfter;
};

class InfoBarSwitchTest : public ::testing::TestWithParam<SwitchCase> {
 protected:
  void SetUp() override { resetSystem(); }
};

TEST_P(InfoBarSwitchTest, SpaceActsByDirectionAndRows) {
  const SwitchCase& c = GetParam();
  infoBar.barOn = c.barOn;
  infoBar.slideDirection = c.slideDirection;
  infoBar.slideRows = c.slideRows;
  send(WM_KEYDOWN, VK_SPACE);
  EXPECT_EQ(infoBar.barOn, c.barOnAfter);
  EXPECT_EQ(infoBar.slideDirection, c.slideDirectionAfter);
  EXPECT_EQ(infoBar.slideRows, c.slideRows);
}

// Per the table: at 0 rows, direction 1 turns the bar off, and direction 0 or -1 becomes 1. At 10
// rows, direction 1 becomes -1. At 1, 4 or 5 rows, or at 10 rows with direction 0, nothing
// changes. With the bar off, Space turns it on.
INSTANTIATE_TEST_SUITE_P(Table, InfoBarSwitchTest,
                         ::testing::Values(SwitchCase{0, 1, 0, 1, 1}, SwitchCase{1, 1, 0, 0, 1},
                                           SwitchCase{1, 1, 10, 1, -1}, SwitchCase{1, 1, 5, 1, 1},
                                           SwitchCase{1, 1, 1, 1, 1}, SwitchCase{1, 0, 0, 1, 1},
                                           SwitchCase{1, -1, 0, 1, 1}, SwitchCase{1, -1, 4, 1, -1},
                                           SwitchCase{1, 0, 10, 1, 0}));

// The bar stays off both under noKeys and while an exit request (state 1) is pending.
TEST_F(WindowProcTest, SpaceIsIgnoredUnderNokAndAfterAnExitRequest) {
  shellState.noKeys = 1;
  send(WM_KEYDOWN, VK_SPACE);
  EXPECT_EQ(infoBar.barOn, 0);
  shellState.noKeys = 0;
  shellState.exitState = 1;
  send(WM_KEYDOWN, VK_SPACE);
  EXPECT_EQ(infoBar.barOn, 0);
}

// With a shown bar at 10 rows, an exit request sets the slide direction to 0 and also clears the
// pause flag.
TEST_F(WindowProcTest, AnExitRequestStartsSlidingAShownBarOut) {
  infoBar.barOn = 1;
  infoBar.slideRows = 10;
  shellState.paused = 1;
  send(WM_KEYDOWN, VK_ESCAPE);
  EXPECT_EQ(infoBar.slideDirection, 0);
  EXPECT_EQ(shellState.paused, 0);
}

// With the bar off, the direction keeps its reset value of 1.
TEST_F(WindowProcTest, AnExitRequestLeavesAnOffBarAlone) {
  send(WM_RBUTTONUP);
  EXPECT_EQ(infoBar.slideDirection, 1);
  EXPECT_EQ(infoBar.barOn, 0);
}

// Activating and deactivating both hide the pointer and take focus, so the two calls give a
// focusCount of 2.
TEST_F(WindowProcTest, ActivationSetsTheFlagAndHidesThePointerEitherWay) {
  send(WM_ACTIVATEAPP, 1);
  EXPECT_EQ(shellState.active, 1);
  EXPECT_TRUE(fake::state().cursorHidden);
  fake::state().cursorHidden = false;
  send(WM_ACTIVATEAPP, 0);
  EXPECT_EQ(shellState.active, 0);
  EXPECT_TRUE(fake::state().cursorHidden);
  EXPECT_EQ(fake::state().focusCount, 2);
}

TEST_F(WindowProcTest, SystemKeysAndTheMenuKeyGetNoDefaultProcessing) {
  send(WM_SYSKEYDOWN, VK_MENU);
  send(WM_SYSKEYDOWN, VK_F10);
  send(WM_SYSCOMMAND, SC_KEYMENU);
  send(WM_SYSCOMMAND, SC_KEYMENU | 0x10000);  // only the low 16 bits are compared
  EXPECT_TRUE(fake::state().defaultHandled.empty());
  // Any other command takes the default path.
  send(WM_SYSCOMMAND, SC_KEYMENU | 0x0001);
  // Two system commands outside the menu-key value reach the default procedure, one entry each.
  send(WM_SYSCOMMAND, 0xF020);
  EXPECT_EQ(fake::state().defaultHandled.size(), 2u);
}

// Paint is counted once and answered with 0, without the default procedure.
TEST_F(WindowProcTest, PaintIsSatisfiedWithoutDefaultProcessing) {
  EXPECT_EQ(send(WM_PAINT), 0);
  EXPECT_EQ(fake::state().paintCount, 1);
  EXPECT_TRUE(fake::state().defaultHandled.empty());
}

}  // namespace
