// Scenarios through the real entry and main loop on the fake platform: start-up, pacing,
// the exit paths and the exit codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "display/display_state.h"
#include "display/info_font.h"
#include "display/number_format.h"
#include "intro/composer.h"
#include "intro/frame.h"
#include "music/module.h"
#include "platform/fake/fake_platform.h"
#include "platform/fake/fake_sound.h"
#include "shell/shell_state.h"
#include "support/system_reset.h"

namespace {

class MainLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetSystem();
    fake::state().commandLine = "\"vabrix\" -nos";
  }

  // Calls step once, the first time the given number of frames has been presented.
  void atFrame(uint64_t frame, std::function<void()> step) {
    fake::state().onIdle = [frame, step, done = false]() mutable {
      if (!done && fake::state().presented >= frame) {
        done = true;
        step();
      }
    };
  }
};

TEST_F(MainLoopTest, EscPresentsOneMoreFrameThenShutsDownInOrder) {
  uint64_t presentedAtEsc = 0;
  atFrame(3, [&] {
    presentedAtEsc = fake::state().presented;
    fake::post(WM_KEYDOWN, VK_ESCAPE);
  });
  const uint32_t code = runIntroToExit();
  const fake::State& s = fake::state();
  EXPECT_EQ(code, static_cast<uint32_t>(VK_ESCAPE));  // wParam of the last message taken
  EXPECT_EQ(s.presented, presentedAtEsc + 1);
  EXPECT_EQ(shellState.exitState, -1);
  // Shutdown: black fill, window hidden, surface and display released.
  EXPECT_EQ(s.colourFills, 2);
  EXPECT_TRUE(std::all_of(s.surface.begin(), s.surface.end(), [](uint8_t b) { return b == 0; }));
  EXPECT_TRUE(s.windowHidden);
  EXPECT_TRUE(s.primaryReleased);
  EXPECT_TRUE(s.displayReleased);
  EXPECT_EQ(displayState.primary, nullptr);
  EXPECT_EQ(displayState.directDraw, nullptr);
}

TEST_F(MainLoopTest, AMouseReleaseEndsWithTheReleaseMessagesParameter) {
  atFrame(1, [] {
    fake::post(WM_KEYDOWN, VK_ESCAPE);
    fake::post(WM_LBUTTONUP, 0);
  });
  EXPECT_EQ(runIntroToExit(), 0u);
  EXPECT_EQ(fake::state().presented, 2u);
}

TEST_F(MainLoopTest, StartUpRegistersShowsAndTakesTheFirstMode) {
  atFrame(1, [] { fake::post(WM_KEYDOWN, VK_ESCAPE); });
  runIntroToExit();
  const fake::State& s = fake::state();
  EXPECT_EQ(s.className, "VABRIX iNTRO LOADER");
  EXPECT_EQ(s.iconResource, 200u);
  EXPECT_TRUE(s.windowShown);
  EXPECT_TRUE(s.cursorHidden);
  EXPECT_EQ(s.threadPriorityRaises, 1);
  ASSERT_EQ(s.modesTried.size(), 1u);
  EXPECT_EQ(s.modesTried[0], (fake::Mode{320, 240, 32}));
  EXPECT_EQ(frameInfo.depth, 32);
  EXPECT_EQ(displayState.bytesPerPixel, 4);
  EXPECT_EQ(displayState.rowStride, 1280);
  EXPECT_EQ(displayState.bandBytes, 1280);
}

TEST_F(MainLoopTest, AnInactiveApplicationComposesNothingUntilReactivated) {
  int phase = 0;
  int lastWait = 0;
  uint64_t presentedWhenInactive = 0;
  fake::state().onIdle = [&] {
    fake::State& s = fake::state();
    if (phase == 0 && s.presented >= 2) {
      phase = 1;
      fake::post(WM_ACTIVATEAPP, 0);
      // An exit request while inactive waits for reactivation.
      fake::post(WM_KEYDOWN, VK_ESCAPE);
    } else if (phase == 1 && s.waitCount > lastWait) {
      // Called from the loop's wait: wake it with a message, and reactivate after three waits.
      lastWait = s.waitCount;
      presentedWhenInactive = s.presented;
      if (s.waitCount >= 3) {
        phase = 2;
        fake::post(WM_ACTIVATEAPP, 1);
      } else {
        fake::post(WM_PAINT);
      }
    }
  };
  runIntroToExit();
  const fake::State& s = fake::state();
  EXPECT_GE(s.waitCount, 3);
  EXPECT_EQ(presentedWhenInactive, 2u);
  EXPECT_EQ(s.presented, 3u);  // one frame after reactivation, then the shutdown
  EXPECT_TRUE(s.displayReleased);
}

