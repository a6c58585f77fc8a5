// The display on Windows: DirectDraw's first interfaces (IDirectDraw, IDirectDrawSurface),
// exclusive full screen, the three-argument display mode, one primary surface written in place.
#include "platform/win32/win32_backend.h"
// The backend header comes first.
#include <ddraw.h>

#include <cstdio>

#include "platform/vid.h"

namespace {

IDirectDraw* toDirectDraw(VideoDevice* device) {
  return reinterpret_cast<IDirectDraw*>(device);
}

IDirectDrawSurface* toSurface(VideoSurface* surface) {
  return reinterpret_cast<IDirectDrawSurface*>(surface);
}

// Only the first lock and the first few failed ones are traced; the rest are every frame.
int lockTraces = 0;
constexpr int kLockTraceLimit = 8;

constexpr DWORD kCooperativeFlags = DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE | DDSCL_ALLOWMODEX;
static_assert(kCooperativeFlags == 0x51);
static_assert(sizeof(DDSURFACEDESC) == 108);
static_assert(sizeof(DDBLTFX) == 100);

}  // namespace

int32_t vidCreate(VideoDevice** device) {
  IDirectDraw* directDraw = nullptr;
  const HRESULT result = DirectDrawCreate(nullptr, &directDraw, nullptr);
  win32::traceResult("DirectDrawCreate", result);
  *device = result == DD_OK ? reinterpret_cast<VideoDevice*>(directDraw) : nullptr;
  return result;
}

int32_t vidSetCooperativeLevel(VideoDevice* device, WindowHandle window) {
  const HRESULT result =
      toDirectDraw(device)->SetCooperativeLevel(reinterpret_cast<HWND>(window), kCooperativeFlags);
  win32::traceResult("SetCooperativeLevel 0x51", result);
  return result;
}

int32_t vidSetDisplayMode(VideoDevice* device, uint32_t width, uint32_t height,
                          uint32_t bitsPerPixel) {
  const HRESULT result = toDirectDraw(device)->SetDisplayMode(width, height, bitsPerPixel);
  char what[64];
  std::snprintf(what, sizeof what, "SetDisplayMode %lux%lux%lu", static_cast<unsigned long>(width),
                static_cast<unsigned long>(height), static_cast<unsigned long>(bitsPerPixel));
  win32::traceResult(what, result);
  return result;
}

int32_t vidCreatePrimarySurface(VideoDevice* device, VideoSurface** surface) {
  DDSURFACEDESC desc{};
  desc.dwSize = sizeof desc;
  desc.dwFlags = DDSD_CAPS;
  desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
  IDirectDrawSurface* primary = nullptr;
  const HRESULT result = toDirectDraw(device)->CreateSurface(&desc, &primary, nullptr);
  win32::traceResult("CreateSurface primary", result);
  *surface = result == DD_OK ? reinterpret_cast<VideoSurface*>(primary) : nullptr;
  return result;
}

int32_t vidCreatePalette(VideoDevice* device, const uint8_t* entries, VideoPalette** palette) {
  IDirectDrawPalette* created = nullptr;
  // DirectDraw only reads the entries when it creates the palette.
  const HRESULT result = toDirectDraw(device)->CreatePalette(
      DDPCAPS_8BIT | DDPCAPS_ALLOW256,
      reinterpret_cast<PALETTEENTRY*>(const_cast<uint8_t*>(entries)), &created, nullptr);
  win32::traceResult("CreatePalette", result);
  *palette = result == DD_OK ? reinterpret_cast<VideoPalette*>(created) : nullptr;
  return result;
}

int32_t vidSetPalette(VideoSurface* surface, VideoPalette* palette) {
  const HRESULT result =
      toSurface(surface)->SetPalette(reinterpret_cast<IDirectDrawPalette*>(palette));
  win32::traceResult("SetPalette", result);
  return result;
}

void vidColourFill(VideoSurface* surface, uint32_t colour) {
  if (surface == nullptr) return;
  DDBLTFX effects{};
  effects.dwSize = sizeof effects;
  effects.dwFillColor = colour;
  const HRESULT result =
      toSurface(surface)->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &effects);
  win32::traceResult("Blt colour fill", result);
}

void vidWaitVerticalBlank(VideoDevice* device) {
  toDirectDraw(device)->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr);
}

int32_t vidLock(VideoSurface* surface, SurfaceDesc* desc) {
  DDSURFACEDESC locked{};
  locked.dwSize = sizeof locked;
  const HRESULT result = toSurface(surface)->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr);
  if (lockTraces < kLockTraceLimit && (lockTraces == 0 || result != DD_OK)) {
    ++lockTraces;
    char what[64];
    std::snprintf(what, sizeof what, "Lock pitch %ld", static_cast<long>(locked.lPitch));
    win32::traceResult(what, result);
  }
  if (result != DD_OK) return result;
  desc->pitch = static_cast<int32_t>(locked.lPitch);
  desc->surface = static_cast<uint8_t*>(locked.lpSurface);
  return 0;
}

void vidUnlock(VideoSurface* surface, void* address) {
  toSurface(surface)->Unlock(address);
}

void vidRestore(VideoSurface* surface) {
  toSurface(surface)->Restore();
}

void vidReleaseSurface(VideoSurface* surface) {
  if (surface != nullptr) toSurface(surface)->Release();
}

void vidRelease(VideoDevice* device) {
  if (device != nullptr) toDirectDraw(device)->Release();
}
