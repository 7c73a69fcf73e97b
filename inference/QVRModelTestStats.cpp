#include "inference/QVRModelTestStats.h"

#include "host/math/MCComponentDisplay.h"

void QVRModelTestStats::Display(const MCComponentDisplay::DisplayContext& display) const {
  display.DisplayStart("QVRModelTestStats");
  for (const QVREffectTestResult& effect : fvEffects) {
    display.DisplayRM("L matrix for this effect", effect.fL);
    display.DisplayIV("Vector of row indices for this effect", effect.fvRowIndices);
    effect.fStats.Display(display);
  }
  display.DisplayEnd("QVRModelTestStats");
}
