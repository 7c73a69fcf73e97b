// The statistics of one parameter estimate: a regression parameter (Wald
// interval and test), the scale φ or the negative binomial k (interval on
// the log scale, no test). Every double starts missing.
#pragma once

#include <cmath>

#include "host/math/MCDistFun.h"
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

// The Wald statistics of an estimated regression parameter with variance v
// (z the normal quantile of the confidence level): SE = √v, limits β ∓ z SE,
// chi-square (β/SE)² on 1 df. A zero or unusable SE leaves the chi-square
// missing, and with it the significance: a statistic that was not formed has
// no p-value.
inline QVRRegrParameterStats WaldParameterStats(double estimate, double variance, double z) {
  QVRRegrParameterStats stats;
  stats.fEstimate = estimate;
  stats.fStdError = variance >= 0.0 ? std::sqrt(variance) : MCMV::gMissingValue;
  if (!MCMV::IsMissing(stats.fStdError) && !MCMV::IsMissing(z)) {
    stats.fLower = estimate - z * stats.fStdError;
    stats.fUpper = estimate + z * stats.fStdError;
  }
  if (!MCMV::IsMissing(stats.fStdError) && stats.fStdError > 0.0) {
    const double ratio = estimate / stats.fStdError;
    if (std::isfinite(ratio)) {
      stats.fChiSquare = ratio * ratio;
      stats.fSig = MCDistFun::UpperCdfChi(stats.fChiSquare, 1.0);
    }
  }
  stats.fDF = 1.0;
  return stats;
}
