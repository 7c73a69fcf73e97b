// Whether the user asked to stop. Long loops ask the checker instead of the
// host's stop processor directly: once a stop has been seen it stays seen, so
// every later stage of the same computation gives up at once and consistently.
#pragma once

class MCStopProcessor;

namespace QVR {

class QVRCancelChecker {
 public:
  // The stop processor is not owned and may be null (never cancelled).
  explicit QVRCancelChecker(MCStopProcessor* stopProcessor = nullptr)
      : fpStopProcessor(stopProcessor) {}

  // The cached answer once cancelled; false without a stop processor;
  // otherwise the stop processor is polled and its answer cached.
  bool IsCancelled();

 private:
  MCStopProcessor* fpStopProcessor;
  bool fbCancelled = false;
};

} // namespace QVR
