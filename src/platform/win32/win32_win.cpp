// The window and its messages on Windows. Message numbers, keys and parameters pass through
// unchanged: the class's window procedure hands every message straight to the shell's (and
// turns Alt-F4 into the close command, see procedureAdapter).
#include "platform/win32/win32_backend.h"
// The backend header comes first.
#include "platform/win.h"

namespace {

WindowProcedure shellProcedure = nullptr;

// The last message taken from the queue, with the time and pointer position that the
// shell's Message record does not carry; translation and dispatch use it.
MSG lastMessage{};

HWND toHwnd(WindowHandle window) {
  return reinterpret_cast<HWND>(window);
}

// Bit 29 of a key message's lParam: ALT was held when the key went down.
constexpr LPARAM kAltHeld = LPARAM{1} << 29;

// The system calls window procedures with the WINAPI convention; the shell's procedure is an
// ordinary function, so this adapter sits in between. It adds one thing: Alt-F4 posts the
// system's close command. The system would make that command in the default processing of the
// key, which the shell's procedure gives no system key; so, as on the other platforms, Alt-F4
// still closes the window (through WM_DESTROY and the shutdown), also under -nok. Every other
// system key reaches the shell's procedure alone, with no default processing.
LRESULT CALLBACK procedureAdapter(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (shellProcedure == nullptr) return DefWindowProcA(window, message, wParam, lParam);
  if (message == WM_SYSKEYDOWN && wParam == VK_F4 && (lParam & kAltHeld) != 0) {
    PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
  }
  return shellProcedure(reinterpret_cast<WindowHandle>(window), message, wParam, lParam);
}

void copyOut(const MSG& from, Message* to) {
  to->window = reinterpret_cast<WindowHandle>(from.hwnd);
  to->message = from.message;
  to->wParam = from.wParam;
  to->lParam = from.lParam;
}

const MSG& copyIn(const Message* from) {
  lastMessage.hwnd = toHwnd(from->window);
  lastMessage.message = from->message;
  lastMessage.wParam = from->wParam;
  lastMessage.lParam = from->lParam;
  return lastMessage;
}

}  // namespace

void winRegisterClass(const WindowClass& windowClass) {
  shellProcedure = windowClass.procedure;
  const HINSTANCE instance = reinterpret_cast<HINSTANCE>(windowClass.instance);
  WNDCLASSA wc{};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = procedureAdapter;
  wc.cbClsExtra = 0;
  wc.cbWndExtra = 0;
  wc.hInstance = instance;
  wc.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(windowClass.iconResource));
  wc.hCursor = nullptr;
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszMenuName = nullptr;
  wc.lpszClassName = windowClass.className;
  RegisterClassA(&wc);
}

WindowHandle winCreateWindow(const char* className, const char* title, ModuleHandle instance) {
  const HWND window =
      CreateWindowExA(WS_EX_TOPMOST, className, title, WS_POPUP | WS_SYSMENU, 0, 0, 0, 0, nullptr,
                      nullptr, reinterpret_cast<HINSTANCE>(instance), nullptr);
  return reinterpret_cast<WindowHandle>(window);
}

void winShow(WindowHandle window) {
  ShowWindow(toHwnd(window), SW_SHOWNORMAL);
}

void winHide(WindowHandle window) {
  ShowWindow(toHwnd(window), SW_HIDE);
}

void winUpdate(WindowHandle window) {
  UpdateWindow(toHwnd(window));
}

bool winPeekMessage(Message* message) {
  MSG peeked{};
  if (!PeekMessageA(&peeked, nullptr, 0, 0, PM_NOREMOVE)) return false;
  copyOut(peeked, message);
  return true;
}

int32_t winGetMessage(Message* message) {
  const BOOL result = GetMessageA(&lastMessage, nullptr, 0, 0);
  copyOut(lastMessage, message);
  return static_cast<int32_t>(result);
}

void winTranslateMessage(const Message* message) {
  TranslateMessage(&copyIn(message));
}

intptr_t winDispatchMessage(const Message* message) {
  return static_cast<intptr_t>(DispatchMessageA(&copyIn(message)));
}

void winWaitMessage() {
  WaitMessage();
}

intptr_t winDefaultProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  return static_cast<intptr_t>(DefWindowProcA(toHwnd(window), message, wParam, lParam));
}

void winPaint(WindowHandle window) {
  PAINTSTRUCT paint{};
  BeginPaint(toHwnd(window), &paint);
  EndPaint(toHwnd(window), &paint);
}

void winSetFocus(WindowHandle window) {
  SetFocus(toHwnd(window));
}

void winHideCursor() {
  SetCursor(nullptr);
}
