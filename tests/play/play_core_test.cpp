// vabrix-play's playing core on the memory backend: the bytes it hands the device against
// vabrix-render's song code (render/song_pcm.cpp), through pauses, order jumps, volume changes
// and the end of the pass.
#include "play/play_core.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "audio/buffer_fill.h"
#include "audio/output_stream.h"
#include "audio/song_output.h"
#include "music/load_report.h"
#include "music/module.h"
#include "music/player.h"
#include "music/tick_engine.h"
#include "platform/memory/memory_platform.h"
#include "render/song_pcm.h"
#include "xm_writer/crafted_songs.h"
#include "xm_writer/example_songs.h"
#include "xm_writer/xm_writer.h"

namespace {

// Four order entries of distinct 8-row patterns (speed 3) on two channels, a tempo change in
// the third, orders {0, 1, 2, 3, 1}: a pass of five entries that ends when the song restarts.
std::vector<uint8_t> orderSong() {
  xmw::Song song;
  song.title = "order song";
  song.channels = 2;
  song.speed = 3;
  song.tempo = 125;
  song.orders = {0, 1, 2, 3, 1};
  for (int p = 0; p < 4; ++p) {
    xmw::Pattern& pattern = song.addPattern(8);
    for (int r = 0; r < 8; r += 2) {
      pattern.at(r, 0) = {xmw::note(3 + p % 2, (r + 3 * p) % 12), 1,
                          static_cast<uint8_t>(0x30 + 4 * p)};
      pattern.at(r + 1, 1) = {xmw::note(4, (2 * r + p) % 12), 2, 0};
    }
    if (p == 2) pattern.at(3, 1).effect = 0x0F, pattern.at(3, 1).param = 90;  // tempo 90
  }
  song.addInstrument("square").addSample(xmw::crafted::squareSample());
  std::vector<int16_t> wave(700);
  for (size_t k = 0; k < wave.size(); ++k) {
    wave[k] = static_cast<int16_t>((static_cast<int>(k * 37 % 200) - 100) * 150);
  }
  xmw::Sample saw = xmw::Sample::sixteen(wave);
  saw.loopForward(100, 600).withPanning(40);
  song.addInstrument("saw").addSample(std::move(saw));
  return xmw::write(song).bytes;
}

// The memory output played as a device plays it: bytes taken from the play position onwards,
// each half handed over only after the mixing thread has filled it.
struct Device {
  uint32_t halfBytes = 0;
  uint32_t position = 0;
  int writes = 0;
  std::vector<uint8_t> heard;

