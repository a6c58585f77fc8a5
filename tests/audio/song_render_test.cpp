// The whole song rendered offline through open, tick, mix and fill, against a small song whose
// output can be worked out by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "music/module.h"
#include "music/player.h"
#include "platform/fake/fake_sound.h"
#include "render/song_pcm.h"
#include "support/audio_fixtures.h"
#include "xm_writer/crafted_songs.h"
#include "xm_writer/xm_writer.h"

namespace {

// One channel, speed 2 (two ticks of 882 frames per row), a looped 8-bit sample of constant 64
// (16384 as a 16-bit frame), so that every output value is 16384 x volume x 7 >> 10:
//   row 0: C-4, the default volume 64  -> 7168
//   row 1: volume column 32            -> 3584
//   row 2: key off, no envelope        -> silence
//   row 3: C-4 with volume 16          -> 1792
// then the pattern repeats from row 0, every 4 x 1764 = 7056 frames.
xmw::Song handSong() {
  xmw::Song song;
  song.channels = 1;
  song.speed = 2;
  song.tempo = 125;
  auto& p = song.addPattern(4);
  p.at(0, 0) = {xmw::note("C-4"), 1, 0, 0, 0};
  p.at(1, 0) = {0, 0, 0x10 + 32, 0, 0};
  p.at(2, 0) = {xmw::kKeyOff, 0, 0, 0, 0};
  p.at(3, 0) = {xmw::note("C-4"), 1, 0x10 + 16, 0, 0};
  auto& instrument = song.addInstrument("level");
  instrument.addSample(xmw::Sample::eightBit(std::vector<int16_t>(32, 64))).loopForward(0, 32);
  return song;
}

int16_t expectedAt(uint64_t frame) {
  static const int16_t rows[4] = {7168, 3584, 0, 1792};
  return rows[(frame % 7056) / 1764];
}

// A ping-pong loop of P sample values repeats every 2P, each end value played twice. At 8363
// output frames per second C-4 steps one sample value per output frame, so the output is the
// sample's values times 64 x 7 >> 10: up the 16-value ramp, down again, both ends twice.
TEST(SongRenderLoops, APingPongLoopOfPValuesRepeatsEvery2P) {
  audio_test::resetAudio();
  const std::vector<uint8_t> image = xmw::write(xmw::crafted::pingPongLoopSong()).bytes;
  SongPcmSettings settings;
  settings.rate = 8363;
  settings.frames = 200;
  std::vector<int16_t> pcm;
  std::string error;
  ASSERT_EQ(renderSongPcm(
                image.data(), static_cast<uint32_t>(image.size()), settings,
                [&](const uint8_t* bytes, uint32_t size, uint64_t) {
                  for (uint32_t i = 0; i + 1 < size; i += 2) {
                    pcm.push_back(static_cast<int16_t>(bytes[i] | (bytes[i + 1] << 8)));
                  }
                  return true;
                },
                error),
            0)
      << error;
  ASSERT_EQ(pcm.size(), 200u);
  std::vector<int16_t> cycle;
  for (int i = 0; i < 16; ++i)
    cycle.push_back(static_cast<int16_t>(((-24000 + 3000 * i) * 448) >> 10));
  for (int i = 15; i >= 0; --i) cycle.push_back(cycle[static_cast<size_t>(i)]);
  for (size_t i = 0; i < pcm.size(); ++i) {
    ASSERT_EQ(pcm[i], cycle[i % 32]) << "output frame " << i;
  }
}

class SongRender : public ::testing::Test {
 protected:
  void SetUp() override { audio_test::resetAudio(); }

