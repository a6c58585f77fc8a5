// asset-gen: writes the intro's artwork into a folder, checked against the limits of every
// stored format.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "asset_checks.h"
#include "asset_set.h"

namespace {

const char kUsage[] =
    "Usage: asset-gen --out DIR [--preview DIR]\n"
    "  Writes the intro's pictures, palettes, font, text pages, credits line and icons into DIR\n"
    "  (the repository's assets/ folder: asset-gen --out assets). The song is not touched.\n"
    "  --preview DIR  also writes PNG previews of the written assets into DIR\n"
    "  -h, --help     this text\n"
    "Every asset is checked against the limits of its format first; a fault names the asset and\n"
    "ends the program with status 1 before anything is written.\n";

}  // namespace

int main(int argc, char** argv) {
  std::string outDir;
  std::string previewDir;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    // The option takes the next argument, so a trailing --out with nothing after it falls through
    // to the error. A repeated option keeps the last value.
    if ((arg == "--out" || arg == "--preview") && i + 1 < argc) {
      (arg == "--out" ? outDir : previewDir) = argv[++i];
      continue;
    }
    std::fprintf(stderr, "asset-gen: unknown or incomplete option '%s'\n\n%s", arg.c_str(), kUsage);
    // Status 2 is for usage errors; status 1 is for asset faults and write failures.
    return 2;
  }
  if (outDir.empty()) {
    std::fprintf(stderr, "asset-gen: --out DIR is required\n\n%s", kUsage);
    return 2;
  }
  try {
    std::fprintf(stderr, "asset-gen: drawing the artwork...\n");
    // generateAssets checks every asset before returning, so a fault throws here before any folder
    // or file is touched.
    const std::vector<assetgen::AssetFile> assets = assetgen::generateAssets();
    std::error_code ignored;  // a folder that cannot be made shows up as a write error below
    std::filesystem::create_directories(outDir, ignored);
    if (!previewDir.empty()) std::filesystem::create_directories(previewDir, ignored);
    for (const assetgen::AssetFile& f : assets) {
      const std::string path = outDir + "/" + f.name;
      std::ofstream out(path, std::ios::binary);
      out.write(reinterpret_cast<const char*>(f.bytes.data()),
                static_cast<std::streamsize>(f.bytes.size()));
      out.close();
      // Testing after close covers open failures, write failures and the final flush.
      if (!out) {
        std::fprintf(stderr, "asset-gen: cannot write %s\n", path.c_str());
        return 1;
      }
      std::fprintf(stderr, "  %-20s %7zu bytes\n", f.name.c_str(), f.bytes.size());
    }
    if (!previewDir.empty()) {
      // writePreviews throws AssetError on a failed write, which is caught below, but the asset
      // files are already written by then.
      for (const std::string& name : assetgen::writePreviews(assets, previewDir)) {
        std::fprintf(stderr, "  preview %s/%s\n", previewDir.c_str(), name.c_str());
      }
    }
  } catch (const assetgen::AssetError& e) {
    std::fprintf(stderr, "asset-gen: %s\n", e.what());
    return 1;
  }
  return 0;
}