  // After startSong: the first half was filled before playing began, the second at its start.
  void start() {
    halfBytes = outputStream.notifyOffsets[1];
    ASSERT_NE(halfBytes, 0u);
    writes = 2;
    ASSERT_TRUE(memory::waitForWrites(writes));
  }
  void play(uint32_t bytes) {
    while (bytes > 0) {
      const uint32_t step = std::min(bytes, halfBytes - position % halfBytes);
      const size_t at = heard.size();
      heard.resize(at + step);
      memory::readSound(position, step, heard.data() + at);
      memory::playSound(step);
      position = (position + step) % (2 * halfBytes);
      bytes -= step;
      if (position % halfBytes == 0) {
        ++writes;
        ASSERT_TRUE(memory::waitForWrites(writes)) << "no fill after " << writes - 1;
      }
    }
  }
  // Bytes rendered so far: the halves filled.
  uint64_t filledBytes() const { return uint64_t{static_cast<uint32_t>(writes)} * halfBytes; }
};

struct Case {
  const char* name;
  uint32_t rate;
  bool stereo;
  uint32_t amplification;
};

// The reference: vabrix-render's song code, with an optional action at the first tick that
// starts after frame `after` (the moment the live core takes a request: the first tick of the
// fill after the request).
struct Reference {
  uint64_t after = ~uint64_t{0};
  void (*action)() = nullptr;
};
Reference reference;
uint64_t referenceFrames = 0;
bool referenceDone = false;
uint8_t referenceOrder = 0;

void referenceTick() {
  if (!referenceDone && referenceFrames > reference.after) {
    referenceDone = true;
    reference.action();
  }
  playTick();
  referenceFrames += module.samplesPerTick;
}

std::vector<uint8_t> render(const std::vector<uint8_t>& song, const Case& c, uint64_t bytes,
                            Reference ref = {}) {
  SongPcmSettings settings;
  settings.rate = c.rate;
  settings.stereo = c.stereo;
  settings.amplification = c.amplification;
  settings.frames = bytes / (c.stereo ? 4 : 2);
  reference = ref;
  referenceFrames = 0;
  referenceDone = false;
  if (ref.action != nullptr) fillTickRoutine = referenceTick;
  std::vector<uint8_t> out;
  std::string error;
  const int32_t result = renderSongPcm(
      song.data(), static_cast<uint32_t>(song.size()), settings,
      [&](const uint8_t* data, uint32_t size, uint64_t) {
        out.insert(out.end(), data, data + size);
        return true;
      },
      error);
  fillTickRoutine = playTick;
  EXPECT_EQ(result, 0) << error;
  return out;
}

class PlayCoreTest : public ::testing::Test {
 protected:
  void SetUp() override { memory::resetSound(); }
  void TearDown() override {
    stopSong();
    memory::resetSound();
  }

  // Surveys and starts the song as vabrix-play does; the device is ready to play.
  void startLive(const std::vector<uint8_t>& song, const Case& c, bool loop) {
    ASSERT_EQ(surveySong(song.data(), static_cast<uint32_t>(song.size()), c.rate, c.stereo,
                         uint64_t{600} * c.rate, survey),
              0);
    memory::resetSound();
    ASSERT_EQ(startSong(song.data(), static_cast<uint32_t>(song.size()), c.rate, c.stereo,
                        c.amplification, loop, survey),
              0);
    device.start();
  }

  SongSurvey survey;
  Device device;
};

const Case kCases[] = {
    {"mono 44100 amp 7", 44100, false, 7},
    {"stereo 48000 amp 3", 48000, true, 3},
    {"mono 22050 amp 12", 22050, false, 12},
};

TEST_F(PlayCoreTest, HandsTheDeviceTheRenderersBytes) {
  const std::vector<uint8_t> songs[] = {orderSong(), xmw::write(xmw::crafted::tempoSong()).bytes};
  for (const std::vector<uint8_t>& song : songs) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(c.name);
      startLive(song, c, true);
      // Played in uneven pieces, across several buffer wraps.
      const uint32_t frameBytes = c.stereo ? 4 : 2;
      for (int i = 0; i < 9; ++i) device.play((c.rate / 3 + 37 * frameBytes) * frameBytes);
      stopSong();
      const std::vector<uint8_t> expected = render(song, c, device.heard.size());
      ASSERT_EQ(device.heard.size(), expected.size());
      EXPECT_TRUE(device.heard == expected);
      device = Device{};
      memory::resetSound();
    }
  }
}

TEST_F(PlayCoreTest, PauseLeavesTheStreamUnchangedWhereverItFalls) {
  const std::vector<uint8_t> song = orderSong();
  const Case c = kCases[0];
  // Pauses in a half, exactly at the middle and exactly at the buffer's start (after a wrap):
  // playing resumes at a notification offset there, which must not render the half ahead again.
  struct Pause {
    const char* where;
    uint32_t halves;  // whole halves played before the pause
    uint32_t part;    // and this many bytes more
  };
  const Pause pauses[] = {
      {"inside a half", 0, 2222}, {"at the middle", 1, 0}, {"at the start", 2, 0}};
  for (const Pause& p : pauses) {
    SCOPED_TRACE(p.where);
    startLive(song, c, true);
    const uint32_t half = device.halfBytes;
    device.play(p.halves * half + p.part);
    pauseSong(true);
    memory::playSound(4096);  // a stopped output does not move
    pauseSong(false);
    EXPECT_FALSE(memory::waitForWrites(device.writes + 1, 300)) << "a half was rendered again";
    device.play(7 * half + 1234);
    stopSong();
    const std::vector<uint8_t> expected = render(song, c, device.heard.size());
    EXPECT_TRUE(device.heard == expected);
    device = Device{};
    memory::resetSound();
  }
}

