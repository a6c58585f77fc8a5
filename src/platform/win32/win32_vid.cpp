// The display on Windows: DirectDraw's first interfaces (IDirectDraw, IDirectDrawSurface),
// exclusive full screen, the three-argument display mode, one primary surface written in place.
// The vertical-blank wait keeps one present per refresh also where the driver's wait returns at
// once (see platform/frame_pacing.h); the animation's schedule says how many frames are composed
// for each (platform/animation_schedule.h).
#include "platform/win32/win32_backend.h"
// The backend header comes first.
#include <ddraw.h>
#include <mmsystem.h>

#include <cstdio>
#include <cstring>

#include "platform/animation_schedule.h"
#include "platform/frame_pacing.h"
#include "platform/vid.h"

namespace {

// The VideoDevice handle that vidCreate returns is the IDirectDraw pointer itself, so turning it
// back takes only a cast.
IDirectDraw* toDirectDraw(VideoDevice* device) {
  return reinterpret_cast<IDirectDraw*>(device);
}

IDirectDrawSurface* toSurface(VideoSurface* surface) {
  return reinterpret_cast<IDirectDrawSurface*>(surface);
}

// Only the first lock and the first few failed ones are traced; the rest are every frame.
int lockTraces = 0;
// At most eight Lock results are traced: the first call, then failed calls until the count reaches
// the limit, so failures never flood the debug output each frame.
constexpr int kLockTraceLimit = 8;

// Exclusive full screen with Mode X allowed; the assert below pins the value that the
// SetCooperativeLevel trace text prints.
constexpr DWORD kCooperativeFlags = DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE | DDSCL_ALLOWMODEX;
static_assert(kCooperativeFlags == 0x51);
// Each description's dwSize is set from sizeof, so these asserts catch headers whose structures
// differ from the sizes DirectDraw's first interfaces expect.
static_assert(sizeof(DDSURFACEDESC) == 108);
static_assert(sizeof(DDBLTFX) == 100);

// Shared pacing state: vidCreate sets it for an unknown refresh (0), vidSetDisplayMode sets it
// again from the reported rate, and vidFramesDue, vidWaitVerticalBlank and traceFrame read it.
struct Pacing {
  FramePacing schedule;
  AnimationSchedule animation;
  // Counter ticks per second; nowMicros divides by it, so vidCreate must set it before
  // openFrameTrace calls nowMicros.
  uint64_t counterFrequency = 0;
  bool timerRaised = false;   // the system timer ticks every millisecond while the display is held
  uint64_t sleptMicros = 0;   // the last vertical-blank wait's sleep
  uint64_t driverMicros = 0;  // how long the last WaitForVerticalBlank took
} pacing;

// The frame trace (VABRIX_FRAME_TRACE=path): one line per presented refresh.
struct FrameTrace {
  // INVALID_HANDLE_VALUE means no trace is being written; traceFrame and vidRelease check it.
  HANDLE file = INVALID_HANDLE_VALUE;
  // Microseconds when the trace opened; each line's time is measured from here.
  uint64_t start = 0;
  uint32_t refreshes = 0;
} frameTrace;

uint64_t nowMicros() {
  LARGE_INTEGER count;
  QueryPerformanceCounter(&count);
  return framePacingMicros(static_cast<uint64_t>(count.QuadPart), pacing.counterFrequency);
}

// The written count and the result are not checked; a failed write only loses trace lines.
void writeTrace(const char* text, int length) {
  DWORD written = 0;
  WriteFile(frameTrace.file, text, static_cast<DWORD>(length), &written, nullptr);
}

void openFrameTrace() {
  char path[MAX_PATH];
  const DWORD length = GetEnvironmentVariableA("VABRIX_FRAME_TRACE", path, sizeof path);
  // 0 means the variable is unset; a result of sizeof path or more is the size the value would
  // need, for example 301 for a 300-character path, so a path that does not fit is skipped rather
  // than cut off.
  if (length == 0 || length >= sizeof path) return;
  frameTrace.file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
  if (frameTrace.file == INVALID_HANDLE_VALUE) {
    char what[MAX_PATH + 48];
    std::snprintf(what, sizeof what, "cannot write the frame trace %s (error)", path);
    // The system error code is traced in the result's place.
    win32::traceResult(what, static_cast<int32_t>(GetLastError()));
    return;
  }
  writeTrace(kFrameTraceHeader, static_cast<int>(std::strlen(kFrameTraceHeader)));
  frameTrace.start = nowMicros();
}

void traceFrame() {
  if (frameTrace.file == INVALID_HANDLE_VALUE) return;
  char line[kFrameTraceLineMax];
  // The line gets framesTotal less one, clamped to 0 so an empty total cannot wrap below zero.
  const uint64_t composed = pacing.animation.framesTotal;
  const int length = framePacingTraceLine(line, frameTrace.refreshes++,
                                          nowMicros() - frameTrace.start, pacing.sleptMicros,
                                          pacing.driverMicros, composed > 0 ? composed - 1 : 0);
  writeTrace(line, length);
}

// The refresh rate the display reports: DirectDraw's monitor frequency, else the current
// display settings; 0 when neither knows it (the schedule then takes 60 Hz).
int32_t reportedRefresh(IDirectDraw* directDraw) {
  DWORD frequency = 0;
  // The monitor frequency is used only inside the accepted range; the display-settings value below
  // goes back unchecked.
  if (directDraw->GetMonitorFrequency(&frequency) == DD_OK && frequency >= kMinRefreshHz &&
      frequency <= kMaxRefreshHz) {
    return static_cast<int32_t>(frequency);
  }
  DEVMODEA mode{};
  // EnumDisplaySettingsA needs dmSize set before it fills the rest of the structure.
  mode.dmSize = sizeof mode;
  if (EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode)) {
    return static_cast<int32_t>(mode.dmDisplayFrequency);
  }
  return 0;
}

}  // namespace

