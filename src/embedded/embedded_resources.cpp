// The program's resources for the backends: the window icon from the embedded picture.
#include "embedded/embedded_assets.h"
#include "platform/win.h"

const uint8_t* winIconPixels(uint32_t iconResource) {
  if (iconResource != kIconResource || kIconRgbaSize != 32 * 32 * 4) return nullptr;
  return kIconRgba;
}
