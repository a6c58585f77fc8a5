// The window and its messages on SDL platforms: SDL's events become the Win32 messages that
// the window procedure handles.
#include <deque>

#include "platform/sdl/sdl_backend.h"
#include "platform/win.h"

namespace {

SDL_Window* theWindow = nullptr;
WindowProcedure procedure = nullptr;
uint32_t iconResource = 0;
std::deque<Message> queue;

WindowHandle handle() {
  return reinterpret_cast<WindowHandle>(theWindow);
}

void post(uint32_t message, uintptr_t wParam, intptr_t lParam = 0) {
  queue.push_back(Message{handle(), message, wParam, lParam});
}

// Win32 virtual-key code of an SDL key; 0 for keys the system has no use for.
uintptr_t virtualKey(SDL_Keycode key) {
  if (key >= SDLK_a && key <= SDLK_z) return static_cast<uintptr_t>('A' + (key - SDLK_a));
  if (key >= SDLK_0 && key <= SDLK_9) return static_cast<uintptr_t>('0' + (key - SDLK_0));
  if (key >= SDLK_F1 && key <= SDLK_F12) return 0x70 + static_cast<uintptr_t>(key - SDLK_F1);
  switch (key) {
    case SDLK_ESCAPE:
      return VK_ESCAPE;
    case SDLK_SPACE:
      return VK_SPACE;
    case SDLK_PAUSE:
      return VK_PAUSE;
    case SDLK_RETURN:
      return 13;
    case SDLK_TAB:
      return 9;
    case SDLK_BACKSPACE:
      return 8;
    case SDLK_LALT:
    case SDLK_RALT:
      return VK_MENU;
    default:
      return 0;
  }
}

void translate(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      post(WM_SYSCOMMAND, SC_CLOSE);
      break;
    case SDL_KEYDOWN: {
      const SDL_Keycode key = event.key.keysym.sym;
      const uintptr_t vk = virtualKey(key);
      const bool alt = (event.key.keysym.mod & KMOD_ALT) != 0;
      if (alt || key == SDLK_LALT || key == SDLK_RALT || key == SDLK_F10) {
        // System keys: Alt, F10 and anything pressed with Alt.
        post(WM_SYSKEYDOWN, vk);
        // Alt-F4 is the system's close command, so that -nok still leaves a way out.
        if (alt && key == SDLK_F4) post(WM_SYSCOMMAND, SC_CLOSE);
      } else {
        post(WM_KEYDOWN, vk);
      }
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
      if (event.button.button == SDL_BUTTON_LEFT) post(WM_LBUTTONDOWN, 0);
      if (event.button.button == SDL_BUTTON_RIGHT) post(WM_RBUTTONDOWN, 0);
      break;
    case SDL_MOUSEBUTTONUP:
      if (event.button.button == SDL_BUTTON_LEFT) post(WM_LBUTTONUP, 0);
      if (event.button.button == SDL_BUTTON_RIGHT) post(WM_RBUTTONUP, 0);
      break;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_RESTORED:
          post(WM_ACTIVATEAPP, 1);
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_MINIMIZED:
          post(WM_ACTIVATEAPP, 0);
          break;
        case SDL_WINDOWEVENT_EXPOSED:
          post(WM_PAINT, 0);
          break;
        case SDL_WINDOWEVENT_CLOSE:
          post(WM_SYSCOMMAND, SC_CLOSE);
          break;
        default:
          break;
      }
      break;
    default:
      break;
  }
}

void pump() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) translate(event);
}

}  // namespace

namespace sdl {

bool initVideo() {
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) return true;
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

SDL_Window* window() {
  return theWindow;
}

intptr_t send(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  return procedure != nullptr ? procedure(handle(), message, wParam, lParam) : 0;
}

}  // namespace sdl

void winRegisterClass(const WindowClass& windowClass) {
  procedure = windowClass.procedure;
  iconResource = windowClass.iconResource;
}

WindowHandle winCreateWindow(const char*, const char* title, ModuleHandle) {
  if (!sdl::initVideo()) return nullptr;
  theWindow = SDL_CreateWindow(
      title, 0, 0, 320, 240, SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP);
  if (theWindow == nullptr) return nullptr;
  // The class's icon resource, as the program provides it.
  if (const uint8_t* pixels = winIconPixels(iconResource); pixels != nullptr) {
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(pixels), 32, 32, 32,
                                                           32 * 4, SDL_PIXELFORMAT_ABGR8888);
    if (icon != nullptr) {
      SDL_SetWindowIcon(theWindow, icon);
      SDL_FreeSurface(icon);
    }
  }
  return handle();
}

void winShow(WindowHandle window) {
  if (window == nullptr) return;
  SDL_ShowWindow(theWindow);
  SDL_RaiseWindow(theWindow);
  sdl::send(WM_ACTIVATEAPP, 1, 0);  // showing activates the application
}

void winHide(WindowHandle window) {
  if (window != nullptr) SDL_HideWindow(theWindow);
}

void winUpdate(WindowHandle) {}

bool winPeekMessage(Message* message) {
  pump();
  if (queue.empty()) return false;
  *message = queue.front();
  return true;
}

int32_t winGetMessage(Message* message) {
  while (queue.empty()) {
    SDL_Event event;
    if (SDL_WaitEvent(&event)) translate(event);
  }
  *message = queue.front();
  queue.pop_front();
  return message->message == WM_QUIT ? 0 : 1;
}

void winTranslateMessage(const Message*) {}

intptr_t winDispatchMessage(const Message* message) {
  return sdl::send(message->message, message->wParam, message->lParam);
}

void winWaitMessage() {
  if (!queue.empty()) return;
  SDL_Event event;
  if (SDL_WaitEvent(&event)) translate(event);
  pump();
}

intptr_t winDefaultProc(WindowHandle, uint32_t message, uintptr_t wParam, intptr_t) {
  // A close command destroys the window, which the procedure hears as WM_DESTROY.
  if (message == WM_CLOSE || (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CLOSE)) {
    return sdl::send(WM_DESTROY, 0, 0);
  }
  return 0;
}

void winPaint(WindowHandle) {}

// The window takes the keyboard focus when it is shown; a later call changes nothing, so that
// a deactivated intro does not steal the focus back.
void winSetFocus(WindowHandle) {}

void winHideCursor() {
  SDL_ShowCursor(SDL_DISABLE);
}
