// User cancellation. The host owns one stop processor per run and sets it when
// the user asks to stop (Ctrl-C in the korvel program); long loops of the
// component poll it between records and iterations.
#pragma once

#include <atomic>

class MCStopProcessor {
 public:
  virtual ~MCStopProcessor() = default;
  // True once the user asked to stop. Cheap enough to call once per record.
  virtual bool IsStopped() { return fStopped.load(std::memory_order_relaxed); }
  // Called by the host (a signal handler may call it: it only stores a flag).
  void RequestStop() { fStopped.store(true, std::memory_order_relaxed); }
  void Reset() { fStopped.store(false, std::memory_order_relaxed); }

 private:
  std::atomic<bool> fStopped{false};
};
