// Fake display: accepts or refuses chosen modes and keeps the visible surface for inspection.
#include <algorithm>

#include "platform/fake/fake_platform.h"
#include "platform/vid.h"

namespace {

// The one refusal code this display returns for a null window, an unaccepted mode and a failed
// lock.
constexpr int32_t kRefused = static_cast<int32_t>(0x88760000 | 100);

// Addresses of statics serve as the device and surface handles; the fake never reads through them.
VideoDevice* theDevice() {
  static int device;
  return reinterpret_cast<VideoDevice*>(&device);
}

VideoSurface* thePrimary() {
  static int surface;
  return reinterpret_cast<VideoSurface*>(&surface);
}

}  // namespace

namespace fake {

// Row r starts r times the current pitch into the surface, extraPitch included; meaningful only
// once the primary surface exists.
const uint8_t* surfaceRow(int row) {
  return state().surface.data() + static_cast<size_t>(row) * static_cast<size_t>(state().pitch);
}

}  // namespace fake

int32_t vidCreate(VideoDevice** device) {
  fake::State& s = fake::state();
  // A configured non-zero code is returned as is, and nothing is marked created.
  if (s.failCreate != 0) return s.failCreate;
  s.displayCreated = true;
  *device = theDevice();
  return 0;
}

int32_t vidSetCooperativeLevel(VideoDevice*, WindowHandle window) {
  fake::State& s = fake::state();
  if (s.failCooperative != 0) return s.failCooperative;
  // A configured failure wins over the window test.
  return window == nullptr ? kRefused : 0;
}

int32_t vidSetDisplayMode(VideoDevice*, uint32_t width, uint32_t height, uint32_t bitsPerPixel) {
  fake::State& s = fake::state();
  const fake::Mode mode{width, height, bitsPerPixel};
  // Every attempt is recorded, accepted or not, so a test can check the order of fallbacks.
  s.modesTried.push_back(mode);
  if (s.acceptedModes.count(mode) == 0) return kRefused;
  s.mode = mode;
  return 0;
}

int32_t vidCreatePrimarySurface(VideoDevice*, VideoSurface** surface) {
  fake::State& s = fake::state();
  if (s.failPrimary != 0) return s.failPrimary;
  // Bits round up to whole bytes (24 gives 3, 32 gives 4); at 640 by 480 by 24 with no extra
  // pitch, rows are 1920 bytes and the surface 921600 bytes of surfaceFill.
  const int32_t bytesPerPixel = static_cast<int32_t>((s.mode.bitsPerPixel + 7) / 8);
  s.pitch = static_cast<int32_t>(s.mode.width) * bytesPerPixel + s.extraPitch;
  s.surface.assign(static_cast<size_t>(s.pitch) * s.mode.height, s.surfaceFill);
  s.primaryCreated = true;
  *surface = thePrimary();
  return 0;
}

int32_t vidCreatePalette(VideoDevice*, const uint8_t*, VideoPalette** palette) {
  fake::State& s = fake::state();
  if (s.failPalette != 0) return s.failPalette;
  static int thePalette;
  *palette = reinterpret_cast<VideoPalette*>(&thePalette);
  return 0;
}

int32_t vidSetPalette(VideoSurface*, VideoPalette*) {
  return fake::state().failSetPalette;
}

void vidColourFill(VideoSurface*, uint32_t colour) {
  fake::State& s = fake::state();
  s.colourFills += 1;
  // Only the colour's low byte is written, into every byte including row padding.
  std::fill(s.surface.begin(), s.surface.end(), static_cast<uint8_t>(colour));
}

uint32_t vidFramesDue(VideoDevice*, uint32_t framesPerSecond) {
  fake::State& s = fake::state();
  s.framesPerSecondAsked = framesPerSecond;
  // An empty script means one frame per present.
  if (s.framesDue.empty()) return 1;
  const uint32_t due = s.framesDue.front();
  s.framesDue.pop_front();
  return due;
}

void vidWaitVerticalBlank(VideoDevice*) {
  fake::state().verticalBlanks += 1;
}

int32_t vidLock(VideoSurface*, SurfaceDesc* desc) {
  fake::State& s = fake::state();
  // Failed locks are counted too.
  s.locks += 1;
  if (s.lockFailures > 0) {
    s.lockFailures -= 1;
    return kRefused;
  }
  s.locked = true;
  desc->pitch = s.pitch;
  desc->surface = s.surface.data();
  return 0;
}

void vidUnlock(VideoSurface*, void*) {
  fake::State& s = fake::state();
  s.unlocks += 1;
  // An unlock without a held lock is counted but presents nothing.
  if (!s.locked) return;
  s.locked = false;
  s.presented += 1;
  // onPresent sees the surface as written for this frame, before any next lock.
  if (s.onPresent) s.onPresent();
}

void vidRestore(VideoSurface*) {
  fake::state().restores += 1;
}

void vidReleaseSurface(VideoSurface*) {
  fake::state().primaryReleased = true;
}

void vidRelease(VideoDevice*) {
  fake::state().displayReleased = true;
}