// Order matters: the counter frequency comes before openFrameTrace, and the schedules take 0,
// meaning unknown, until a display mode succeeds.
int32_t vidCreate(VideoDevice** device) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  pacing.counterFrequency = static_cast<uint64_t>(frequency.QuadPart);
  pacing.schedule = framePacingFor(0);
  pacing.animation = animationScheduleFor(0);
  // A 1 ms timer period keeps the Sleep in vidWaitVerticalBlank close to its target; the flag
  // stops a second call from raising the period twice, and vidRelease lowers it once.
  if (!pacing.timerRaised) pacing.timerRaised = timeBeginPeriod(1) == TIMERR_NOERROR;
  openFrameTrace();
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
  if (result == DD_OK) {
    // The refresh rate can change with the mode, so both schedules are rebuilt from it after each
    // successful mode change.
    const int32_t reported = reportedRefresh(toDirectDraw(device));
    pacing.schedule = framePacingFor(reported);
    pacing.animation = animationScheduleFor(reported);
    std::snprintf(what, sizeof what, "refresh %lu Hz",
                  static_cast<unsigned long>(pacing.schedule.refreshHz));
    win32::traceResult(what, 0);
  }
  return result;
}

int32_t vidCreatePrimarySurface(VideoDevice* device, VideoSurface** surface) {
  DDSURFACEDESC desc{};
  desc.dwSize = sizeof desc;
  // Only the capabilities field is valid: the primary surface takes the size and format of the
  // display mode.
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

// The device goes unused; the frames due depend only on the next refresh the schedule predicts
// from now.
uint32_t vidFramesDue(VideoDevice*, uint32_t framesPerSecond) {
  const uint64_t refresh = framePacingUpcomingRefresh(pacing.schedule, nowMicros());
  return animationFramesDue(pacing.animation, refresh, framesPerSecond);
}

void vidWaitVerticalBlank(VideoDevice* device) {
  const uint64_t issued = nowMicros();
  toDirectDraw(device)->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr);
  const uint64_t returned = nowMicros();
  // The driver's own wait time is kept for the trace, and sleptMicros stays 0 unless a sleep
  // follows.
  pacing.driverMicros = returned - issued;
  pacing.sleptMicros = 0;
  // A wait that returned early (some drivers, virtual machines and Wine return at once) is
  // completed by sleeping until the refresh the schedule expects.
  const uint64_t until = framePacingAfterBlankWait(pacing.schedule, issued, returned);
  if (until <= returned) return;
  // Rounds up to whole milliseconds so the sleep does not end before the target; for example, 4200
  // µs left gives (4200 + 999) / 1000 = 5 ms.
  Sleep(static_cast<DWORD>((until - returned + 999) / 1000));
  // The sleep actually taken, measured after the fact, since Sleep can overrun.
  pacing.sleptMicros = nowMicros() - returned;
}

int32_t vidLock(VideoSurface* surface, SurfaceDesc* desc) {
  DDSURFACEDESC locked{};
  locked.dwSize = sizeof locked;
  // DDLOCK_WAIT makes Lock wait while the surface is busy instead of failing at once.
  const HRESULT result = toSurface(surface)->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr);
  if (lockTraces < kLockTraceLimit && (lockTraces == 0 || result != DD_OK)) {
    ++lockTraces;
    char what[64];
    std::snprintf(what, sizeof what, "Lock pitch %ld", static_cast<long>(locked.lPitch));
    win32::traceResult(what, result);
  }
  if (result != DD_OK) return result;
  // The pitch is the byte step between rows and can exceed the visible width, so writers must step
  // rows by it.
  desc->pitch = static_cast<int32_t>(locked.lPitch);
  desc->surface = static_cast<uint8_t*>(locked.lpSurface);
  return 0;
}

void vidUnlock(VideoSurface* surface, void* address) {
  toSurface(surface)->Unlock(address);
  // One trace line per unlock: the trace counts a presented refresh as each unlocked frame.
  traceFrame();
}

void vidRestore(VideoSurface* surface) {
  // The result is not checked; callers see a still-lost surface only when the next Lock fails.
  toSurface(surface)->Restore();
}

void vidReleaseSurface(VideoSurface* surface) {
  if (surface != nullptr) toSurface(surface)->Release();
}

// Everything is reset, so a later vidCreate can raise the timer period and open the trace again.
void vidRelease(VideoDevice* device) {
  if (device != nullptr) toDirectDraw(device)->Release();
  if (pacing.timerRaised) timeEndPeriod(1);
  pacing.timerRaised = false;
  if (frameTrace.file != INVALID_HANDLE_VALUE) CloseHandle(frameTrace.file);
  frameTrace.file = INVALID_HANDLE_VALUE;
}
