// vabrix-bench-songs FOLDER: writes the songs that bench/peers.sh renders with this player and
// with outside players: 4, 8, 16 and 32 channels, every channel sounding all the time, with
// looped 8- and 16-bit samples played both below and above 44100 Hz.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "xm_writer/xm_writer.h"

namespace {

constexpr int kPatterns = 6;
constexpr int kRows = 64;
// The order list plays the patterns over and over: 39 x 64 rows, 299.52 seconds.
constexpr int kOrders = 39;

// Four instruments: 8-bit and 16-bit, each once at the sample's own pitch (played in octaves 2
// to 5: 2 to 32 kHz, below the output rate) and once two octaves up (played in octaves 5 and 6:
// 67 to 253 kHz, above it).
void addInstruments(xmw::Song& song, std::mt19937& random) {
  for (int i = 0; i < 4; ++i) {
    const bool sixteen = (i & 1) != 0;
    const bool high = (i & 2) != 0;
    const size_t length = 1500 + 700 * static_cast<size_t>(i);
    std::vector<int16_t> wave(length);
    const int amplitude = sixteen ? 12000 : 48;
    for (size_t k = 0; k < length; ++k) {
      const int saw = static_cast<int>(k % 64) * 2 * amplitude / 64 - amplitude;
      const int noise = static_cast<int>(random() % 17) - 8;
      wave[k] = static_cast<int16_t>(saw + (sixteen ? noise * 64 : noise));
    }
    xmw::Sample sample = sixteen ? xmw::Sample::sixteen(wave) : xmw::Sample::eightBit(wave);
    sample.loopForward(200, static_cast<uint32_t>(length) - 200).withPitch(high ? 24 : 0, 0);
    song.addInstrument("bench " + std::to_string(i)).addSample(std::move(sample));
  }
}

// Every channel starts a note at row 0 and a new one every eight rows (channels staggered),
// each channel keeping one instrument.
xmw::Song benchSong(uint16_t channels) {
  xmw::Song song;
  song.title = "bench " + std::to_string(channels) + " channels";
  song.channels = channels;
  song.speed = 6;
  song.tempo = 125;
  std::mt19937 random(channels);
  for (int p = 0; p < kPatterns; ++p) {
    auto& pattern = song.addPattern(kRows);
    for (int row = 0; row < kRows; ++row) {
      for (int c = 0; c < channels; ++c) {
        if (row % 8 != c % 8 && !(p == 0 && row == 0)) continue;
        const bool high = (c % 4) >= 2;
        const int octave =
            high ? 5 + static_cast<int>(random() % 2) : 2 + static_cast<int>(random() % 4);
        pattern.at(row, c) = {xmw::note(octave, static_cast<int>(random() % 12)),
                              static_cast<uint8_t>(1 + c % 4), 0, 0, 0};
      }
    }
  }
  song.orders.clear();
  for (int o = 0; o < kOrders; ++o) song.orders.push_back(static_cast<uint8_t>(o % kPatterns));
  addInstruments(song, random);
  return song;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    std::fprintf(stderr,
                 "usage: vabrix-bench-songs FOLDER\n"
                 "Writes bench_04ch.xm, bench_08ch.xm, bench_16ch.xm and bench_32ch.xm into\n"
                 "FOLDER (which must exist): %d rows at speed 6 and tempo 125 (%.2f seconds),\n"
                 "every channel sounding, looped 8- and 16-bit samples below and above 44100 "
                 "Hz.\n",
                 kOrders * kRows, kOrders * kRows * 6 * 2.5 / 125);
    return argc == 2 ? 0 : 2;
  }
  for (uint16_t channels : {4, 8, 16, 32}) {
    char name[32];
    std::snprintf(name, sizeof name, "bench_%02dch.xm", channels);
    const std::string path = std::string(argv[1]) + "/" + name;
    const std::vector<uint8_t> bytes = xmw::write(benchSong(channels)).bytes;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    bool ok = f != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (f != nullptr && std::fclose(f) != 0) ok = false;
    if (!ok) {
      std::fprintf(stderr, "vabrix-bench-songs: cannot write %s\n", path.c_str());
      return 1;
    }
    std::printf("%s: %zu bytes\n", path.c_str(), bytes.size());
  }
  return 0;
}
