/*
 * Builds every asset in memory in a fixed order, then runs checkAsset over the whole list before
 * returning. Callers therefore get either a fully checked set or an AssetError naming the first
 * bad file. checkAsset chooses the format check by file name alone, and any name it does not list
 * fails, so a new asset also needs a branch there.
 */
#include "asset_set.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "asset_checks.h"

namespace assetgen {

std::vector<AssetFile> generateAssets() {
  std::vector<AssetFile> files;
  const std::string scroll = makeScrollText();
  files.push_back({"sweep.tga", encodeTga(makeSweepPicture())});
  for (int i = 1; i <= 3; ++i) {
    files.push_back({"flare" + std::to_string(i) + ".tga", encodeTga(makeFlarePicture(i))});
  }
  files.push_back({"relief_palette.bin", makeReliefPalette()});
  files.push_back({"relief_runs.bin", encodeReliefRuns(makeReliefBitmaps())});
  files.push_back({"font_palette.bin", makeFontPalette()});
  files.push_back({"font_picture.bin", makeFontPicture()});
  files.push_back({"sprite_palette.bin", makeSpritePalette()});
  files.push_back({"sprite_frames.bin", makeSpriteFrames()});
  files.push_back({"glow_frames.bin", makeGlowFrames()});
  files.push_back({"text_pages.bin", encodeTextPages(textPageLines())});
  files.push_back({"scroll_text.txt", std::vector<uint8_t>(scroll.begin(), scroll.end())});
  files.push_back({"icon32.rgba", makeIconRgba(32)});
  // The icon file packs the 32- and 16-pixel images.
  files.push_back({"icon.ico", encodeIco({makeIconRgba(32), makeIconRgba(16)})});
  for (int size : kDesktopIconSizes) {
    files.push_back(
        {"icon" + std::to_string(size) + ".png", encodePng(size, size, makeIconRgba(size), 4)});
  }
  // Checks run after everything is built; the first fault throws and discards the set.
  for (const AssetFile& f : files) checkAsset(f);
  return files;
}

void checkAsset(const AssetFile& file) {
  const std::string& n = file.name;
  const Bytes b(file.bytes);
  if (n == "sweep.tga") {
    checkTga(n, b, 630, 194);
  } else if (n == "flare1.tga" || n == "flare2.tga" || n == "flare3.tga") {
    checkTga(n, b, 64, 64);
  } else if (n == "relief_palette.bin") {
    checkPalette(n, b, 256);
  } else if (n == "relief_runs.bin") {
    checkReliefRuns(n, b);
  } else if (n == "font_palette.bin" || n == "sprite_palette.bin") {
    checkPalette(n, b, 16);
  } else if (n == "font_picture.bin") {
    checkFontPicture(n, b);
  } else if (n == "sprite_frames.bin") {
    checkIndexedFrames(n, b, 100, 61, 36);
  } else if (n == "glow_frames.bin") {
    // 11 frames of 80x15 RGB pixels, 39600 bytes; only the size is checked.
    checkSize(n, b, 11 * 80 * 15 * 3);
  } else if (n == "text_pages.bin") {
    checkTextPages(n, b);
  } else if (n == "scroll_text.txt") {
    checkScrollText(n, b);
  } else if (n == "icon32.rgba") {
    checkSize(n, b, 32 * 32 * 4);
  } else if (n == "icon.ico") {
    // Checks only the first and third header bytes, which must be reserved 0 and type 1.
    if (b.size() < 6 || b[0] != 0 || b[2] != 1) fail(n, "is not an icon file");
  } else if (n.size() > 8 && n.compare(0, 4, "icon") == 0 &&
             n.compare(n.size() - 4, 4, ".png") == 0) {
    // Any name longer than "icon.png" that has this shape is read as icon<N>.png. atoi reads the
    // digits after "icon", so "icon48.png" gives 48, which must appear in kDesktopIconSizes.
    const int size = std::atoi(n.c_str() + 4);
    if (std::find(std::begin(kDesktopIconSizes), std::end(kDesktopIconSizes), size) ==
        std::end(kDesktopIconSizes)) {
      fail(n, "is not an icon size the desktop packages install");
    }
    checkPng(n, b, size, size);
  } else {
    // Any name not listed above is rejected, so an unlisted file can never pass unchecked.
    fail(n, "is not an asset this generator makes");
  }
}

}  // namespace assetgen
