// The stream step of openSong and its release: formats, buffer lengths and notification offsets
// for the option sets, every failure leaving nothing behind, the optional primary buffer.
#include "audio/output_stream.h"

#include <gtest/gtest.h>

#include "music/module.h"
#include "platform/fake/fake_sound.h"
#include "support/audio_fixtures.h"

namespace {

// Each test starts from the reset fake output and closes the stream afterwards, so a failed
// assertion mid-test leaves nothing open for the next one.
class OutputStreamTest : public ::testing::Test {
 protected:
  void SetUp() override { audio_test::resetAudio(); }
  void TearDown() override { closeOutputStream(); }

  // Nothing of the stream is left in the fake output or in the record.
  static void expectNothingLeft() {
    // Checks both sides: the fake's open flags, live events and threads, and its misuse flag, and
    // the record's handles, which every close or failed open must clear.
    const fake::SoundState& s = fake::sound();
    EXPECT_FALSE(s.deviceOpen);
    EXPECT_FALSE(s.primaryOpen);
    EXPECT_FALSE(s.streamOpen);
    EXPECT_FALSE(s.notifyOpen);
    EXPECT_EQ(s.liveEvents, 0);
    EXPECT_EQ(s.liveThreads, 0);
    EXPECT_FALSE(s.misuse);
    EXPECT_EQ(outputStream.device, nullptr);
    EXPECT_EQ(outputStream.primaryBuffer, nullptr);
    EXPECT_EQ(outputStream.streamBuffer, nullptr);
    EXPECT_EQ(outputStream.notify, nullptr);
    EXPECT_EQ(outputStream.notifyEvents[0], nullptr);
    EXPECT_EQ(outputStream.notifyEvents[1], nullptr);
  }
};

// Each row gives the options, the expected stream format, the buffer length in bytes and the
// player flags the open adds; the length is one or two seconds of bytesPerSecond, e.g. 0x05 gives
// 88200 x 2 = 176400 and 0x03 gives 176400 x 1.
TEST_F(OutputStreamTest, FormatsLengthsAndOffsetsOfTheOptionSets) {
  struct Case {
    uint32_t options;
    uint16_t channels, bits, blockAlign;
    uint32_t bytesPerSecond, bufferBytes;
    uint8_t flags;
  } const cases[] = {
      {0x36, 1, 16, 2, 88200, 176400, PlayerFlag::k16Bit | PlayerFlag::kHighPriority},
      {0x03, 2, 16, 4, 176400, 176400, PlayerFlag::k16Bit | PlayerFlag::kStereo},
      {0x00, 1, 8, 1, 44100, 44100, 0},
      {0x05, 2, 8, 2, 88200, 176400, PlayerFlag::kStereo},
  };
  // A made-up handle, checked only by comparison with what the fake received.
  auto* window = reinterpret_cast<WindowHandle>(0x1234);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    // Set as at the start of openSong, so the flags check below can tell kNoSong kept from the
    // bits the open adds.
    module.playerFlags = PlayerFlag::kNoSong;
    ASSERT_EQ(openOutputStream(window, 44100, c.options), 0);
    const fake::SoundState& s = fake::sound();
    EXPECT_EQ(s.cooperativeWindow, window);
    EXPECT_EQ(s.streamFlags, 0x1C100u);
    EXPECT_EQ(s.streamFormat.formatTag, 1);
    EXPECT_EQ(s.streamFormat.channels, c.channels);
    EXPECT_EQ(s.streamFormat.framesPerSecond, 44100u);
    EXPECT_EQ(s.streamFormat.bitsPerSample, c.bits);
    EXPECT_EQ(s.streamFormat.blockAlign, c.blockAlign);
    EXPECT_EQ(s.streamFormat.bytesPerSecond, c.bytesPerSecond);
    EXPECT_EQ(s.streamFormat.extraSize, 0);
    EXPECT_EQ(s.streamLength, c.bufferBytes);
    EXPECT_TRUE(s.primaryFormatSet);
    EXPECT_EQ(s.primaryFormat.blockAlign, c.blockAlign);
    ASSERT_EQ(s.notifications.size(), 2u);
    EXPECT_EQ(s.notifications[0].offset, 0u);
    EXPECT_EQ(s.notifications[0].event, outputStream.notifyEvents[0]);
    // The two notifications split the buffer into halves: offset 0 and half the length, e.g. 88200
    // for 176400 bytes.
    EXPECT_EQ(s.notifications[1].offset, c.bufferBytes / 2);
    EXPECT_EQ(s.notifications[1].event, outputStream.notifyEvents[1]);
    EXPECT_EQ(outputStream.notifyOffsets[1], c.bufferBytes / 2);
    EXPECT_EQ(outputStream.waitList[0], outputStream.notifyEvents[0]);
    EXPECT_EQ(outputStream.waitList[1], outputStream.notifyEvents[1]);
    EXPECT_EQ(module.playerFlags, PlayerFlag::kNoSong | c.flags);
    closeOutputStream();
    // Each case closes before the next opens, so every option set also checks the full release.
    expectNothingLeft();
  }
}

// Each failure returns its result and releases everything set up before it.
TEST_F(OutputStreamTest, EachFailureLeavesNothingBehind) {
  // Results group the stages: 6 for device, cooperative level and buffer, 7 for either event, 8
  // for the notification interface.
  struct Case {
    const char* what;
    void (*arrange)(fake::SoundState&);
    int32_t result;
  } const cases[] = {
      {"device", [](fake::SoundState& s) { s.failDevice = true; }, 6},
      {"cooperative level", [](fake::SoundState& s) { s.failCooperativeLevel = true; }, 6},
      {"streaming buffer", [](fake::SoundState& s) { s.failStreamBuffer = true; }, 6},
      {"start event", [](fake::SoundState& s) { s.failEventAt = 0; }, 7},
      {"middle event", [](fake::SoundState& s) { s.failEventAt = 1; }, 7},
      {"notification interface", [](fake::SoundState& s) { s.failNotify = true; }, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Reset per case, as the fixture resets only once and each arrange sets a different failure.
    audio_test::resetAudio();
    c.arrange(fake::sound());
    EXPECT_EQ(openOutputStream(nullptr, 44100, 0x36), c.result);
    expectNothingLeft();
  }
}

// The primary buffer and its format are optional.
TEST_F(OutputStreamTest, PrimaryBufferIsOptional) {
  // A failed primary buffer still gives result 0 and an open stream.
  fake::sound().failPrimary = true;
  EXPECT_EQ(openOutputStream(nullptr, 44100, 0x36), 0);
  EXPECT_EQ(outputStream.primaryBuffer, nullptr);
  EXPECT_TRUE(fake::sound().streamOpen);
  closeOutputStream();
  expectNothingLeft();

  audio_test::resetAudio();
  // Here the primary buffer opens but its format fails; it is released again rather than kept.
  fake::sound().failPrimaryFormat = true;
  EXPECT_EQ(openOutputStream(nullptr, 44100, 0x36), 0);
  EXPECT_EQ(outputStream.primaryBuffer, nullptr);
  EXPECT_FALSE(fake::sound().primaryOpen);
  EXPECT_TRUE(fake::sound().streamOpen);
}

// Closing twice, or with nothing open, does nothing.
TEST_F(OutputStreamTest, CloseWhenClosedDoesNothing) {
  // The first close runs with nothing ever opened.
  closeOutputStream();
  ASSERT_EQ(openOutputStream(nullptr, 44100, 0x36), 0);
  closeOutputStream();
  closeOutputStream();
  expectNothingLeft();
}

}  // namespace
