// song-gen: writes the intro's song, composed and synthesized from scratch, as an XM file.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "song_gen.h"

namespace {

// Parses the arguments, composes the song, strips it to the chosen channels when --only is given,
// turns it into bytes with xmw::write and writes them to the output file. A bad argument returns
// 2, a failed open, write or close returns 1, and success or help returns 0.
constexpr const char* kHelp =
    "usage: song-gen --out FILE.xm [--only CHANNELS]\n"
    "Composes the intro's song (8 channels, 6 patterns, 23 orders, 6 synthesized instruments)\n"
    "and writes it as an Extended Module. The output is the same on every run and build;\n"
    "the project keeps it as assets/song.xm.\n"
    "  --only CHANNELS  keep only the notes of these channels (digits 0..7, e.g. 36), for\n"
    "                   checking the mix one part at a time; the pattern breaks stay.\n";

}  // namespace

int main(int argc, char** argv) {
  std::string out;
  std::string only;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kHelp, stdout);
      return 0;
    }
    // A trailing --out or --only with no value after it is reported as an unknown argument; a
    // repeated flag keeps the last value.
    if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc) {
      out = argv[++i];
    } else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
      only = argv[++i];
      // Only the character set is checked, so repeated digits such as "33" pass.
      if (only.empty() || only.find_first_not_of("01234567") != std::string::npos) {
        std::fprintf(stderr, "song-gen: --only takes channel digits 0..7\n");
        return 2;
      }
    } else {
      std::fprintf(stderr, "song-gen: unknown argument '%s'\n%s", argv[i], kHelp);
      return 2;
    }
  }
  if (out.empty()) {
    std::fprintf(stderr, "song-gen: --out FILE.xm is required\n%s", kHelp);
    return 2;
  }
  std::fprintf(stderr, "song-gen: composing and synthesizing...\n");
  xmw::Song song = songgen::composeSong();
  if (!only.empty()) songgen::keepChannels(song, only);
  const std::vector<uint8_t> image = xmw::write(song).bytes;
  std::FILE* f = std::fopen(out.c_str(), "wb");
  if (f == nullptr) {
    std::fprintf(stderr, "song-gen: cannot write '%s'\n", out.c_str());
    return 1;
  }
  const size_t written = std::fwrite(image.data(), 1, image.size(), f);
  // fclose runs before the size test, so the file is closed even after a short write.
  if (std::fclose(f) != 0 || written != image.size()) {
    std::fprintf(stderr, "song-gen: writing '%s' failed\n", out.c_str());
    return 1;
  }
  std::fprintf(stderr, "song-gen: wrote %s (%zu bytes)\n", out.c_str(), image.size());
  return 0;
}
