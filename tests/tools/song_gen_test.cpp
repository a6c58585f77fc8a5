// The song generator against the embedded song: the same bytes, the header the intro relies on,
// the engine features the song shows, and a whole-loop render that never clips and whose loop
// continues exactly like the first pass.
#include "song_gen.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "embedded/embedded_assets.h"
#include "music/module.h"
#include "music/player.h"
#include "render/song_pcm.h"
#include "support/audio_fixtures.h"
#include "support/music_fixtures.h"

namespace {

std::vector<uint8_t> embeddedSong() {
  return std::vector<uint8_t>(kSongXm, kSongXm + kSongXmSize);
}

TEST(SongGenerator, ReproducesTheEmbeddedSongByteForByte) {
  const std::vector<uint8_t> generated = songgen::songImage();
  const std::vector<uint8_t> embedded = embeddedSong();
  ASSERT_EQ(generated.size(), embedded.size()) << "regenerate with: song-gen --out assets/song.xm";
  for (size_t i = 0; i < embedded.size(); ++i) {
    ASSERT_EQ(generated[i], embedded[i]) << "first difference at byte " << i;
  }
}

class EmbeddedSong : public MusicTest {};

TEST_F(EmbeddedSong, OpensWithTheIntrosHeaderValues) {
  ASSERT_EQ(openImage(embeddedSong()), 0);
  EXPECT_EQ(module.channelCount, 8u);
  EXPECT_EQ(module.songLength, 23);
  EXPECT_EQ(module.restartPosition, 9);
  EXPECT_EQ(module.speed, 6);
  EXPECT_EQ(module.samplesPerTick, 882u);
  EXPECT_EQ(module.globalVolume, 64);
  EXPECT_EQ(module.instrumentCount, 6u);
  EXPECT_EQ(module.sampleCount, 6u);
  // Six patterns of 64 rows, one after another in the pattern block.
  const std::set<int> patterns = [] {
    std::set<int> found;
    for (int i = 0; i < 23; ++i) {
      EXPECT_EQ(module.orderRowCounts[i], 64) << "order " << i;
      const auto offset = module.orderRows[i] - module.patternBlock;
      EXPECT_EQ(offset % (64 * 8), 0) << "order " << i;
      found.insert(static_cast<int>(offset / (64 * 8)));
    }
    return found;
  }();
  EXPECT_EQ(patterns, (std::set<int>{0, 1, 2, 3, 4, 5}));
}

TEST_F(EmbeddedSong, ShowsTheEnginesFeaturesAndLosesNothingAtLoad) {
  const xmw::Song song = songgen::composeSong();
  ASSERT_EQ(openImage(embeddedSong()), 0);

  // Every effect and volume-column effect written survives the translation, and together they
  // use arpeggio, portamento up and down, tone portamento, vibrato, volume slide, set volume,
  // pattern break, fine portamento up and down, fine volume slides and note delay.
  std::set<int> handlers;
  for (size_t p = 0; p < song.patterns.size(); ++p) {
    for (int row = 0; row < 64; ++row) {
      for (int ch = 0; ch < 8; ++ch) {
        const xmw::Cell& written = song.patterns[p].at(row, ch);
        const NoteCell& loaded = patternCell(static_cast<int>(p) * 64 * 8, row, ch);
        SCOPED_TRACE("pattern " + std::to_string(p) + " row " + std::to_string(row) + " channel " +
                     std::to_string(ch));
        if (written.effect != 0 || written.param != 0) {
          ASSERT_TRUE(loaded.flags & CellFlag::kEffect);
          handlers.insert(loaded.effect);
        }
        if (written.volume >= 0x60) {
          ASSERT_TRUE(loaded.flags & CellFlag::kVolColEffect);
          handlers.insert(loaded.volColEffect);
        }
      }
    }
  }
  EXPECT_EQ(handlers, (std::set<int>{0, 1, 2, 3, 4, 10, 12, 13, 22, 23, 31, 32, 34}));

  // Instruments: volume envelopes with a sustain and with a loop, a panning envelope, fadeout
  // after key-off, auto-vibrato; samples: one-shot, forward loops and one ping-pong loop.
  int sustained = 0, looped = 0, panned = 0, fading = 0, vibrato = 0;
  for (uint32_t i = 0; i < module.instrumentCount; ++i) {
    const Instrument& ins = module.instrumentBlock[i];
    if (ins.flags & InstrumentFlag::kVolumeEnvelope) {
      if (ins.volumeEnvelope.sustain != 0xFFFF) ++sustained;
      if (ins.volumeEnvelope.loopEnd != 0xFFFF) ++looped;
      if (ins.fadeout > 0) ++fading;
    }
    if (ins.flags & InstrumentFlag::kPanningEnvelope) ++panned;
    if (ins.vibratoDepth > 0 && ins.vibratoRate > 0) ++vibrato;
  }
  EXPECT_GE(sustained, 1);
  EXPECT_GE(looped, 1);
  EXPECT_EQ(panned, 1);
  EXPECT_GE(fading, 1);
  EXPECT_GE(vibrato, 1);
  int oneShot = 0, pingPong = 0;
  for (uint32_t s = 0; s < module.sampleCount; ++s) {
    const Sample& sample = module.sampleRecords[s];
    if (!(sample.flags & SampleFlag::kLooped)) ++oneShot;
    // An unrolled ping-pong loop of P frames holds 2P - 2 frames, so it ends further from the
    // start than the frames the song stores.
    if (sample.flags & SampleFlag::kLooped &&
        sample.end - sample.start >
            static_cast<ptrdiff_t>(song.instruments[s].samples[0].frameCount())) {
      ++pingPong;
    }
  }
  EXPECT_EQ(oneShot, 3);
  EXPECT_EQ(pingPong, 1);
}

// The main melody (the lead's notes of the first theme pattern) must be heard early: the first
// order entry whose lead plays that note sequence starts within 16 seconds (a row lasts
// 6 x 882 frames, 0.12 s).
TEST(SongGenerator, TheMainThemeArrivesWithinSixteenSeconds) {
  const xmw::Song song = songgen::composeSong();
  auto leadNotes = [&](size_t pattern) {
    std::vector<uint8_t> notes;
    for (int row = 0; row < 64; ++row) {
      const uint8_t note = song.patterns[pattern].at(row, songgen::kLeadChannel).note;
      if (note != 0 && note != xmw::kKeyOff) notes.push_back(note);
    }
    return notes;
  };
  const std::vector<uint8_t> theme = leadNotes(2);
  ASSERT_GE(theme.size(), 16u);
  int rowsBefore = -1;
  for (size_t i = 0, rows = 0; i < song.orders.size(); ++i, rows += 64) {
    if (leadNotes(song.orders[i]) == theme) {
      rowsBefore = static_cast<int>(rows);
      break;
    }
  }
  ASSERT_GE(rowsBefore, 0) << "no order entry plays the theme";
  EXPECT_LE(rowsBefore * 6 * 882, 16 * 44100) << "the theme starts at row " << rowsBefore;
}

// The whole loop and the start of its repeat at the intro's settings (44100 frames per second,
// mono, 16-bit, amplification 7): no value reaches full scale, and from the restart on the output
// is the same, frame for frame, as after the first pass through the same order change (the fill
// of order entry 8 into the theme of entry 9).
TEST(EmbeddedSongRender, StaysBelowFullScaleAndLoopsSeamlessly) {
  audio_test::resetAudio();
  constexpr uint64_t kRowFrames = 6 * 882;
  constexpr uint64_t kLoopRows = 21 * 64 + 2 * 32;  // the fill is cut to 32 rows by its break
  constexpr uint64_t kFirstTheme = (8 * 64 + 32) * kRowFrames;
  constexpr uint64_t kCompare = 16 * kRowFrames;
  SongPcmSettings settings;
  settings.frames = kLoopRows * kRowFrames + kCompare;
  std::vector<int16_t> pcm;
  pcm.reserve(settings.frames);
  std::string error;
  const std::vector<uint8_t> image = embeddedSong();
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
  ASSERT_EQ(pcm.size(), settings.frames);
  int peak = 0;
  for (int16_t v : pcm) peak = std::max(peak, v < 0 ? -int{v} : int{v});
  EXPECT_LT(peak, 32767 * 3 / 4) << "the mix should keep 2.5 dB of headroom";
  EXPECT_GT(peak, 32767 / 4) << "the mix should not be timid either";
  const uint64_t restart = kLoopRows * kRowFrames;
  for (uint64_t i = 0; i < kCompare; ++i) {
    ASSERT_EQ(pcm[restart + i], pcm[kFirstTheme + i]) << "frame " << i << " after the restart";
  }
  // A regression guard over every frame: effects the song does not use must not change how it
  // plays. A new song, or a deliberate change of the replay, needs a new value (after listening).
  uint64_t hash = 0xCBF29CE484222325u;  // FNV-1a over the frames' bytes
  for (int16_t v : pcm) {
    for (int shift = 0; shift < 16; shift += 8) {
      hash = (hash ^ ((static_cast<uint16_t>(v) >> shift) & 0xFF)) * 0x100000001B3u;
    }
  }
  EXPECT_EQ(hash, 0x46D4A29BB8CAAA81u) << std::hex << "0x" << hash;
}

}  // namespace
