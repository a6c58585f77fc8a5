// Fake window and message queue: messages come from the caller's script.
#include "platform/fake/fake_platform.h"
#include "platform/win.h"

namespace {

// A static's address serves as the one window handle; it is never dereferenced.
PlatformWindow* theWindow() {
  static int window;
  return reinterpret_cast<PlatformWindow*>(&window);
}

// Every message is recorded first, even when no procedure is registered, in which case the answer
// is 0.
intptr_t deliver(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  fake::State& s = fake::state();
  s.dispatched.push_back(message);
  if (s.procedure == nullptr) return 0;
  return s.procedure(theWindow(), message, wParam, lParam);
}

}  // namespace

namespace fake {

void post(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  state().queue.push_back(Message{theWindow(), message, wParam, lParam});
}

}  // namespace fake

void winRegisterClass(const WindowClass& windowClass) {
  fake::State& s = fake::state();
  s.procedure = windowClass.procedure;
  // A null class name is stored as empty.
  s.className = windowClass.className != nullptr ? windowClass.className : "";
  s.iconResource = windowClass.iconResource;
}

WindowHandle winCreateWindow(const char*, const char*, ModuleHandle) {
  fake::State& s = fake::state();
  if (s.failWindowCreation) return nullptr;
  s.windowCreated = true;
  return theWindow();
}

void winShow(WindowHandle window) {
  fake::State& s = fake::state();
  if (window == nullptr) return;
  // Showing clears an earlier hide.
  s.windowShown = true;
  s.windowHidden = false;
  deliver(WM_ACTIVATEAPP, 1, 0);  // showing activates the application
}

void winHide(WindowHandle window) {
  if (window != nullptr) fake::state().windowHidden = true;
}

void winUpdate(WindowHandle) {}

bool winPeekMessage(Message* message) {
  fake::State& s = fake::state();
  // The count rises before the test, so poll number pollLimit + 1 throws.
  if (++s.polls > s.pollLimit) throw FakeLoopLimit("fake: the message loop polled too long");
  // The clock moves on every poll, empty or not, so a loop that only polls still sees time pass.
  s.time += s.timeStepPerPoll;
  // onIdle runs only on an empty queue, and a message it posts is answered by this same poll.
  if (s.queue.empty() && s.onIdle) s.onIdle();
  // A found message is copied but left at the front; winGetMessage is what removes it.
  if (s.queue.empty()) return false;
  *message = s.queue.front();
  return true;
}

int32_t winGetMessage(Message* message) {
  fake::State& s = fake::state();
  // A blocking read could never return in the fake, so an empty queue throws.
  if (s.queue.empty()) throw FakeLoopLimit("fake: GetMessage on an empty queue would block");
  *message = s.queue.front();
  s.queue.pop_front();
  // WM_QUIT is removed like any other message, and its 0 ends a GetMessage loop.
  return message->message == WM_QUIT ? 0 : 1;
}

void winTranslateMessage(const Message*) {}

intptr_t winDispatchMessage(const Message* message) {
  return deliver(message->message, message->wParam, message->lParam);
}

void winWaitMessage() {
  fake::State& s = fake::state();
  s.waitCount += 1;
  if (s.queue.empty() && s.onIdle) s.onIdle();
  // Like a poll, the wait gives onIdle one chance to post before deciding it would block.
  if (s.queue.empty()) throw FakeLoopLimit("fake: WaitMessage with nothing scripted would block");
}

intptr_t winDefaultProc(WindowHandle, uint32_t message, uintptr_t wParam, intptr_t) {
  fake::State& s = fake::state();
  // Records the message, then for WM_CLOSE, or a system command that is SC_CLOSE once its low four
  // bits are masked off, delivers WM_DESTROY before returning 0.
  s.defaultHandled.push_back(message);
  // A close command destroys the window, as the system's default handling does.
  if (message == WM_CLOSE || (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CLOSE)) {
    deliver(WM_DESTROY, 0, 0);
  }
  return 0;
}

void winPaint(WindowHandle) {
  fake::state().paintCount += 1;
}

void winSetFocus(WindowHandle) {
  fake::state().focusCount += 1;
}

void winHideCursor() {
  fake::state().cursorHidden = true;
}