  int32_t render(const std::vector<uint8_t>& image, const SongPcmSettings& settings,
                 std::vector<uint8_t>& pcm, std::string& error) {
    return renderSongPcm(
        image.data(), static_cast<uint32_t>(image.size()), settings,
        [&](const uint8_t* bytes, uint32_t size, uint64_t framesDone) {
          pcm.insert(pcm.end(), bytes, bytes + size);
          progress.push_back(framesDone);
          return true;
        },
        error);
  }
  std::vector<uint64_t> progress;
};

TEST_F(SongRender, HandWorkedSongMonoAndStereo) {
  const std::vector<uint8_t> image = xmw::write(handSong()).bytes;
  for (bool stereo : {false, true}) {
    SCOPED_TRACE(stereo);
    progress.clear();
    SongPcmSettings settings;
    settings.frames = 100000;  // more than two halves and not a whole number of them
    settings.stereo = stereo;
    std::vector<uint8_t> pcm;
    std::string error;
    ASSERT_EQ(render(image, settings, pcm, error), 0) << error;
    const uint32_t width = stereo ? 2 : 1;
    ASSERT_EQ(pcm.size(), 100000u * 2 * width);
    for (uint64_t frame = 0; frame < 100000; ++frame) {
      for (uint32_t c = 0; c < width; ++c) {
        const size_t at = (frame * width + c) * 2;
        const auto value = static_cast<int16_t>(pcm[at] | (pcm[at + 1] << 8));
        ASSERT_EQ(value, expectedAt(frame)) << "frame " << frame << " channel " << c;
      }
    }
    EXPECT_EQ(progress, (std::vector<uint64_t>{44100, 88200, 100000}));
    // Nothing of the song or the stream is left.
    EXPECT_TRUE(module.playerFlags & PlayerFlag::kNoSong);
    EXPECT_FALSE(fake::sound().streamOpen);
    EXPECT_EQ(fake::sound().liveThreads, 0);
  }
}

TEST_F(SongRender, RefusedSongReportsTheLoaderResult) {
  std::vector<uint8_t> image = xmw::write(handSong()).bytes;
  image[37] = 0;
  std::vector<uint8_t> pcm;
  std::string error;
  EXPECT_EQ(render(image, SongPcmSettings{100, 44100, false, 7}, pcm, error), 5);
  EXPECT_TRUE(pcm.empty());
  EXPECT_EQ(fake::sound().liveThreads, 0);

  const std::vector<uint8_t> good = xmw::write(handSong()).bytes;
  EXPECT_EQ(render(good, SongPcmSettings{100, 0, false, 7}, pcm, error), OpenResult::kNoOutputRate);
  EXPECT_EQ(render(good, SongPcmSettings{100, 44100, false, 1025}, pcm, error),
            OpenResult::kAmplificationTooHigh);
  EXPECT_TRUE(pcm.empty());
  EXPECT_EQ(fake::sound().liveThreads, 0);
}

// The measured default amplification for song files: a 32-channel song whose every channel
// plays a square wave at full volume clips at the intro's amplification, and stays
// below full scale at the measured one; a quiet song keeps the intro's.
TEST_F(SongRender, MeasuredAmplificationStaysBelowFullScale) {
  auto squareSong = [](uint16_t channels, int16_t level) {
    xmw::Song song;
    song.channels = channels;
    auto& p = song.addPattern(16);
    for (uint16_t c = 0; c < channels; ++c) {
      p.at(0, c) = {xmw::note(c % 2 ? "C-4" : "G-4"), 1, 0x50, 0, 0};
    }
    std::vector<int16_t> wave(64, level);
    for (size_t i = 32; i < wave.size(); ++i) wave[i] = static_cast<int16_t>(-level - 1);
    song.addInstrument("square").addSample(xmw::Sample::eightBit(wave)).loopForward(0, 64);
    return xmw::write(song).bytes;
  };
  auto peakAt = [&](const std::vector<uint8_t>& image, uint32_t amplification) {
    SongPcmSettings settings{44100, 44100, true, amplification};
    std::vector<uint8_t> pcm;
    std::string error;
    EXPECT_EQ(render(image, settings, pcm, error), 0) << error;
    int32_t peak = 0;
    for (size_t i = 0; i + 1 < pcm.size(); i += 2) {
      const int32_t v = static_cast<int16_t>(pcm[i] | (pcm[i + 1] << 8));
      peak = std::max(peak, v < 0 ? -v : v);
    }
    return peak;
  };
  const SongPcmSettings settings{44100, 44100, true, 0};
  std::string error;
  const std::vector<uint8_t> loud = squareSong(32, 30);
  const uint32_t amp = measureAmplification(loud.data(), static_cast<uint32_t>(loud.size()),
                                            settings, 7, nullptr, error);
  ASSERT_GE(amp, 1u) << error;
  EXPECT_LT(amp, 7u);
  EXPECT_GE(peakAt(loud, 7), 32767) << "the song clips at the intro's amplification";
  const int32_t peak = peakAt(loud, amp);
  EXPECT_LT(peak, 32767);
  EXPECT_GT(peak * (amp + 1) / amp, 32767 * 9 / 10)
      << "the measured amplification is not needlessly low";

  const std::vector<uint8_t> quiet = squareSong(2, 20);
  EXPECT_EQ(measureAmplification(quiet.data(), static_cast<uint32_t>(quiet.size()), settings, 7,
                                 nullptr, error),
            7u);
}

}  // namespace
