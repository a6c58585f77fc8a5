// vabrix-play's keys and view as plain functions.
#include "play/play_view.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

namespace {

// Unknown sequences are skipped whole, including parameters such as "15;2", and the keys after
// them still decode. An ESC directly followed by another ESC counts as a quit, and the second ESC
// starts the arrow sequence.
TEST(PlayKeys, DecodesKeysAndSequences) {
  struct Case {
    const char* bytes;
    std::vector<PlayKey> keys;
  };
  const Case cases[] = {
      {" ", {PlayKey::kPause}},
      {"\x1b[A\x1b[B\x1b[C\x1b[D",
       {PlayKey::kLouder, PlayKey::kQuieter, PlayKey::kNextOrder, PlayKey::kPreviousOrder}},
      {"\x1bOC\x1bOD", {PlayKey::kNextOrder, PlayKey::kPreviousOrder}},  // application mode
      {"\x1b", {PlayKey::kQuit}},
      {"q", {PlayKey::kQuit}},
      {"nplL", {PlayKey::kNextFile, PlayKey::kPreviousFile, PlayKey::kLoop, PlayKey::kLoop}},
      {"\x1b[5~x", {}},  // page up and a key without a meaning: nothing
      {"\x1b[15;2~ ", {PlayKey::kPause}},
      {"\x1b\x1b[C", {PlayKey::kQuit, PlayKey::kNextOrder}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decodeKeys(c.bytes), c.keys) << testing::PrintToString(std::string(c.bytes));
  }
}

// The view's lines as the terminal shows them: escape sequences and trailing blanks removed.
std::vector<std::string> screenLines(const std::string& frame) {
  // A frame must redraw from the cursor home without clearing the screen.
  EXPECT_EQ(frame.rfind("\x1b[H", 0), 0u) << "a frame starts at the cursor home";
  EXPECT_EQ(frame.find("\x1b[2J"), std::string::npos) << "no full clear per frame";
  // Strips CSI sequences: ESC, '[', digits, ';' or '?', then one letter. The title's ESC shows up
  // as '?', so its "[2J" survives as plain text.
  const std::string plain = std::regex_replace(frame, std::regex("\x1b\\[[0-9;?]*[A-Za-z]"), "");
  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    // Splits on CRLF. The piece after the last CRLF is pushed too, so a trailing CRLF would add an
    // empty line and break the row count.
    const size_t end = plain.find("\r\n", start);
    std::string line = plain.substr(start, end == std::string::npos ? end : end - start);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    lines.push_back(line);
    if (end == std::string::npos) break;
    start = end + 2;
  }
  return lines;
}

struct ViewFixture {
  SongSurvey survey;
  ViewData view;
  // passFrames of 44100 × 192 shows as 3:12, and songFrame of 44100 × 45 as 0:45. 882 frames per
  // tick at 44100 Hz gives the expected tempo 125. Channel c has level 2c.
  ViewFixture(uint32_t channels) {
    std::snprintf(survey.title, sizeof survey.title, "a\x1b[2Jtitle");
    survey.channelCount = channels;
    survey.songLength = 27;
    survey.passFrames = 44100 * 192;
    survey.passEnded = true;
    survey.patternAtOrder[3] = 12;
    view.file = "songs/x.xm";
    view.fileNumber = 2;
    view.fileCount = 5;
    view.survey = &survey;
    view.rate = 44100;
    view.haveTick = true;
    view.tick.order = 3;
    view.tick.row = 34;
    view.tick.rows = 64;
    view.tick.songFrame = 44100 * 45;
    view.tick.speed = 6;
    view.tick.samplesPerTick = 882;
    view.tick.amplification = 7;
    view.measuredAmplification = 7;
    for (uint32_t c = 0; c < channels; ++c) view.tick.levels[c] = static_cast<uint8_t>(c * 2);
  }
};

