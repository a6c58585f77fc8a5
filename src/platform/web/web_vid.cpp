// The display in the browser: the mode's picture is drawn into a canvas of the same size, which
// the page scales up to fill the window with its aspect kept and without smoothing. Each
// unlock of a newly composed frame shows the picture; the browser puts it on screen at its next
// refresh. The animation's schedule counts frames on requestAnimationFrame's timestamps.
#include <emscripten.h>

#include <cstring>

#include "platform/animation_schedule.h"
#include "platform/vid.h"
#include "platform/web/web_backend.h"

namespace {

constexpr int32_t kFailed = static_cast<int32_t>(0x80004005u);
constexpr int32_t kUnsupported = static_cast<int32_t>(0x80004001u);
constexpr uint32_t kMaxWidth = 640;
constexpr uint32_t kMaxHeight = 480;

struct Display {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t bytesPerPixel = 0;
  bool surface = false;
  uint8_t pixels[kMaxWidth * kMaxHeight * 4];  // blue, green, red (and a spare byte at 32 bits)
  uint8_t rgba[kMaxWidth * kMaxHeight * 4];    // the canvas's red, green, blue, alpha
  bool fresh = true;                           // the coming unlock brings a newly composed frame
} display;

// The animation frame being run: its timestamp on a 64-bit clock (unwrapped from the page's
// 32-bit one), and the limit the page set.
struct Refresh {
  bool timed = false;
  bool seen = false;
  uint32_t lastStamp = 0;
  uint64_t micros = 0;
  uint32_t frameLimit = 0;
  uint32_t framesComposed = 0;
  AnimationSchedule animation;  // the browser does not say its refresh rate: the period is learnt
} refresh;

int deviceToken;
int surfaceToken;

EM_JS(void, canvasSize, (int width, int height), {
  if (Module.vabrixCanvasSize) Module.vabrixCanvasSize(width, height);
});

EM_JS(void, canvasShow, (const uint8_t* rgba, int width, int height), {
  if (Module.vabrixShow) Module.vabrixShow(HEAPU8, rgba, width, height);
});

void present() {
  if (!display.surface) return;
  const uint32_t pixels = display.width * display.height;
  const uint8_t* in = display.pixels;
  uint8_t* out = display.rgba;
  for (uint32_t i = 0; i < pixels; ++i, in += display.bytesPerPixel, out += 4) {
    out[0] = in[2];
    out[1] = in[1];
    out[2] = in[0];
    out[3] = 0xFF;
  }
  canvasShow(display.rgba, static_cast<int>(display.width), static_cast<int>(display.height));
}

}  // namespace

void web::setRefresh(uint32_t timestampMicros, uint32_t frameLimit) {
  refresh.frameLimit = frameLimit;
  refresh.timed = timestampMicros != 0;
  if (!refresh.timed) return;
  refresh.micros =
      refresh.seen ? refresh.micros + (timestampMicros - refresh.lastStamp) : timestampMicros;
  refresh.seen = true;
  refresh.lastStamp = timestampMicros;
}

uint32_t web::framesComposed() {
  return refresh.framesComposed;
}

int32_t vidCreate(VideoDevice** device) {
  *device = reinterpret_cast<VideoDevice*>(&deviceToken);
  return 0;
}

int32_t vidSetCooperativeLevel(VideoDevice*, WindowHandle window) {
  return window == nullptr ? kFailed : 0;
}

int32_t vidSetDisplayMode(VideoDevice*, uint32_t width, uint32_t height, uint32_t bits) {
  const bool sizeOk = (width == 320 && height == 240) || (width == 640 && height == 480);
  if (!sizeOk || (bits != 32 && bits != 24)) return kUnsupported;
  display.width = width;
  display.height = height;
  display.bytesPerPixel = bits / 8;
  display.surface = false;
  canvasSize(static_cast<int>(width), static_cast<int>(height));
  return 0;
}

int32_t vidCreatePrimarySurface(VideoDevice*, VideoSurface** surface) {
  if (display.width == 0) return kFailed;
  std::memset(display.pixels, 0, sizeof display.pixels);
  display.surface = true;
  *surface = reinterpret_cast<VideoSurface*>(&surfaceToken);
  return 0;
}

int32_t vidCreatePalette(VideoDevice*, const uint8_t*, VideoPalette**) {
  return kUnsupported;
}

int32_t vidSetPalette(VideoSurface*, VideoPalette*) {
  return kUnsupported;
}

void vidColourFill(VideoSurface*, uint32_t colour) {
  std::memset(display.pixels, static_cast<int>(colour & 0xFF), sizeof display.pixels);
  present();
}

// The frames due at the animation frame's timestamp; exactly one for a call outside an
// animation frame (the first frame under the prompt, the page's measurements).
uint32_t vidFramesDue(VideoDevice*, uint32_t framesPerSecond) {
  uint32_t due =
      refresh.timed ? animationFramesDue(refresh.animation, refresh.micros, framesPerSecond) : 1;
  if (refresh.frameLimit != 0 && due > refresh.frameLimit) due = refresh.frameLimit;
  display.fresh = due > 0;
  refresh.framesComposed += due;
  return due;
}

// The page calls the main loop from the browser's animation-frame callback, which runs once
// per display refresh, and ends the call once a refresh was presented. The wait for the
// vertical blank is therefore the return to the browser: this returns at once, and the next
// frames are composed in the next refresh's callback.
void vidWaitVerticalBlank(VideoDevice*) {}

int32_t vidLock(VideoSurface*, SurfaceDesc* desc) {
  if (!display.surface) return kFailed;
  desc->pitch = static_cast<int32_t>(display.width * display.bytesPerPixel);
  desc->surface = display.pixels;
  return 0;
}

// A refresh with no new frame leaves the canvas as it is.
void vidUnlock(VideoSurface*, void*) {
  if (display.fresh) present();
}

void vidRestore(VideoSurface*) {}

void vidReleaseSurface(VideoSurface*) {
  display.surface = false;
}

void vidRelease(VideoDevice*) {}
