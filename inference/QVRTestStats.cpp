/*
 * Prints one test or contrast record field by field, under labels that match the field comments.
 * The test type and the p-value adjustment method are printed as display text rather than as raw
 * enum values.
 */
#include "inference/QVRTestStats.h"

#include "engine/settings/QVREnumText.h"
#include "host/math/MCComponentDisplay.h"

void QVRTestStats::Display(const MCComponentDisplay::DisplayContext& display) const {
  display.DisplayStart("QVRTestStats");
  display.DisplayS("Test type", QVR::DisplayText(fTestType));
  display.DisplayS("p-value adjustment method", QVR::DisplayText(fPAdjustType));
  display.DisplayD("df", fDF);
  display.DisplayD("Wald", fWald);
  display.DisplayD("Sig", fSig);
  display.DisplayD("Adjusted Sig", fAdjustedSig);
  display.DisplayD("Contrast Estimate", fContrastEstimate);
  display.DisplayD("Standard Error", fStdError);
  display.DisplayB("Used in Overall", fbUsedInOverall);
  display.DisplayD("Lower confidence interval", fLowerCI);
  display.DisplayD("Upper confidence interval", fUpperCI);
  display.DisplayEnd("QVRTestStats");
}
