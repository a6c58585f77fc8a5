// Window and message services: one top-most pop-up window and its message queue.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

// What the shell registers for its window.
struct WindowClass {
  WindowProcedure procedure = nullptr;
  ModuleHandle instance = nullptr;
  uint32_t iconResource = 0;  // icon resource number of the program
  const char* className = nullptr;
};

// The program's icon resource of this number as a 32x32 picture, 4 bytes per pixel (red, green,
// blue, alpha), or null when it has none. The program provides it from its embedded data; a
// backend without resource files draws the window icon from it.
const uint8_t* winIconPixels(uint32_t iconResource);

// Registers the window class; the result is not reported.
void winRegisterClass(const WindowClass& windowClass);

// Creates the top-most pop-up window of zero size at the screen origin; null on failure.
WindowHandle winCreateWindow(const char* className, const char* title, ModuleHandle instance);

// Shows the window; showing activates the application (WM_ACTIVATEAPP 1 reaches the procedure).
void winShow(WindowHandle window);

// Hides the window without destroying it.
void winHide(WindowHandle window);

// Lets the window paint itself once.
void winUpdate(WindowHandle window);

// True when a message waits in the queue; the message is copied but left in the queue.
bool winPeekMessage(Message* message);

// Takes the next message from the queue, waiting for one; 0 for a quit message, else non-zero.
int32_t winGetMessage(Message* message);

// Turns key messages into character messages where the system does so.
void winTranslateMessage(const Message* message);

// Hands the message to the window procedure and returns its result.
intptr_t winDispatchMessage(const Message* message);

// Blocks until a message arrives in the queue.
void winWaitMessage();

// The system's default handling; a close command destroys the window (WM_DESTROY follows).
intptr_t winDefaultProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// Satisfies a paint request (BeginPaint then EndPaint) without drawing.
void winPaint(WindowHandle window);

// Gives the window the keyboard focus.
void winSetFocus(WindowHandle window);

// Hides the mouse pointer (sets no cursor).
void winHideCursor();
