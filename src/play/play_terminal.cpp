// vabrix-play's terminal handling (POSIX).
#include "play/play_terminal.h"

#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "render/render_stop.h"

namespace terminal {

namespace {

// The view's screen: the alternate screen with the cursor hidden; and back.
constexpr char kViewOn[] = "\x1b[?1049h\x1b[?25l\x1b[H\x1b[2J";
constexpr char kViewOff[] = "\x1b[?25h\x1b[?1049l";

struct TermState {
  struct termios saved {};
  bool keys = false;   // standard input's mode was changed
  bool view = false;   // the view's screen was entered
  bool taken = false;  // between enter and leave
};
TermState state;

volatile sig_atomic_t redrawNeeded = 0;

void writeAll(int fd, const char* text, size_t length) {
  while (length > 0) {
    const ssize_t done = ::write(fd, text, length);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return;
    text += done;
    length -= static_cast<size_t>(done);
  }
}

// Only async-signal-safe calls: the handlers use it.
void giveBack() {
  if (state.view) writeAll(STDOUT_FILENO, kViewOff, sizeof kViewOff - 1);
  if (state.keys) tcsetattr(STDIN_FILENO, TCSAFLUSH, &state.saved);
}

void takeAgain() {
  if (state.keys) {
    struct termios raw = state.saved;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw);
  }
  if (state.view) writeAll(STDOUT_FILENO, kViewOn, sizeof kViewOn - 1);
}

void install(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a wait ends so the main loop sees the request
  sigaction(signal, &action, nullptr);
}

void onFatal(int signal) {
  if (state.taken) giveBack();
  std::signal(signal, SIG_DFL);
  raise(signal);
}

void onStop(int) {
  const int saved = errno;
  if (state.taken) giveBack();
  std::signal(SIGTSTP, SIG_DFL);
  // The signal is blocked while its handler runs: unblocked, the raised one stops the process
  // here.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  pthread_sigmask(SIG_UNBLOCK, &stop, nullptr);
  raise(SIGTSTP);
  // Continued.
  install(SIGTSTP, onStop);
  if (state.taken) takeAgain();
  redrawNeeded = 1;
  errno = saved;
}

}  // namespace

void enter(bool keys, bool view) {
  // SIGINT, SIGTERM and SIGHUP are noted as vabrix-render notes them; the main loop ends.
  catchStopSignals();
  install(SIGPIPE, SIG_IGN);
  for (int fatal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) install(fatal, onFatal);
  // A stop ignored when the program starts (no job control) stays ignored.
  struct sigaction old {};
  if (sigaction(SIGTSTP, nullptr, &old) != 0 || old.sa_handler != SIG_IGN) install(SIGTSTP, onStop);
  state.keys = keys && tcgetattr(STDIN_FILENO, &state.saved) == 0;
  state.view = view;
  state.taken = true;
  takeAgain();
}

void leave() {
  if (!state.taken) return;
  state.taken = false;
  giveBack();
}

int quitSignalNumber() {
  return stopSignal();
}

bool takeRedraw() {
  const bool redraw = redrawNeeded != 0;
  redrawNeeded = 0;
  return redraw;
}

std::string readKeys(int timeoutMs) {
  std::string keys;
  if (!state.keys) {
    poll(nullptr, 0, timeoutMs);
    return keys;
  }
  struct pollfd in {
    STDIN_FILENO, POLLIN, 0
  };
  int wait = timeoutMs;
  for (;;) {
    if (poll(&in, 1, wait) <= 0) break;
    char bytes[64];
    const ssize_t got = ::read(STDIN_FILENO, bytes, sizeof bytes);
    if (got <= 0) break;
    keys.append(bytes, static_cast<size_t>(got));
    // A key sequence's bytes arrive together; a lone ESC at the end waits for its rest briefly.
    wait = keys.back() == '\x1b' ? 40 : 0;
  }
  return keys;
}

void write(const std::string& text) {
  writeAll(STDOUT_FILENO, text.data(), text.size());
}

void size(int& columns, int& rows) {
  struct winsize ws {};
  columns = 80;
  rows = 24;
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
    columns = ws.ws_col;
    rows = ws.ws_row;
  }
}

}  // namespace terminal
