// Memory display: the one mode the caller chose, and the visible surface in memory.
#include <algorithm>
#include <vector>

#include "platform/memory/memory_platform.h"
#include "platform/vid.h"

namespace {

// The only failure code this backend returns, for a null window or for any mode other than the
// accepted one.
constexpr int32_t kRefused = static_cast<int32_t>(0x88760000 | 100);

struct Mode {
  uint32_t width = 0, height = 0, bitsPerPixel = 0;
};

// accepted holds what acceptMode set. current takes it only when vidSetDisplayMode asks for
// exactly that mode, and the frame getters read current.
Mode accepted;
Mode current;
std::vector<uint8_t> surface;
int32_t pitch = 0;

// Each handle is the address of a function-local static int, so it is the same on every call.
VideoDevice* theDevice() {
  static int device;
  return reinterpret_cast<VideoDevice*>(&device);
}

VideoSurface* thePrimary() {
  static int primary;
  return reinterpret_cast<VideoSurface*>(&primary);
}

}  // namespace

namespace memory {

void resetProcess();
// Defined in the process and window sources. reset clears the clock, the last message and the
// window procedure along with the display.
void resetWindow();

void reset() {
  resetProcess();
  resetWindow();
  accepted = Mode{};
  current = Mode{};
  surface.clear();
  pitch = 0;
}

void acceptMode(uint32_t width, uint32_t height, uint32_t bitsPerPixel) {
  accepted = Mode{width, height, bitsPerPixel};
}

uint32_t frameWidth() {
  return current.width;
}
uint32_t frameHeight() {
  return current.height;
}
uint32_t frameBitsPerPixel() {
  return current.bitsPerPixel;
}

const uint8_t* frameRow(int row) {
  // Rows are pitch bytes apart, and pitch is 0 until a primary surface is created.
  return surface.data() + static_cast<size_t>(row) * static_cast<size_t>(pitch);
}

}  // namespace memory

int32_t vidCreate(VideoDevice** device) {
  *device = theDevice();
  return 0;
}

int32_t vidSetCooperativeLevel(VideoDevice*, WindowHandle window) {
  return window == nullptr ? kRefused : 0;
}

int32_t vidSetDisplayMode(VideoDevice*, uint32_t width, uint32_t height, uint32_t bitsPerPixel) {
  if (width != accepted.width || height != accepted.height ||
      bitsPerPixel != accepted.bitsPerPixel) {
    return kRefused;
  }
  current = accepted;
  return 0;
}

int32_t vidCreatePrimarySurface(VideoDevice*, VideoSurface** primary) {
  // Bytes per pixel round up: 640 wide at 15 bits gives (15+7)/8 = 2, so pitch is 1280. With no
  // mode set, current is all zero and the surface is empty.
  pitch = static_cast<int32_t>(current.width * ((current.bitsPerPixel + 7) / 8));
  surface.assign(static_cast<size_t>(pitch) * current.height, 0);
  *primary = thePrimary();
  return 0;
}

int32_t vidCreatePalette(VideoDevice*, const uint8_t*, VideoPalette** palette) {
  static int thePalette;
  *palette = reinterpret_cast<VideoPalette*>(&thePalette);
  return 0;
}

int32_t vidSetPalette(VideoSurface*, VideoPalette*) {
  return 0;
}

void vidColourFill(VideoSurface*, uint32_t colour) {
  // Only the colour's low byte is used, and it is written to every byte whatever the pixel size.
  std::fill(surface.begin(), surface.end(), static_cast<uint8_t>(colour));
}

// The renderer presents every frame it composes: one frame per output frame.
uint32_t vidFramesDue(VideoDevice*, uint32_t) {
  return 1;
}

void vidWaitVerticalBlank(VideoDevice*) {}

int32_t vidLock(VideoSurface*, SurfaceDesc* desc) {
  desc->pitch = pitch;
  // Rows have no padding: pitch is exactly width times bytes per pixel.
  desc->surface = surface.data();
  return 0;
}

void vidUnlock(VideoSurface*, void*) {}

void vidRestore(VideoSurface*) {}

void vidReleaseSurface(VideoSurface*) {}

void vidRelease(VideoDevice*) {}
