// The display on SDL platforms: the window fills the desktop, and the mode's picture (320x240 or
// 640x480) is scaled up into it with its aspect kept and every pixel the same size (see
// platform/picture_scale.h; VABRIX_SCALE=sharp or integer), presented with vsync.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/animation_schedule.h"
#include "platform/frame_pacing.h"
#include "platform/picture_scale.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/vid.h"

namespace {

constexpr int32_t kNoDisplay = static_cast<int32_t>(0x88760000u | 0x0262);  // no hardware
constexpr int32_t kFailed = static_cast<int32_t>(0x80004005u);
constexpr int32_t kUnsupported = static_cast<int32_t>(0x80004001u);

struct Display {
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  SDL_Texture* enlarged = nullptr;  // the picture at a whole multiple, for the sharp method
  int enlargedScale = 0;
  ScaleMethod scale = ScaleMethod::kSharp;
  bool fresh = true;  // the pixels hold a picture the textures do not have yet
  int width = 0;
  int height = 0;
  int bytesPerPixel = 0;
  std::vector<uint8_t> pixels;
  FramePacing pacing;
  AnimationSchedule animation;
  uint64_t sleptMicros = 0;    // the last vertical-blank wait's sleep
  uint64_t presentMicros = 0;  // how long the last present took
} display;

// The frame trace (VABRIX_FRAME_TRACE=path): one line per presented refresh.
struct FrameTrace {
  std::FILE* file = nullptr;
  uint64_t start = 0;
  uint32_t refreshes = 0;
} frameTrace;

int deviceToken;
int surfaceToken;

// Modes refused on request (VABRIX_REFUSE_MODES=320x240x32,320x240x24), to try the fallback.
bool refusedByRequest(uint32_t width, uint32_t height, uint32_t bits) {
  const char* list = std::getenv("VABRIX_REFUSE_MODES");
  if (list == nullptr) return false;
  const std::string mode =
      std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(bits);
  const std::string all = std::string(",") + list + ",";
  return all.find("," + mode + ",") != std::string::npos || all.find(",all,") != std::string::npos;
}

uint64_t nowMicros() {
  return framePacingMicros(SDL_GetPerformanceCounter(), SDL_GetPerformanceFrequency());
}

void openFrameTrace() {
  const char* path = std::getenv("VABRIX_FRAME_TRACE");
  if (path == nullptr || path[0] == '\0' || frameTrace.file != nullptr) return;
  frameTrace.file = std::fopen(path, "w");
  if (frameTrace.file == nullptr) {
    std::fprintf(stderr, "vabrix: cannot write the frame trace %s: %s\n", path,
                 std::strerror(errno));
    return;
  }
  std::fputs(kFrameTraceHeader, frameTrace.file);
  std::fflush(frameTrace.file);
  frameTrace.start = nowMicros();
}

void traceFrame() {
  if (frameTrace.file == nullptr) return;
  char line[kFrameTraceLineMax];
  const uint64_t composed = display.animation.framesTotal;
  framePacingTraceLine(line, frameTrace.refreshes++, nowMicros() - frameTrace.start,
                       display.sleptMicros, display.presentMicros, composed > 0 ? composed - 1 : 0);
  std::fputs(line, frameTrace.file);
  std::fflush(frameTrace.file);
}

ScaleMethod scaleFromEnvironment() {
  const char* name = std::getenv("VABRIX_SCALE");
  ScaleMethod method = ScaleMethod::kSharp;
  if (!scaleMethodNamed(name, &method)) {
    std::fprintf(stderr, "vabrix: VABRIX_SCALE=%s is neither sharp nor integer; scaling sharp\n",
                 name);
  }
  return method;
}

void releaseTextures() {
  if (display.enlarged != nullptr) SDL_DestroyTexture(display.enlarged);
  if (display.texture != nullptr) SDL_DestroyTexture(display.texture);
  display.enlarged = nullptr;
  display.enlargedScale = 0;
  display.texture = nullptr;
}

// The picture enlarged by the whole multiple with nearest neighbour (each pixel repeated across
// and each row down, here rather than by the renderer: a pass of its own costs a renderer that
// draws in software more), in a texture that the final copy filters linearly; null for a multiple
// of 1 (the picture is then filtered from its own texture) or when the texture cannot be made.
SDL_Texture* enlargedPicture(int scale) {
  if (scale < 2) return nullptr;
  if (display.enlargedScale != scale) {
    if (display.enlarged != nullptr) SDL_DestroyTexture(display.enlarged);
    display.enlarged =
        SDL_CreateTexture(display.renderer, SDL_PIXELFORMAT_XRGB8888, SDL_TEXTUREACCESS_STREAMING,
                          display.width * scale, display.height * scale);
    display.enlargedScale = display.enlarged != nullptr ? scale : 0;
    if (display.enlarged == nullptr) return nullptr;
    SDL_SetTextureScaleMode(display.enlarged, SDL_ScaleModeLinear);
    display.fresh = true;
  }
  if (!display.fresh) return display.enlarged;
  void* locked = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(display.enlarged, nullptr, &locked, &pitch) != 0) return nullptr;
  const int bytes = display.bytesPerPixel;
  const size_t rowBytes = static_cast<size_t>(display.width) * static_cast<size_t>(scale) * 4;
  uint8_t* out = static_cast<uint8_t*>(locked);
  const uint8_t* in = display.pixels.data();
  for (int y = 0; y < display.height; ++y) {
    uint32_t* wide = reinterpret_cast<uint32_t*>(out);
    for (int x = 0; x < display.width; ++x, in += bytes) {
      // Blue, green, red in memory, as the frame holds them.
      const uint32_t pixel =
          in[0] | static_cast<uint32_t>(in[1]) << 8 | static_cast<uint32_t>(in[2]) << 16;
      for (int k = 0; k < scale; ++k) *wide++ = pixel;
    }
    for (int k = 1; k < scale; ++k) std::memcpy(out + k * pitch, out, rowBytes);
    out += static_cast<ptrdiff_t>(pitch) * scale;
  }
  SDL_UnlockTexture(display.enlarged);
  return display.enlarged;
}

