// The light's motion along its two paths, which the flare anchors and trail flares follow too.
#pragma once

#include <cstdint>

struct MotionState {
  int32_t lightX = 0;
  int32_t lightRow = 0;  // row times 320
  int32_t anchorAX = 0;
  int32_t anchorARow = 0;
  int32_t anchorBX = 0;
  int32_t anchorBRow = 0;
  int32_t pathIndexX = 32;
  int32_t pathIndexY = 32;
};

extern MotionState motionState;

inline constexpr int kPathXLength = 410;
inline constexpr int kPathYLength = 200;
extern const int32_t PathX[kPathXLength];
extern const int32_t PathY[kPathYLength];

// The entry after index on a path of the given length: the last entry is followed by the first.
inline int32_t nextPathIndex(int32_t index, int32_t length) {
  return index == length - 1 ? 0 : index + 1;
}

// Moves the light and the two flare anchors one step along the motion paths.
void moveLight();
