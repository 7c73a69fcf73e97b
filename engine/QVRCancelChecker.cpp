/*
 * Polls the stop processor only until it first reports a stop; after that the cached true is
 * returned.
 */
#include "engine/QVRCancelChecker.h"

#include "host/math/MCStopProcessor.h"

namespace QVR {

bool QVRCancelChecker::IsCancelled() {
  if (fbCancelled) return true;
  if (fpStopProcessor == nullptr) return false;
  fbCancelled = fpStopProcessor->IsStopped();
  return fbCancelled;
}

} // namespace QVR