TEST_F(PlayCoreTest, OrderJumpSoundsFromTheFirstTickOfTheNextFill) {
  // "Equal" after a jump: the player's own output with the same setSongOrder applied just
  // before the first tick that starts after the frames already rendered when it was asked for.
  const std::vector<uint8_t> song = orderSong();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const uint32_t frameBytes = c.stereo ? 4 : 2;
    for (const uint8_t target : {uint8_t{3}, uint8_t{0}, uint8_t{2}}) {
      startLive(song, c, true);
      device.play(device.halfBytes + 999 * frameBytes);
      const uint64_t renderedFrames = device.filledBytes() / frameBytes;
      requestOrder(target);
      device.play(3 * device.halfBytes);
      // The view's ring: the first tick at or after the jump plays row 0 of the target.
      TickSnapshot jumped;
      ASSERT_TRUE(snapshotAt(playCore.jumpFrame.load(), jumped));
      EXPECT_EQ(jumped.order, target);
      EXPECT_EQ(jumped.row, 0);
      EXPECT_GT(jumped.frame, renderedFrames);
      stopSong();
      referenceOrder = target;
      const std::vector<uint8_t> expected = render(
          song, c, device.heard.size(), {renderedFrames, [] { setSongOrder(referenceOrder); }});
      EXPECT_TRUE(device.heard == expected) << "jump to " << int(target);
      // And the jump did change the sound.
      EXPECT_FALSE(device.heard == render(song, c, device.heard.size()));
      device = Device{};
      memory::resetSound();
    }
  }
}

TEST_F(PlayCoreTest, VolumeChangeSoundsFromTheFirstTickOfTheNextFill) {
  const std::vector<uint8_t> song = orderSong();
  const Case c = kCases[1];
  startLive(song, c, true);
  device.play(device.halfBytes / 2);
  const uint64_t renderedFrames = device.filledBytes() / 4;
  // Paused meanwhile: the request waits for the next fill all the same.
  pauseSong(true);
  requestAmplification(1);
  pauseSong(false);
  device.play(2 * device.halfBytes);
  stopSong();
  const std::vector<uint8_t> expected =
      render(song, c, device.heard.size(), {renderedFrames, [] { module.amplification = 1; }});
  EXPECT_TRUE(device.heard == expected);
}

TEST_F(PlayCoreTest, SurveyMeasuresThePassAndTheLoudnessAsTheRendererDoes) {
  // Songs of several entries, one ending where it goes back, one with F00.
  const std::vector<uint8_t> songs[] = {orderSong(), xmw::write(xmw::crafted::songEndSong()).bytes};
  for (const std::vector<uint8_t>& song : songs) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(c.name);
      const auto size = static_cast<uint32_t>(song.size());
      ASSERT_EQ(surveySong(song.data(), size, c.rate, c.stereo, uint64_t{600} * c.rate, survey), 0);
      EXPECT_TRUE(survey.passEnded);
      const uint64_t renderPass = songPassFrames(song.data(), size, c.rate, uint64_t{600} * c.rate);
      EXPECT_EQ(survey.passFrames, renderPass);
      EXPECT_EQ(survey.orderStartFrame[0], 0u);
      SongPcmSettings settings;
      settings.rate = c.rate;
      settings.stereo = c.stereo;
      settings.frames = survey.passFrames;
      std::string error;
      EXPECT_EQ(
          loudnessAmplification(survey.peak),
          measureAmplification(song.data(), size, settings, kLoudestAmplification, {}, error));
    }
  }
}

