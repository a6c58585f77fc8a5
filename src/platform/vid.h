// Display services: exclusive full-screen control, a display mode, one visible surface.
// Results are 0 on success and a non-zero code otherwise, as the display system reports them.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

struct VideoDevice;
struct VideoSurface;
struct VideoPalette;

// The description a lock fills in: the first row of the visible surface and the bytes per row.
struct SurfaceDesc {
  uint32_t size = 108;
  int32_t pitch = 0;           // bytes from one row to the next, at least the row's width
  uint8_t* surface = nullptr;  // first byte of the first row
};

// Creates the display object for the default display.
int32_t vidCreate(VideoDevice** device);

// Takes exclusive full-screen control for the window; fails when the window is missing.
int32_t vidSetCooperativeLevel(VideoDevice* device, WindowHandle window);

// Sets a display mode; 0 when the mode is accepted and set, non-zero when refused.
int32_t vidSetDisplayMode(VideoDevice* device, uint32_t width, uint32_t height,
                          uint32_t bitsPerPixel);

// Creates the visible (primary) surface in the current mode.
int32_t vidCreatePrimarySurface(VideoDevice* device, VideoSurface** surface);

// Creates an 8-bit palette of 256 entries (four bytes each).
int32_t vidCreatePalette(VideoDevice* device, const uint8_t* entries, VideoPalette** palette);

// Attaches the palette to the surface.
int32_t vidSetPalette(VideoSurface* surface, VideoPalette* palette);

// Fills the whole surface with the colour; the result is not reported.
void vidColourFill(VideoSurface* surface, uint32_t colour);

// The frames to compose before the next present so that framesPerSecond frames are composed
// for each second of wall time, whatever the display's refresh rate: 0 when the frame on screen
// stays for the coming refresh (the next present shows it again), more than one when the
// display refreshes more slowly or a refresh was missed (all are composed, the last presented).
// One call before each present, from the main loop; hosts that present every frame they compose
// (the offline renderer) do not call it.
uint32_t vidFramesDue(VideoDevice* device, uint32_t framesPerSecond);

// Returns at the start of the next vertical blank, once per present, whether or not the driver's
// own wait blocks (the backend then sleeps until the refresh its schedule expects).
void vidWaitVerticalBlank(VideoDevice* device);

// Locks the whole surface for writing, filling desc; 0 on success (nothing to unlock otherwise).
int32_t vidLock(VideoSurface* surface, SurfaceDesc* desc);

// Unlocks the surface locked at the address; the written pixels are shown.
void vidUnlock(VideoSurface* surface, void* address);

// Gives a lost surface its memory back; a surface that was not lost is unchanged.
void vidRestore(VideoSurface* surface);

// Releases the surface.
void vidReleaseSurface(VideoSurface* surface);

// Releases the display object, giving back the display mode and the exclusive level.
void vidRelease(VideoDevice* device);
