// vabrix-xm-seeds FOLDER: writes the writer's example songs into FOLDER, as the seed corpus of
// the XM loader's fuzz target. With --crafted it writes the crafted songs instead (one replay
// behaviour each), for playing them in other XM players.
#include <cstdio>
#include <cstring>
#include <string>

#include "xm_writer/crafted_songs.h"
#include "xm_writer/example_songs.h"

int main(int argc, char** argv) {
  const bool crafted = argc == 3 && std::strcmp(argv[1], "--crafted") == 0;
  if ((argc != 2 && !crafted) || std::strcmp(argv[1], "--help") == 0 ||
      std::strcmp(argv[1], "-h") == 0) {
    std::fprintf(stderr,
                 "usage: vabrix-xm-seeds [--crafted] FOLDER\n"
                 "Writes a few writer-made XM songs into FOLDER (which must exist); with\n"
                 "--crafted, the crafted songs that isolate one replay behaviour each.\n");
    return argc == 2 ? 0 : 2;
  }
  const char* folder = argv[argc - 1];
  for (const auto& [name, song] : crafted ? xmw::crafted::craftedSongs() : xmw::exampleSongs()) {
    std::string path = std::string(folder) + "/" + name;
    std::vector<uint8_t> bytes = xmw::write(song).bytes;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
      std::fprintf(stderr, "vabrix-xm-seeds: cannot write %s\n", path.c_str());
      if (f) std::fclose(f);
      return 1;
    }
    std::fclose(f);
    std::printf("%s: %zu bytes\n", path.c_str(), bytes.size());
  }
  return 0;
}