TEST_F(MainLoopTest, DestroyShutsDownAtOnceWithoutAnotherFrame) {
  atFrame(2, [] { fake::post(WM_DESTROY); });
  EXPECT_EQ(runIntroToExit(), 0u);
  EXPECT_EQ(fake::state().presented, 2u);
  EXPECT_TRUE(fake::state().displayReleased);
  EXPECT_EQ(fake::state().colourFills, 2);
}

TEST_F(MainLoopTest, ACloseCommandEndsThroughDestroyEvenUnderNok) {
  fake::state().commandLine = "\"vabrix\" -nok";
  atFrame(1, [] {
    fake::post(WM_KEYDOWN, VK_ESCAPE);  // ignored under -nok
    fake::post(WM_SYSCOMMAND, SC_CLOSE);
  });
  EXPECT_EQ(runIntroToExit(), static_cast<uint32_t>(SC_CLOSE));
  EXPECT_EQ(fake::state().presented, 1u);
  EXPECT_TRUE(fake::state().displayReleased);
}

TEST_F(MainLoopTest, AQuitMessageEndsAtOnceWithoutShutdown) {
  atFrame(1, [] { fake::post(WM_QUIT, 42); });
  EXPECT_EQ(runIntroToExit(), 42u);
  EXPECT_EQ(fake::state().colourFills, 1);
  EXPECT_FALSE(fake::state().displayReleased);
  EXPECT_FALSE(fake::state().windowHidden);
}

// Each refresh composes the frames the display says are due (none on some refreshes of a fast
// display, several on a slow one) and presents once: the last frame composed, or the one on
// screen again. The intro's frames are counted by the relief's frame counter.
TEST_F(MainLoopTest, EachRefreshComposesTheFramesDueAndPresentsTheLast) {
  fake::State& s = fake::state();
  s.framesDue = {1, 0, 0, 3, 2, 0, 1};
  std::vector<int32_t> composedAtPresent;
  std::vector<std::vector<uint8_t>> shown;
  s.onPresent = [&] {
    composedAtPresent.push_back(bumpFrame);
    shown.push_back(s.surface);
  };
  atFrame(7, [] { fake::post(WM_KEYDOWN, VK_ESCAPE); });
  EXPECT_EQ(runIntroToExit(), static_cast<uint32_t>(VK_ESCAPE));
  // 1, 1, 1, 4, 6, 6, 7, then one more (due 1 once the script has run out) with the exit hook.
  EXPECT_EQ(composedAtPresent, (std::vector<int32_t>{1, 1, 1, 4, 6, 6, 7, 8}));
  EXPECT_EQ(s.framesPerSecondAsked, 60u);  // the shell asks for targetRate
  ASSERT_EQ(shown.size(), 8u);
  EXPECT_EQ(shown[1], shown[0]);  // nothing due: the same picture again
  EXPECT_EQ(shown[2], shown[0]);
  EXPECT_NE(shown[3], shown[2]);
  EXPECT_NE(shown[4], shown[3]);
  EXPECT_EQ(shown[5], shown[4]);
  EXPECT_EQ(s.verticalBlanks, 8);  // every refresh waited for, also those with nothing new
}

// The status line's figure is the frames composed per second, not the refreshes: three frames at
// each of 20 refreshes a second read 60 (the figure shows the rate plus one).
TEST_F(MainLoopTest, TheStatusFigureCountsComposedFrames) {
  fake::State& s = fake::state();
  s.framesDue = std::deque<uint32_t>(60, 3);
  s.onPresent = [&] { s.time += 50; };
  atFrame(45, [] { fake::post(WM_KEYDOWN, VK_ESCAPE); });
  runIntroToExit();
  EXPECT_EQ(std::string(DigitBuffer, 10), "0000000061");
}

