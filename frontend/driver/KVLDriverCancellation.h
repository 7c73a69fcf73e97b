// The user's cancellation of a run. The host program owns one; its interrupt
// handler calls RequestStop, which only stores flags (lock-free atomics, so it
// is safe inside a signal handler): the host's stop flag, which the driver
// tests between stages, and the run's cancel object (the component's stop
// processor), which the component polls between records and iterations. The
// driver attaches the cancel object when the conversion has made it and
// detaches it before it is destroyed.
#pragma once

#include <atomic>

#include "host/math/MCStopProcessor.h"

class KVLDriverCancellation {
 public:
  static_assert(std::atomic<bool>::is_always_lock_free);
  static_assert(std::atomic<MCStopProcessor*>::is_always_lock_free);

  // Sets the host flag and the attached cancel object.
  void RequestStop() noexcept {
    fbStopRequested.store(true, std::memory_order_relaxed);
    if (MCStopProcessor* stop = fpCancelObject.load(std::memory_order_acquire)) stop->RequestStop();
  }
  bool IsStopRequested() const noexcept { return fbStopRequested.load(std::memory_order_relaxed); }

  // A request made before the attachment reaches the object at once.
  void Attach(MCStopProcessor* cancelObject) noexcept {
    fpCancelObject.store(cancelObject, std::memory_order_release);
    if (cancelObject != nullptr && IsStopRequested()) cancelObject->RequestStop();
  }
  void Detach() noexcept { fpCancelObject.store(nullptr, std::memory_order_release); }

 private:
  std::atomic<bool> fbStopRequested{false};
  std::atomic<MCStopProcessor*> fpCancelObject{nullptr};
};
