#include "cli/InterruptHandler.h"

#include <atomic>

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// A signal handler receives no context, so the cancellation it serves is
// reached through this one process-wide pointer; it is set and cleared only
// by InterruptHandler, and the handler only loads it and stores flags.
std::atomic<KVLDriverCancellation*> gpCancellation{nullptr};
std::atomic<int> gSignal{0};
static_assert(std::atomic<KVLDriverCancellation*>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void OnStopSignal(int signal) {
  int none = 0;
  gSignal.compare_exchange_strong(none, signal, std::memory_order_relaxed);
  if (KVLDriverCancellation* c = gpCancellation.load(std::memory_order_acquire)) c->RequestStop();
}

} // namespace

InterruptHandler::InterruptHandler(KVLDriverCancellation& cancellation) {
  gSignal.store(0, std::memory_order_relaxed);
  gpCancellation.store(&cancellation, std::memory_order_release);
  static_assert(std::size(kSignals) == kNSignals);
  for (int i = 0; i < kNSignals; ++i) {
    // A signal ignored when the program started stays ignored: nohup's
    // SIGHUP, or SIGINT of a job a shell started in the background.
    struct sigaction current {};
    if (sigaction(kSignals[i], nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESETHAND: the default action is back once the first signal arrives.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    fvInstalled[i] = sigaction(kSignals[i], &action, &fvPrevious[i]) == 0;
  }
}

InterruptHandler::~InterruptHandler() {
  for (int i = 0; i < kNSignals; ++i) {
    if (fvInstalled[i]) sigaction(kSignals[i], &fvPrevious[i], nullptr);
  }
  gpCancellation.store(nullptr, std::memory_order_release);
}

int InterruptHandler::Signal() const noexcept { return gSignal.load(std::memory_order_relaxed); }
