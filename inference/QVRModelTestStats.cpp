/*
 * Holds the tested L, its row indices and the test record of each term, and lists them for display
 * with the constant first.
 */
#include "inference/QVRModelTestStats.h"

#include "host/math/MCComponentDisplay.h"

std::vector<const QVREffectTestResult*> QVRModelTestStats::GetTerms() const {
  std::vector<const QVREffectTestResult*> terms;
  // These pointers go into the optional and the vector, so a later Add that grows fvEffects can
  // leave them dangling.
  if (fConstant) terms.push_back(&*fConstant);
  for (const QVREffectTestResult& effect : fvEffects) terms.push_back(&effect);
  return terms;
}

void QVRModelTestStats::Display(const MCComponentDisplay::DisplayContext& display) const {
  display.DisplayStart("QVRModelTestStats");
  for (const QVREffectTestResult* term : GetTerms()) {
    display.DisplayRM("L matrix for this effect", term->fL);
    display.DisplayIV("Vector of row indices for this effect", term->fvRowIndices);
    term->fStats.Display(display);
  }
  display.DisplayEnd("QVRModelTestStats");
}