TEST_F(PlayCoreTest, OneEntrySongEndsWhenItsRowsStartAgain) {
  // The renderer's rule sees no end (the order never falls); the row going back is the end.
  const std::vector<uint8_t> song = xmw::write(xmw::crafted::oneVoiceSong(16)).bytes;
  ASSERT_EQ(surveySong(song.data(), static_cast<uint32_t>(song.size()), 44100, false,
                       uint64_t{600} * 44100, survey),
            0);
  EXPECT_TRUE(survey.passEnded);
  EXPECT_EQ(survey.passFrames, uint64_t{16} * 6 * 882);
}

TEST_F(PlayCoreTest, WithoutLoopTheSongFallsSilentAfterItsPass) {
  const std::vector<uint8_t> song = orderSong();
  const Case c = kCases[0];
  startLive(song, c, false);
  const uint64_t passBytes = survey.passFrames * 2;
  while (device.heard.size() < passBytes + 2 * device.halfBytes) device.play(device.halfBytes);
  EXPECT_TRUE(playCore.passEnded.load());
  EXPECT_EQ(playCore.passEndFrame.load(), survey.passFrames);
  stopSong();
  const std::vector<uint8_t> expected = render(song, c, passBytes);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), device.heard.begin()));
  EXPECT_TRUE(std::all_of(device.heard.begin() + static_cast<long>(passBytes), device.heard.end(),
                          [](uint8_t b) { return b == 0; }));
  TickSnapshot last;
  ASSERT_TRUE(snapshotAt(~uint64_t{0}, last));
  EXPECT_TRUE(last.ended);
}

TEST_F(PlayCoreTest, WithLoopThePassRestartsAndTheTimeGoesBack) {
  const std::vector<uint8_t> song = orderSong();
  const Case c = kCases[0];
  startLive(song, c, true);
  const uint64_t passBytes = survey.passFrames * 2;
  while (device.heard.size() < passBytes + 2 * device.halfBytes) device.play(device.halfBytes);
  EXPECT_FALSE(playCore.passEnded.load());
  TickSnapshot after;
  ASSERT_TRUE(snapshotAt(survey.passFrames, after));
  EXPECT_EQ(after.frame, survey.passFrames);
  EXPECT_EQ(after.order, 0);  // the restart position
  EXPECT_EQ(after.row, 0);
  EXPECT_EQ(after.songFrame, 0u);
  stopSong();
  EXPECT_TRUE(device.heard == render(song, c, device.heard.size()));
}

TEST_F(PlayCoreTest, WithLoopASongEndedByF00StartsAgain) {
  // songEndSong ends with F00; looped, it plays again from its restart position (0) on the tick
  // after F00's, which stays silent as it is in the pass.
  const std::vector<uint8_t> song = xmw::write(xmw::crafted::songEndSong()).bytes;
  const Case c = kCases[0];
  startLive(song, c, true);
  const uint64_t passBytes = survey.passFrames * 2;
  while (device.heard.size() < 2 * passBytes + device.halfBytes) device.play(device.halfBytes);
  TickSnapshot again;
  ASSERT_TRUE(snapshotAt(survey.passFrames, again));
  EXPECT_EQ(again.frame, survey.passFrames);
  EXPECT_EQ(again.order, 0);
  EXPECT_EQ(again.row, 0);
  EXPECT_FALSE(again.ended);
  stopSong();
  // The second pass sounds as the first did.
  const std::vector<uint8_t> first(device.heard.begin(),
                                   device.heard.begin() + static_cast<long>(passBytes));
  const std::vector<uint8_t> second(device.heard.begin() + static_cast<long>(passBytes),
                                    device.heard.begin() + static_cast<long>(2 * passBytes));
  EXPECT_TRUE(std::any_of(second.begin(), second.end(), [](uint8_t b) { return b != 0; }));
  EXPECT_TRUE(first == second);
}

