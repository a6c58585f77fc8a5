// Memory window: no queue of its own; messages reach the procedure only when the core sends
// them (showing the window activates it).
#include "platform/memory/memory_platform.h"
#include "platform/win.h"

namespace {

WindowProcedure procedure = nullptr;

PlatformWindow* theWindow() {
  static int window;
  return reinterpret_cast<PlatformWindow*>(&window);
}

intptr_t deliver(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  return procedure != nullptr ? procedure(theWindow(), message, wParam, lParam) : 0;
}

}  // namespace

namespace memory {

void resetWindow() {
  procedure = nullptr;
}

}  // namespace memory

void winRegisterClass(const WindowClass& windowClass) {
  procedure = windowClass.procedure;
}

WindowHandle winCreateWindow(const char*, const char*, ModuleHandle) {
  return theWindow();
}

void winShow(WindowHandle window) {
  if (window != nullptr) deliver(WM_ACTIVATEAPP, 1, 0);  // showing activates the application
}

void winHide(WindowHandle) {}

void winUpdate(WindowHandle) {}

bool winPeekMessage(Message*) {
  return false;
}

int32_t winGetMessage(Message* message) {
  // Nothing ever arrives: the queue answers with the quit message.
  *message = Message{theWindow(), WM_QUIT, 0, 0};
  return 0;
}

void winTranslateMessage(const Message*) {}

intptr_t winDispatchMessage(const Message* message) {
  return deliver(message->message, message->wParam, message->lParam);
}

void winWaitMessage() {}

intptr_t winDefaultProc(WindowHandle, uint32_t message, uintptr_t wParam, intptr_t) {
  // A close command destroys the window, as the system's default handling does.
  if (message == WM_CLOSE || (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CLOSE)) {
    deliver(WM_DESTROY, 0, 0);
  }
  return 0;
}

void winPaint(WindowHandle) {}

void winSetFocus(WindowHandle) {}

void winHideCursor() {}