void present() {
  if (display.texture == nullptr) return;
  const uint64_t issued = nowMicros();
  if (display.fresh) {
    SDL_UpdateTexture(display.texture, nullptr, display.pixels.data(),
                      display.width * display.bytesPerPixel);
  }
  int windowWidth = 0;
  int windowHeight = 0;
  SDL_GetRendererOutputSize(display.renderer, &windowWidth, &windowHeight);
  const PicturePlacement place =
      placePicture(windowWidth, windowHeight, display.width, display.height, display.scale);
  SDL_Texture* enlarged = place.smooth ? enlargedPicture(place.prescale) : nullptr;
  SDL_Texture* source = enlarged != nullptr ? enlarged : display.texture;
  SDL_SetTextureScaleMode(display.texture, place.smooth && enlarged == nullptr
                                               ? SDL_ScaleModeLinear
                                               : SDL_ScaleModeNearest);
  display.fresh = false;
  const SDL_Rect target{place.x, place.y, place.width, place.height};
  SDL_SetRenderDrawColor(display.renderer, 0, 0, 0, 255);
  SDL_RenderClear(display.renderer);
  SDL_RenderCopy(display.renderer, source, nullptr, &target);
  SDL_RenderPresent(display.renderer);
  const uint64_t returned = nowMicros();
  display.presentMicros = returned - issued;
  framePacingAfterPresent(display.pacing, issued, returned);
}

}  // namespace

int32_t vidCreate(VideoDevice** device) {
  if (!sdl::initVideo()) return kNoDisplay;
  // Without a display SDL falls back to drivers that show nothing; the intro refuses them
  // rather than run invisibly (VABRIX_ALLOW_HEADLESS=1 accepts them, for tests).
  const char* driver = SDL_GetCurrentVideoDriver();
  const bool headless = driver == nullptr || std::strcmp(driver, "offscreen") == 0 ||
                        std::strcmp(driver, "dummy") == 0;
  if (headless && std::getenv("VABRIX_ALLOW_HEADLESS") == nullptr) return kNoDisplay;
  *device = reinterpret_cast<VideoDevice*>(&deviceToken);
  return 0;
}