// An exit request during a catch-up: the first frame composed makes it final, no more are
// composed, and that frame is presented before the shutdown.
TEST_F(MainLoopTest, AnExitRequestEndsACatchUpAfterItsFirstFrame) {
  fake::State& s = fake::state();
  s.framesDue = {1, 5};
  std::vector<int32_t> composedAtPresent;
  s.onPresent = [&] { composedAtPresent.push_back(bumpFrame); };
  atFrame(1, [] { fake::post(WM_KEYDOWN, VK_ESCAPE); });
  runIntroToExit();
  EXPECT_EQ(composedAtPresent, (std::vector<int32_t>{1, 2}));
  EXPECT_TRUE(s.displayReleased);
}

// With no frame due an exit request waits for the next refresh that has one.
TEST_F(MainLoopTest, AnExitRequestWaitsForTheNextFrameDue) {
  fake::State& s = fake::state();
  s.framesDue = {1, 0, 0, 1};
  atFrame(1, [] { fake::post(WM_KEYDOWN, VK_ESCAPE); });
  runIntroToExit();
  EXPECT_EQ(s.presented, 4u);
  EXPECT_EQ(bumpFrame, 2);
}

TEST_F(MainLoopTest, ARefusedDisplayShowsTheFatalBoxAndTouchesNoSound) {
  fake::state().commandLine = "\"vabrix\"";
  fake::state().acceptedModes.clear();
  EXPECT_EQ(runIntroToExit(), kFatalExitCode);
  const fake::State& s = fake::state();
  ASSERT_EQ(s.messageBoxes.size(), 1u);
  EXPECT_EQ(s.messageBoxes[0].text, "FATAL: UNABLE TO SET DiSPLAY MODE.");
  EXPECT_EQ(s.messageBoxes[0].caption, "** VABRIX LOADER ERROR**");
  EXPECT_EQ(s.modesTried.size(), 4u);
  EXPECT_TRUE(s.windowHidden);
  EXPECT_TRUE(s.displayReleased);
  EXPECT_EQ(shellState.exitState, -1);
  EXPECT_EQ(s.presented, 0u);
  EXPECT_EQ(fake::sound().threadsCreated, 0);
  EXPECT_FALSE(fake::sound().deviceOpen);
  EXPECT_NE(module.playerFlags & PlayerFlag::kNoSong, 0);
}

TEST_F(MainLoopTest, TheSongPlaysFromStartUpAndStopsAtShutdown) {
  fake::state().commandLine = "\"vabrix\"";
  bool playingDuringFrames = false;
  atFrame(2, [&] {
    playingDuringFrames = (module.playerFlags & PlayerFlag::kPlaying) != 0 &&
                          fake::sound().liveThreads == 1 && fake::sound().playing;
    fake::post(WM_KEYDOWN, VK_ESCAPE);
  });
  EXPECT_EQ(runIntroToExit(), static_cast<uint32_t>(VK_ESCAPE));
  EXPECT_TRUE(playingDuringFrames);
  const fake::SoundState& snd = fake::sound();
  EXPECT_EQ(snd.threadsCreated, 1);
  EXPECT_EQ(snd.liveThreads, 0);
  EXPECT_EQ(snd.stops, 1);
  EXPECT_FALSE(snd.deviceOpen);
  EXPECT_FALSE(snd.streamOpen);
  EXPECT_FALSE(snd.misuse);
  EXPECT_NE(module.playerFlags & PlayerFlag::kNoSong, 0);
  EXPECT_EQ(module.channelCount, 8u);  // the embedded song was the one opened
}

TEST_F(MainLoopTest, NoSoundTouchesNeitherThePlayerNorTheOutput) {
  atFrame(1, [] { fake::post(WM_KEYDOWN, VK_ESCAPE); });
  runIntroToExit();
  EXPECT_EQ(fake::sound().threadsCreated, 0);
  EXPECT_FALSE(fake::sound().deviceOpen);
  EXPECT_EQ(fake::sound().stops, 0);
  EXPECT_EQ(fake::state().allocationCount, 0);
}

}  // namespace