TEST(PlayView, FitsTheTerminalAndShowsThePosition) {
  for (const uint32_t channels : {1u, 4u, 16u, 17u, 32u}) {
    for (const auto& [columns, rows] : std::vector<std::pair<int, int>>{{80, 24}, {132, 50}}) {
      SCOPED_TRACE(std::to_string(channels) + " channels, " + std::to_string(columns) + "x" +
                   std::to_string(rows));
      ViewFixture f(channels);
      const std::vector<std::string> lines = screenLines(formatView(f.view, columns, rows));
      // Exactly one line per terminal row, each strictly narrower than the terminal.
      ASSERT_EQ(lines.size(), static_cast<size_t>(rows));
      for (const std::string& line : lines) EXPECT_LT(line.size(), static_cast<size_t>(columns));
      EXPECT_NE(lines[0].find("file 2 of 5: songs/x.xm"), std::string::npos);
      EXPECT_NE(lines[1].find("\"a?[2Jtitle\""), std::string::npos) << "control bytes shown as ?";
      EXPECT_NE(lines[2].find("Order 003/027  Pattern 012  Row 034/064"), std::string::npos);
      EXPECT_NE(lines[3].find("Time 0:45 / 3:12  Speed 6  Tempo 125"), std::string::npos);
      EXPECT_NE(lines[4].find("Playing  Volume 7 (loudness rule 7)  Loop off"), std::string::npos);
      // One bar per channel, each channel's number once.
      int bars = 0;
      size_t widest = 0;
      for (const std::string& line : lines) {
        // Text such as "Speed 6  Tempo" also matches, with an empty bar, so empty matches are
        // skipped and not counted.
        const std::regex bar("(\\d+) (#*\\.*)");
        for (auto it = std::sregex_iterator(line.begin(), line.end(), bar);
             it != std::sregex_iterator(); ++it) {
          if ((*it)[2].length() == 0) continue;
          ++bars;
          widest = std::max(widest, static_cast<size_t>((*it)[2].length()));
        }
      }
      EXPECT_EQ(bars, static_cast<int>(channels));
      if (channels == 4) {
        EXPECT_GT(widest, static_cast<size_t>(columns) - 10) << "uses the width";
      }
    }
  }
}

TEST(PlayView, LevelBarsFollowTheLevels) {
  ViewFixture f(2);
  f.view.tick.levels[0] = 64;
  f.view.tick.levels[1] = 16;
  const std::vector<std::string> lines = screenLines(formatView(f.view, 80, 24));
  // Level 64 fills all 75 cells. Level 16 gives 75 / 4 = 18 '#' and 57 '.'. A paused view shows
  // every bar as dots.
  const int barWidth = 80 - 5;
  EXPECT_EQ(lines[7], " 1 " + std::string(barWidth, '#'));
  EXPECT_EQ(lines[8],
            " 2 " + std::string(barWidth / 4, '#') + std::string(barWidth - barWidth / 4, '.'));
  f.view.paused = true;
  const std::vector<std::string> paused = screenLines(formatView(f.view, 80, 24));
  EXPECT_NE(paused[4].find("Paused"), std::string::npos);
  EXPECT_EQ(paused[7], " 1 " + std::string(barWidth, '.'));
}

TEST(PlayView, TimesAndTheSongLine) {
  EXPECT_EQ(formatTime(0, 44100), "0:00");
  // Seconds are truncated: 61.99 s shows 1:01. Hours appear at 3600 s or more, so 3725 s shows
  // 1:02:05.
  EXPECT_EQ(formatTime(44100 * 61 + 44099, 44100), "1:01");
  EXPECT_EQ(formatTime(uint64_t{48000} * 3725, 48000), "1:02:05");
  ViewFixture f(8);
  // The line shows the amplification passed in (5), not the tick's 7.
  EXPECT_EQ(songLine(f.view, 5),
            "songs/x.xm: \"a?[2Jtitle\", 3:12, 8 channels, 44100 Hz mono, amplification 5 "
            "(loudness rule)\n");
}

TEST(PlaySnapshots, TheHeardTickIsTheNewestStartedBeforeIt) {
  playCore.ticks.store(0);
  TickSnapshot s;
  EXPECT_FALSE(snapshotAt(1000, s));
  // Ticks of 100 frames, more than the ring holds.
  const uint64_t count = kSnapshotRing + 40;
  // Tick t starts at frame 100t and goes to slot t % kSnapshotRing, so the last 40 overwrite the
  // oldest.
  for (uint64_t t = 0; t < count; ++t) {
    playCore.ring[t % kSnapshotRing].frame = t * 100;
    playCore.ring[t % kSnapshotRing].row = static_cast<uint16_t>(t);
  }
  playCore.ticks.store(count);
  // Frame (count − 10) × 100 + 50 falls inside tick count − 10.
  ASSERT_TRUE(snapshotAt((count - 10) * 100 + 50, s));
  EXPECT_EQ(s.row, static_cast<uint16_t>(count - 10));
  ASSERT_TRUE(snapshotAt(~uint64_t{0}, s));
  EXPECT_EQ(s.row, static_cast<uint16_t>(count - 1));
  // For a frame older than everything held, the expected row is count − kSnapshotRing + 1.
  ASSERT_TRUE(snapshotAt(0, s));  // older than the ring: its oldest
  EXPECT_EQ(s.row, static_cast<uint16_t>(count - kSnapshotRing + 1));
  // playCore is shared, so the count is reset for the tests that follow.
  playCore.ticks.store(0);
}

}  // namespace
