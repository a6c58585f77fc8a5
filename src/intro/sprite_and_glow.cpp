// The sprite loop in the top-right corner and the glow strip inside it: both added with
// saturation, the sprite where its palette index is not 0, the glow at one eighth everywhere.
#include <cstdint>

#include "embedded/embedded_assets.h"
#include "intro/frame.h"
#include "intro/intro_data.h"
#include "intro/layers.h"
#include "intro/pixel_blend.h"
#include "intro/small_layers.h"

const uint8_t* SpriteFrames = kSpriteFrames;
const uint8_t* GlowFrames = kGlowFrames;

int32_t spriteFrame = 0;
int32_t glowFrame = 0;
int32_t glowDirection = 0;
int32_t glowDivider = 0;

void drawSprite() {
  const int32_t bytes = frameBytesPerPixel();
  const uint8_t* indices = SpriteFrames + spriteFrame;
  const uint8_t* pixels = SpritePixels + spriteFrame * 3;
  for (int32_t r = 0; r < kSpriteHeight; ++r) {
    uint8_t* frame = BackBuffer + (r * kFrameWidth + kSpriteLeft) * bytes;
    for (int32_t x = 0; x < kSpriteWidth; ++x, ++indices, pixels += 3, frame += bytes) {
      if (*indices == 0) continue;
      for (int b = 0; b < 3; ++b) frame[b] = addSaturated(frame[b], pixels[b]);
    }
  }
  spriteFrame += kSpriteFrameBytes;
  if (spriteFrame == kSpriteFrameCount * kSpriteFrameBytes) spriteFrame = 0;
}

void drawGlowStrip() {
  const int32_t bytes = frameBytesPerPixel();
  const uint8_t* glow = GlowFrames + glowFrame;
  for (int32_t r = 0; r < kGlowHeight; ++r) {
    uint8_t* frame = BackBuffer + ((kGlowTop + r) * kFrameWidth + kGlowLeft) * bytes;
    for (int32_t x = 0; x < kGlowWidth; ++x, glow += 3, frame += bytes) {
      // The stored bytes land rotated: byte 0 takes the third, 1 the first, 2 the second.
      frame[0] = addSaturated(frame[0], glow[2] >> 3);
      frame[1] = addSaturated(frame[1], glow[0] >> 3);
      frame[2] = addSaturated(frame[2], glow[1] >> 3);
    }
  }

  glowDivider += 1;
  if (glowDivider < kGlowDividerSteps) return;
  glowDivider = 0;
  if (glowDirection == 1) {
    glowFrame -= kGlowFrameBytes;
    if (glowFrame == 0) glowDirection = 0;
  } else {
    glowFrame += kGlowFrameBytes;
    if (glowFrame == (kGlowFrameCount - 1) * kGlowFrameBytes) glowDirection = 1;
  }
}
