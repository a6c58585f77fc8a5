// Window-system types and constants shared by the core and every backend.
// Message numbers, virtual keys and system commands keep their Win32 values, so the
// Win32 backend passes messages straight through and the other backends translate into them.
#pragma once

#include <cstdint>

struct PlatformWindow;
struct PlatformModule;
using WindowHandle = PlatformWindow*;
using ModuleHandle = PlatformModule*;

// One window message, as the message queue delivers it.
struct Message {
  WindowHandle window = nullptr;
  uint32_t message = 0;
  uintptr_t wParam = 0;
  intptr_t lParam = 0;
};

using WindowProcedure = intptr_t (*)(WindowHandle, uint32_t, uintptr_t, intptr_t);

// The Win32 headers define these as macros with the same values; the Win32 backend
// includes <windows.h> first and uses those.
#if !defined(WM_DESTROY)
inline constexpr uint32_t WM_DESTROY = 0x0002;
inline constexpr uint32_t WM_PAINT = 0x000F;
inline constexpr uint32_t WM_CLOSE = 0x0010;
inline constexpr uint32_t WM_QUIT = 0x0012;
inline constexpr uint32_t WM_ACTIVATEAPP = 0x001C;
inline constexpr uint32_t WM_KEYDOWN = 0x0100;
inline constexpr uint32_t WM_SYSKEYDOWN = 0x0104;
inline constexpr uint32_t WM_SYSCOMMAND = 0x0112;
inline constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
inline constexpr uint32_t WM_LBUTTONUP = 0x0202;
inline constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
inline constexpr uint32_t WM_RBUTTONUP = 0x0205;
inline constexpr uint32_t SC_CLOSE = 0xF060;
inline constexpr uint32_t SC_KEYMENU = 0xF100;
inline constexpr uint32_t VK_PAUSE = 19;
inline constexpr uint32_t VK_ESCAPE = 27;
inline constexpr uint32_t VK_SPACE = 32;
inline constexpr uint32_t VK_MENU = 18;
inline constexpr uint32_t VK_F4 = 0x73;
inline constexpr uint32_t VK_F10 = 0x79;
#endif
