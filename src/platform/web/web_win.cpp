// The window and its messages in the browser: the page is the window, and its key and mouse
// events, handed in by the page's script, become the Win32 messages the window procedure knows.
#include <cstddef>

#include "platform/web/web_backend.h"
#include "platform/win.h"

namespace {

int windowToken;
bool windowCreated = false;
WindowProcedure procedure = nullptr;

// The queue: a fixed ring; a message that finds it full is dropped (input faster than one
// message per pass for 64 passes).
constexpr size_t kQueueSize = 64;
Message queue[kQueueSize];
size_t queueHead = 0;
size_t queueCount = 0;

WindowHandle handle() {
  return windowCreated ? reinterpret_cast<WindowHandle>(&windowToken) : nullptr;
}

}  // namespace

namespace web {

void post(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (queueCount == kQueueSize) return;
  queue[(queueHead + queueCount) % kQueueSize] = Message{handle(), message, wParam, lParam};
  ++queueCount;
}

intptr_t send(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  return procedure != nullptr ? procedure(handle(), message, wParam, lParam) : 0;
}

}  // namespace web

void winRegisterClass(const WindowClass& windowClass) {
  procedure = windowClass.procedure;
}

WindowHandle winCreateWindow(const char*, const char*, ModuleHandle) {
  windowCreated = true;
  return handle();
}

void winShow(WindowHandle window) {
  if (window == nullptr) return;
  web::send(WM_ACTIVATEAPP, 1, 0);  // showing activates the application
}

// The page stays; what it shows after the end is the page's end screen.
void winHide(WindowHandle) {}

void winUpdate(WindowHandle) {}

bool winPeekMessage(Message* message) {
  if (queueCount == 0) return false;
  *message = queue[queueHead];
  return true;
}

// Called only after a peek found a message, so the queue is never empty here; an empty queue
// (which would have to wait) gives a quit message rather than block the page.
int32_t winGetMessage(Message* message) {
  if (queueCount == 0) {
    *message = Message{handle(), WM_QUIT, 0, 0};
    return 0;
  }
  *message = queue[queueHead];
  queueHead = (queueHead + 1) % kQueueSize;
  --queueCount;
  return message->message == WM_QUIT ? 0 : 1;
}

void winTranslateMessage(const Message*) {}

intptr_t winDispatchMessage(const Message* message) {
  return web::send(message->message, message->wParam, message->lParam);
}

// The page cannot block: the wait ends with this pass, and the next animation frame looks
// at the queue again.
void winWaitMessage() {}

intptr_t winDefaultProc(WindowHandle, uint32_t message, uintptr_t wParam, intptr_t) {
  // A close command destroys the window, which the procedure hears as WM_DESTROY.
  if (message == WM_CLOSE || (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CLOSE)) {
    return web::send(WM_DESTROY, 0, 0);
  }
  return 0;
}

void winPaint(WindowHandle) {}

void winSetFocus(WindowHandle) {}

// The page hides the pointer over the picture with its style sheet while the intro runs.
void winHideCursor() {}
