/*
 * Fills one likelihood-ratio test from two log-likelihoods and records how the restricted fit
 * ended. Compute resets every statistic first, while MarkRestrictedFit only ever sets its flags.
 */
#include "inference/lr/QVRLRTestResult.h"

#include <algorithm>

#include "host/math/MCDistFun.h"

void QVRLRTestResult::Compute(double logLikelihood, double restrictedLogLikelihood, double df, bool withF,
                              double nu) {
  fChiSquare = fDF = fSig = fF = fDF2 = fSigF = MCMV::gMissingValue;
  if (MCMV::IsMissing(logLikelihood) || MCMV::IsMissing(restrictedLogLikelihood) || MCMV::IsMissing(df)) return;
  if (df <= 0.0) {
    fChiSquare = 0.0;
    fDF = 0.0;
    return;
  }
  fDF = df;
  // A negative difference is clamped, so ℓ = −10.2 and ℓ_r = −10.1 give χ² = 0.
  fChiSquare = std::max(0.0, 2.0 * (logLikelihood - restrictedLogLikelihood));
  fSig = MCDistFun::UpperCdfChi(fChiSquare, df);
  if (!withF) return;
  fF = fChiSquare / df;
  if (!MCMV::IsMissing(nu) && nu > 0.0) {
    fDF2 = nu;
    const double p = MCDistFun::UpperCdfF(fF, df, nu);
    // A slightly negative F tail probability is raised to 0.
    fSigF = MCMV::IsMissing(p) ? p : std::max(0.0, p);
  }
}

void QVRLRTestResult::MarkRestrictedFit(QVR::QVRStoppingCriterion stopping, bool invalidCases) {
  fbInvalidCases = fbInvalidCases || invalidCases;
  fbUncertain = fbUncertain || !QVR::IsCleanStop(stopping);
}
