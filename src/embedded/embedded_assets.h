// The files under assets/, compiled into the program: the pictures, texts, credits, icon and
// song. Each array holds the file's bytes followed by one zero byte; the Size value counts the
// file's bytes only.
#pragma once

#include <cstdint>

#define VABRIX_ASSET(name)     \
  extern const uint8_t name[]; \
  extern const uint32_t name##Size

VABRIX_ASSET(kSweepPictureTga);   // 630x194, 16-bit uncompressed TGA
VABRIX_ASSET(kFlarePicture1Tga);  // 64x64, same kind
VABRIX_ASSET(kFlarePicture2Tga);
VABRIX_ASSET(kFlarePicture3Tga);
VABRIX_ASSET(kReliefPalette);  // 256 x (red, green, blue), 0..63
VABRIX_ASSET(kReliefRuns);     // 16 bitmaps of column run lists
VABRIX_ASSET(kFontPalette);    // 16 x 3 bytes, 0..63
VABRIX_ASSET(kFontPicture);    // 528x34 palette indices
VABRIX_ASSET(kSpritePalette);  // 16 x (red, green, blue), 0..63
VABRIX_ASSET(kSpriteFrames);   // 36 frames of 100x61 palette indices, 0 transparent
VABRIX_ASSET(kGlowFrames);     // 11 frames of 80x15, 3 bytes per pixel
VABRIX_ASSET(kTextPages);      // the text writer's pages (bytes 0, 1, 2 and charset codes)
VABRIX_ASSET(kScrollText);     // the credits line, 530 characters of the info charset
VABRIX_ASSET(kIconRgba);       // 32x32 window icon, 4 bytes per pixel (red, green, blue, alpha)
VABRIX_ASSET(kSongXm);         // the intro's song, an XM file of format 0x0104

#undef VABRIX_ASSET

// The resource number of the window icon (kIconRgba).
inline constexpr uint32_t kIconResource = 200;
