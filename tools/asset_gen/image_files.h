// File encodings the generator writes: 16-bit TGA, Windows icon, and PNG for previews.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "art_math.h"

namespace assetgen {

// A picture of 0..1 colours, row by row from the top.
struct RgbImage {
  int width = 0, height = 0;
  std::vector<art::Rgb> pixels;
  RgbImage(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h) {}
  art::Rgb& at(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
  const art::Rgb& at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// A colour of 0..1 channels as a 15-bit word: red in bits 10-14, green 5-9, blue 0-4.
uint16_t rgb555(const art::Rgb& c);

// A whole TGA file: 18-byte header (type 2, 16 bits, descriptor 1), the pixels as little-endian
// 15-bit words with the top row first, and the 26-byte version 2 footer.
std::vector<uint8_t> encodeTga(const RgbImage& image);

// A Windows icon file holding the given square pictures of red, green, blue, alpha bytes (each
// width x width x 4, top row first) as 32-bit images with their AND masks.
std::vector<uint8_t> encodeIco(const std::vector<std::vector<uint8_t>>& rgbaImages);

// A PNG file of 8-bit channels from red, green, blue (channels 3) or red, green, blue, alpha
// (channels 4) bytes, top row first; compressed, and the same bytes on every machine.
std::vector<uint8_t> encodePng(int width, int height, const std::vector<uint8_t>& pixels,
                               int channels = 3);

}  // namespace assetgen
