// Ctrl-C (SIGINT) as the user's cancellation. While an InterruptHandler
// lives, the first SIGINT requests a stop of the run through the given
// cancellation (the host's stop flag and the component's cancel object); the
// run then stops at its next poll, cleans up and ends with a message. The
// default action is restored at once, so a second Ctrl-C ends the program
// immediately. The previous action comes back when the handler is destroyed.
#pragma once

#include <csignal>

#include "frontend/driver/KVLDriverCancellation.h"

class InterruptHandler {
 public:
  explicit InterruptHandler(KVLDriverCancellation& cancellation);
  ~InterruptHandler();
  InterruptHandler(const InterruptHandler&) = delete;
  InterruptHandler& operator=(const InterruptHandler&) = delete;

 private:
  struct sigaction fPrevious {};
  bool fbInstalled = false;
};
