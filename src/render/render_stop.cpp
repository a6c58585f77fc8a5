// The stop signals' handler: one lock-free flag, set once.
#include "render/render_stop.h"

#include <signal.h>

#include <atomic>

namespace {

std::atomic<int> firstStopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the handler needs a lock-free flag");

void noteStop(int signalNumber) {
  int none = 0;
  // Only the first signal is kept: the exchange succeeds only while the flag still holds 0, so
  // later signals leave it unchanged.
  firstStopSignal.compare_exchange_strong(none, signalNumber);
}

}  // namespace

void catchStopSignals() {
  for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old {};
    // A signal ignored at start keeps SIG_IGN; if reading its old action fails, the handler is
    // installed anyway.
    if (sigaction(signalNumber, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = noteStop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(signalNumber, &action, nullptr);
  }
}

int stopSignal() {
  return firstStopSignal.load();
}
