// Where the display mode's picture goes in a window of any size, so that every column and row of
// it is drawn the same size. Two methods, chosen with VABRIX_SCALE on the desktop:
//   sharp (the default): each pixel is enlarged with nearest neighbour by the largest whole
//     multiple that fits, then the picture is scaled with a smooth (linear) filter by the fraction
//     that remains, to the largest size of its aspect that fits; pixels are equal in size with
//     soft edges one screen pixel wide.
//   integer: the largest whole multiple that fits, with black borders; pixels are sharp squares.
// Pure integer code, shared by the backends that scale the picture themselves.
#pragma once

#include <cstring>

enum class ScaleMethod { kSharp, kInteger };

struct PicturePlacement {
  int x = 0;  // the picture's rectangle in the window, in the window's pixels
  int y = 0;
  int width = 0;
  int height = 0;
  int prescale = 1;  // the whole multiple the picture is enlarged by with nearest neighbour
  // Whether a linear filter takes the enlarged picture to the rectangle (a fraction remains).
  bool smooth = false;
};

// The picture (pictureWidth x pictureHeight) in a window of windowWidth x windowHeight, centred,
// its aspect kept. A window smaller than the picture gets it at one to one (integer) or scaled
// down (sharp).
inline PicturePlacement placePicture(int windowWidth, int windowHeight, int pictureWidth,
                                     int pictureHeight, ScaleMethod method) {
  PicturePlacement p;
  if (windowWidth <= 0 || windowHeight <= 0 || pictureWidth <= 0 || pictureHeight <= 0) return p;
  const int across = windowWidth / pictureWidth;
  const int down = windowHeight / pictureHeight;
  p.prescale = across < down ? across : down;
  if (p.prescale < 1) p.prescale = 1;
  if (method == ScaleMethod::kInteger) {
    p.width = pictureWidth * p.prescale;
    p.height = pictureHeight * p.prescale;
  } else if (static_cast<long long>(windowWidth) * pictureHeight <=
             static_cast<long long>(windowHeight) * pictureWidth) {
    p.width = windowWidth;  // as wide as the window, bands above and below
    p.height = static_cast<int>(static_cast<long long>(windowWidth) * pictureHeight / pictureWidth);
  } else {
    p.height = windowHeight;  // as high as the window, bands left and right
    p.width = static_cast<int>(static_cast<long long>(windowHeight) * pictureWidth / pictureHeight);
  }
  p.smooth = p.width != pictureWidth * p.prescale || p.height != pictureHeight * p.prescale;
  p.x = (windowWidth - p.width) / 2;
  p.y = (windowHeight - p.height) / 2;
  return p;
}

// The method a name (VABRIX_SCALE's value) asks for: "sharp" or "integer"; an empty or missing
// name is the default, sharp. False for any other name (the method is then sharp).
inline bool scaleMethodNamed(const char* name, ScaleMethod* method) {
  *method = ScaleMethod::kSharp;
  if (name == nullptr || name[0] == '\0' || std::strcmp(name, "sharp") == 0) return true;
  if (std::strcmp(name, "integer") == 0) {
    *method = ScaleMethod::kInteger;
    return true;
  }
  return false;
}
