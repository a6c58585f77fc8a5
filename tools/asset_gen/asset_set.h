// The intro's artwork, made from code: every function returns one stored asset's bytes, the
// same bytes on every run and with every compiler.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image_files.h"

namespace assetgen {

struct AssetFile {
  std::string name;  // file name under assets/
  std::vector<uint8_t> bytes;
};

// One relief bitmap: 320 x 240 flags, row by row; 1 is raised ground.
using ReliefBitmap = std::vector<uint8_t>;

// Relief: 16 frames of the word VABRIX over a rippling spiral field, and its palette.
std::vector<ReliefBitmap> makeReliefBitmaps();
std::vector<uint8_t> encodeReliefRuns(const std::vector<ReliefBitmap>& bitmaps);
std::vector<uint8_t> makeReliefPalette();
// Sweep: the 630 x 194 night panorama; flares: glow, ring, star (1 to 3).
RgbImage makeSweepPicture();
RgbImage makeFlarePicture(int which);
// Text font strip and its grey ramp.
std::vector<uint8_t> makeFontPalette();
std::vector<uint8_t> makeFontPicture();
// Sprite: a banded torus turning once in 36 frames, and its palette.
std::vector<uint8_t> makeSpritePalette();
std::vector<uint8_t> makeSpriteFrames();
// Glow strip: 11 frames of a light bar, 3 bytes per pixel (green, red, blue as stored).
std::vector<uint8_t> makeGlowFrames();
// Texts: the writer's pages as lines (an empty list ends a page), encoded; the credits line.
std::vector<std::vector<std::string>> textPageLines();
std::vector<uint8_t> encodeTextPages(const std::vector<std::vector<std::string>>& pages);
std::string makeScrollText();
// Window icon: 32 x 32 red, green, blue, alpha; size x size for the Windows icon file and the
// desktop's icons (iconN.png, installed into the hicolor theme at NxN).
std::vector<uint8_t> makeIconRgba(int size);
inline constexpr int kDesktopIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// Every asset, checked against the limits of its format (throws AssetError).
std::vector<AssetFile> generateAssets();
// Checks one asset by its file name; names the generator does not know are rejected.
void checkAsset(const AssetFile& file);

// Writes preview PNGs of the stored bytes into dir; returns the file names written.
std::vector<std::string> writePreviews(const std::vector<AssetFile>& assets,
                                       const std::string& dir);

}  // namespace assetgen
