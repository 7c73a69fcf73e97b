// The record of one test or contrast: shared by the model effect tests and
// the contrasts of the estimated marginal means. Every statistic starts
// missing; the degrees of freedom start at 0 and "Used in Overall" at true.
#pragma once

#include "engine/settings/QVREmmeansEnums.h"
#include "host/math/MCMV.h"

namespace MCComponentDisplay {
class DisplayContext;
}

struct QVRTestStats {
  QVR::StatTestType fTestType = QVR::StatTestType::ChiSquare;  // "Test type"
  QVR::PAdjustType fPAdjustType = QVR::PAdjustType::LSD;      // "p-value adjustment method"
  double fDF = 0.0;                                           // "df"
  double fWald = MCMV::gMissingValue;                         // "Wald"
  double fSig = MCMV::gMissingValue;                          // "Sig"
  double fAdjustedSig = MCMV::gMissingValue;                  // "Adjusted Sig"
  double fContrastEstimate = MCMV::gMissingValue;             // "Contrast Estimate"
  double fStdError = MCMV::gMissingValue;                     // "Standard Error"
  bool fbUsedInOverall = true;                                // "Used in Overall"
  double fLowerCI = MCMV::gMissingValue;                      // "Lower confidence interval"
  double fUpperCI = MCMV::gMissingValue;                      // "Upper confidence interval"

  void Display(const MCComponentDisplay::DisplayContext& display) const;
};
