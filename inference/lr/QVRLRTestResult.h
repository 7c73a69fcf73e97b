// One likelihood-ratio test of a model effect: the fitted model against a
// restricted one (the previous model of the Type I sequence, or the model
// constrained by the effect's Type III hypothesis).
//
// χ² = 2 (ℓ − ℓ_r) with both log-likelihoods at the same scale, 0 when the
// difference is negative (the restricted fit numerically better), on df =
// the parameters the restriction removes; p = P(χ²_df > χ²). With the scale
// estimated from the deviance or Pearson chi-square both log-likelihoods are
// taken at the fitted model's scale φ̂, so that χ² is the scaled difference of
// the deviances, (D_r − D)/φ̂, and the F version is F = χ²/df on (df, ν)
// degrees of freedom, ν the residual degrees of freedom of the fitted model.
// Every statistic is missing until computed.
#pragma once

#include <cstdint>

#include "engine/optimizer/QVRStoppingCriterion.h"
#include "engine/settings/QVRStatus.h"
#include "host/math/MCMV.h"

struct QVRLRTestResult {
  double fChiSquare = MCMV::gMissingValue;  // "Chi-square statistic"
  double fDF = MCMV::gMissingValue;         // "Degrees of freedom"
  double fSig = MCMV::gMissingValue;        // "P-value for chi-square"
  double fF = MCMV::gMissingValue;          // "F statistic or missing"
  double fDF2 = MCMV::gMissingValue;        // "Second df for F or missing"
  double fSigF = MCMV::gMissingValue;       // "P-value for F or missing"
  // OK, or why the test could not be made (the restricted fit's error,
  // LMatrixNotExist, PerfectFit, ...), or the restricted fit's last warning.
  QVR::QVRStatus fStatus;
  // The restricted model met records invalid for the link.
  bool fbInvalidCases = false;
  // The restricted fit ended without a clean convergence (iteration or
  // step-halving limit, singular information), so that its log-likelihood
  // may fall short of the restricted maximum.
  bool fbUncertain = false;

  // χ² (and F when `withF`) from the two log-likelihoods on df degrees of
  // freedom; df ≤ 0 gives χ² = 0 on 0 df without a p-value.
  void Compute(double logLikelihood, double restrictedLogLikelihood, double df, bool withF, double nu);
  // The flags from how the restricted fit ended: its stopping reason (clean
  // by QVR::IsCleanStop: converged, no iterations, converged without the
  // Hessian criterion) and whether it met records invalid for the link.
  void MarkRestrictedFit(QVR::QVRStoppingCriterion stopping, bool invalidCases);
};