TEST_F(PlayCoreTest, SetSongOrderPlaysRowZeroOfTheEntryNext) {
  // Inside a pattern loop (rows 1 to 3 three times) a jump leaves the loop behind.
  const std::vector<uint8_t> song = xmw::write(xmw::crafted::patternLoopSong()).bytes;
  buildPlayerTables();
  ASSERT_EQ(openSong(song.data(), static_cast<uint32_t>(song.size()), nullptr, nullptr, 44100,
                     kPlayOptions, 1),
            0);
  rewindSong();
  // Rows 0, 1, 2, 3, 1, 2, 3, then 1 again: the loop's last repeat runs (one count left).
  for (int row = 0; row < 8; ++row) {
    for (int tick = 0; tick < module.speed; ++tick) playTick();
  }
  ASSERT_EQ(playedRow.row, 1);
  setSongOrder(0);
  playTick();
  EXPECT_EQ(playedRow.order, 0);
  EXPECT_EQ(playedRow.row, 0);
  // The count left was forgotten with the jump: E62 on row 3 starts the loop anew (a count
  // kept would have ended it there, and row 4 would follow).
  std::vector<int> rows = {playedRow.row};
  for (int row = 0; row < 6; ++row) {
    for (int tick = 0; tick < module.speed; ++tick) playTick();
    rows.push_back(playedRow.row);
  }
  EXPECT_EQ(rows, (std::vector<int>{0, 1, 2, 3, 1, 2, 3}));
  closeSong();
}

TEST_F(PlayCoreTest, ShortBufferHoldsAQuarterSecondOfWholeFrames) {
  // Halves of an eighth of a second, but never shorter than 2048 frames (two device pulls).
  struct BufferCase {
    uint32_t rate;
    bool stereo;
    uint32_t halfFrames;
  };
  const BufferCase cases[] = {{44100, false, 5512},
                              {48000, true, 6000},
                              {22050, false, 2756},
                              {8000, false, 2048},
                              {11025, true, 2048}};
  const std::vector<uint8_t> song = orderSong();
  for (const BufferCase& b : cases) {
    SCOPED_TRACE(b.rate);
    memory::resetSound();
    buildPlayerTables();
    ASSERT_EQ(openSong(song.data(), static_cast<uint32_t>(song.size()), nullptr, nullptr, b.rate,
                       kPlayOptions | (b.stereo ? OpenOption::kStereo : 0), 1),
              0);
    EXPECT_EQ(outputStream.notifyOffsets[1], b.halfFrames * (b.stereo ? 4u : 2u));
    closeSong();
  }
}

TEST(PlayTempo, InvertsTheTickLength) {
  for (const uint32_t rate : {8000u, 22050u, 44100u, 48000u, 96000u, 192000u}) {
    for (uint32_t tempo = 32; tempo <= 255; ++tempo) {
      const auto samplesPerTick = static_cast<uint32_t>(uint64_t{rate} * 5 / (2 * tempo));
      const uint32_t found = tempoOf(rate, samplesPerTick);
      // Where two tempos give the same tick length, either is right.
      EXPECT_EQ(uint64_t{rate} * 5 / (2 * found), samplesPerTick) << rate << " " << tempo;
    }
  }
  EXPECT_EQ(tempoOf(44100, 882), 125u);
  EXPECT_EQ(tempoOf(44100, 0), 0u);
}

TEST(PlayLoudness, TakesTheLargestAmplificationBelowFullScale) {
  EXPECT_EQ(loudnessAmplification(0), kLoudestAmplification);
  EXPECT_EQ(loudnessAmplification(4680), 6u);  // 7 x 4681 = 32767 reaches full scale
  EXPECT_EQ(loudnessAmplification(4679), 7u);
  EXPECT_EQ(loudnessAmplification(32767), 1u);
}

}  // namespace
