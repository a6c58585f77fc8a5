// The start-up conversions of the stored pictures, as routines over explicit inputs. The
// no-argument entry points of layers.h call them with the embedded assets.
#pragma once

#include <cstddef>
#include <cstdint>

// A stored TGA file starts its pixel data after its 18-byte header.
inline constexpr uint32_t kTgaHeaderBytes = 18;

// Converts `count` little-endian 16-bit pixels (bits 0-4 blue, 5-9 green, 10-14 red, bit 15
// ignored) into frame pixels of `bytesPerPixel` (3 or 4; the fourth byte is 0). With a mask,
// each pixel's mask byte becomes 1 where one of its colour bytes is not zero, else 0.
void convertPixels16(const uint8_t* words, size_t count, int32_t bytesPerPixel, uint8_t* pixels,
                     uint8_t* mask);

// Converts the pixels of a stored TGA file of `width` x `height` pixels starting after its
// header. Pixels the file is too short to hold are left as they are.
void convertTgaFile(const uint8_t* file, uint32_t fileSize, int32_t width, int32_t height,
                    int32_t bytesPerPixel, uint8_t* pixels, uint8_t* mask);

// Font pixels: 4 bytes, byte k = 4 x byte k of the indexed 16-entry palette, byte 3 = 0.
void convertFontPicture(const uint8_t* indices, size_t count, const uint8_t* palette,
                        uint8_t* pixels);

// Sprite pixels: 3 bytes from a (red, green, blue) 16-entry palette: 2 x blue, green, red.
void convertSpriteFrames(const uint8_t* indices, size_t count, const uint8_t* palette,
                         uint8_t* pixels);

// Sets the bits of 16 relief bitmaps (9600 bytes each, cleared first) from column run lists:
// per bitmap, per column 0 to 319, (first row, row count) pairs ended by 255. The reader
// stops at the end of the data and never sets a bit below row 239.
void unpackReliefRuns(const uint8_t* runs, size_t size, uint8_t* bitmaps);

// Builds the 255 palettes and the target palette from a 256-entry (red, green, blue) palette.
void buildPaletteSequenceFrom(const uint8_t* reliefPalette);
