// The statistics of one parameter estimate: a regression parameter (Wald
// interval and test), the scale φ or the negative binomial k (interval on
// the log scale, no test). Every double starts missing.
#pragma once

#include "host/math/MCMV.h"

struct QVRRegrParameterStats {
  double fEstimate = MCMV::gMissingValue;   // "Parameter Estimate"
  bool fbRedundant = false;                 // "Redundant"
  double fStdError = MCMV::gMissingValue;   // "Standard Error"
  double fLower = MCMV::gMissingValue;      // "Confidence Interval Lower"
  double fUpper = MCMV::gMissingValue;      // "Confidence Interval Upper"
  double fChiSquare = MCMV::gMissingValue;  // "Chi-Square Statistics" (Wald)
  double fDF = MCMV::gMissingValue;         // "Degree Freedom"
  double fSig = MCMV::gMissingValue;        // "Significance"
};
