// The light flares: three mirror flares reflected through the screen centre and three trail
// flares following the light's track.
#pragma once

#include <cstdint>

struct TrailFlare {
  int32_t pathIndexX;  // next entry of PathX to read
  int32_t pathIndexY;  // next entry of PathY to read
  int32_t x;           // centre column
  int32_t y;           // centre row (a plain row)
};

inline constexpr int kTrailFlareCount = 3;
// Record r starts 8 x (r + 1) path entries behind the light.
inline constexpr TrailFlare kInitialTrailFlares[kTrailFlareCount] = {
    {24, 24, 0, 0}, {16, 16, 0, 0}, {8, 8, 0, 0}};
extern TrailFlare trailFlares[kTrailFlareCount];

// Adds the 64x64 `picture` (frame pixels, rows of 64) centred on (centreX, centreY), clipped to
// the frame, each colour byte scaled by strength / 256 (strength 0 to 255) and saturated.
void addFlare(int32_t centreX, int32_t centreY, const uint8_t* picture, int32_t strength);
