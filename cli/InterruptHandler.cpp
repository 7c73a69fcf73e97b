#include "cli/InterruptHandler.h"

#include <atomic>

namespace {

// A signal handler receives no context, so the cancellation it serves is
// reached through this one process-wide pointer; it is set and cleared only
// by InterruptHandler, and the handler only loads it and stores flags.
std::atomic<KVLDriverCancellation*> gpCancellation{nullptr};
static_assert(std::atomic<KVLDriverCancellation*>::is_always_lock_free);

extern "C" void OnInterrupt(int) {
  if (KVLDriverCancellation* c = gpCancellation.load(std::memory_order_acquire)) c->RequestStop();
}

} // namespace

InterruptHandler::InterruptHandler(KVLDriverCancellation& cancellation) {
  gpCancellation.store(&cancellation, std::memory_order_release);
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  // SA_RESETHAND: the default action is back once the first signal arrives.
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  fbInstalled = sigaction(SIGINT, &action, &fPrevious) == 0;
}

InterruptHandler::~InterruptHandler() {
  if (fbInstalled) sigaction(SIGINT, &fPrevious, nullptr);
  gpCancellation.store(nullptr, std::memory_order_release);
}
