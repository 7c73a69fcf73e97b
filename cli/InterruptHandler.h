// The signals that end a run: Ctrl-C (SIGINT), the user's cancellation, and
// SIGTERM and SIGHUP, with which a system, a job scheduler or a closed
// terminal ends a program. While an InterruptHandler lives, the first of
// them requests a stop of the run through the given cancellation (the
// host's stop flag and the component's cancel object); the run then stops at
// its next poll, removes its temporary files, keeps any earlier output file
// as it was and ends with a message and the status 128 + the signal's
// number, as a shell reports a program ended by that signal. The default
// action of the signal that came is restored at once, so the same signal a
// second time ends the program immediately. The previous actions come back
// when the handler is destroyed. A signal that was ignored when the handler
// was made (nohup's SIGHUP) stays ignored.
#pragma once

#include <csignal>

#include "frontend/driver/KVLDriverCancellation.h"

class InterruptHandler {
 public:
  explicit InterruptHandler(KVLDriverCancellation& cancellation);
  ~InterruptHandler();
  InterruptHandler(const InterruptHandler&) = delete;
  InterruptHandler& operator=(const InterruptHandler&) = delete;

  // The first signal that requested the stop; 0 when none came.
  int Signal() const noexcept;

 private:
  static constexpr int kNSignals = 3;
  struct sigaction fvPrevious[kNSignals] {};
  bool fvInstalled[kNSignals] {};
};