int32_t vidSetCooperativeLevel(VideoDevice*, WindowHandle window) {
  SDL_Window* w = sdl::window();
  if (window == nullptr || w == nullptr) return kFailed;
  // Full screen at desktop resolution. Without a window manager a full-screen window keeps
  // its own size, so the borderless window is also sized to the desktop at the origin.
  SDL_DisplayMode desktop{};
  if (SDL_GetDesktopDisplayMode(0, &desktop) == 0) {
    SDL_SetWindowPosition(w, 0, 0);
    SDL_SetWindowSize(w, desktop.w, desktop.h);
  }
  SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN_DESKTOP);
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  display.scale = scaleFromEnvironment();
  display.renderer = SDL_CreateRenderer(w, -1, SDL_RENDERER_PRESENTVSYNC);
  if (display.renderer == nullptr) display.renderer = SDL_CreateRenderer(w, -1, 0);
  if (display.renderer == nullptr) return kFailed;
  // The display's reported rate; 0 (unknown) counts as 60 Hz for the refreshes, and the
  // animation's schedule learns the period from them.
  display.pacing = framePacingFor(desktop.refresh_rate);
  display.animation = animationScheduleFor(desktop.refresh_rate);
  openFrameTrace();
  return 0;
}

int32_t vidSetDisplayMode(VideoDevice*, uint32_t width, uint32_t height, uint32_t bits) {
  const bool sizeOk = (width == 320 && height == 240) || (width == 640 && height == 480);
  if (!sizeOk || (bits != 32 && bits != 24) || refusedByRequest(width, height, bits)) {
    return kUnsupported;
  }
  // Blue, green, red (and an unused byte) in memory, the layout the presentation writes.
  const Uint32 format = bits == 32 ? SDL_PIXELFORMAT_XRGB8888 : SDL_PIXELFORMAT_BGR24;
  SDL_Texture* texture = SDL_CreateTexture(display.renderer, format, SDL_TEXTUREACCESS_STREAMING,
                                           static_cast<int>(width), static_cast<int>(height));
  if (texture == nullptr) return kUnsupported;
  releaseTextures();
  SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
  display.texture = texture;
  display.fresh = true;
  display.width = static_cast<int>(width);
  display.height = static_cast<int>(height);
  display.bytesPerPixel = static_cast<int>(bits / 8);
  return 0;
}

int32_t vidCreatePrimarySurface(VideoDevice*, VideoSurface** surface) {
  if (display.texture == nullptr) return kFailed;
  display.pixels.assign(static_cast<size_t>(display.width) *
                            static_cast<size_t>(display.height * display.bytesPerPixel),
                        0);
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
  std::memset(display.pixels.data(), static_cast<int>(colour & 0xFF), display.pixels.size());
  display.fresh = true;
  present();
}

uint32_t vidFramesDue(VideoDevice*, uint32_t framesPerSecond) {
  const uint64_t refresh = framePacingUpcomingRefresh(display.pacing, nowMicros());
  const uint32_t due = animationFramesDue(display.animation, refresh, framesPerSecond);
  // With none due the same picture is presented again: the textures keep it.
  if (due > 0) display.fresh = true;
  return due;
}

void vidWaitVerticalBlank(VideoDevice*) {
  const uint64_t now = nowMicros();
  const uint64_t until = framePacingBeforePresent(display.pacing, now);
  display.sleptMicros = 0;
  // Whole milliseconds, rounded down: ending a little early costs nothing (the schedule does not
  // move, and a present that waits for the blank waits the rest), ending late could miss a blank.
  if (until <= now + 1000) return;
  SDL_Delay(static_cast<Uint32>((until - now) / 1000));
  display.sleptMicros = nowMicros() - now;
}

int32_t vidLock(VideoSurface*, SurfaceDesc* desc) {
  if (display.pixels.empty()) return kFailed;
  desc->pitch = display.width * display.bytesPerPixel;
  desc->surface = display.pixels.data();
  return 0;
}

void vidUnlock(VideoSurface*, void*) {
  present();
  traceFrame();
}

void vidRestore(VideoSurface*) {}

void vidReleaseSurface(VideoSurface*) {}

void vidRelease(VideoDevice*) {
  releaseTextures();
  if (display.renderer != nullptr) SDL_DestroyRenderer(display.renderer);
  display.renderer = nullptr;
  if (sdl::window() != nullptr) SDL_SetWindowFullscreen(sdl::window(), 0);
  if (frameTrace.file != nullptr) std::fclose(frameTrace.file);
  frameTrace.file = nullptr;
}
