// Generalized score tests of the model effects of a GEE fit (Type I or Type
// III: the two differ only in the L matrices, taken from the Wald tests of
// the same analysis type).
//
// For a term with hypothesis L β = 0 the estimating equations are solved
// under the constraint (QVRSeqQuad in its estimating-equation mode, with
// GEELLGradHessian as the evaluator, started from the estimates projected
// onto the constraint in the metric of the final information; the working
// correlation is re-estimated at every evaluation, the scale and the
// negative binomial k stay at the fit's values). At the constrained
// estimate β̃, with U the estimating function, H the information, G its
// generalized inverse and M the robust middle matrix there:
//   Σ̃ = G M G,  C = L Σ̃ L′,  a = L G U,  S = a′ C⁻ a,
// on r = rank(C) degrees of freedom, p = P(χ²_r > S). S does not depend on
// the scale (G carries φ, M and U carry 1/φ² and 1/φ) nor on the
// coordinates of the design (L is carried to them as L R).
//
// A term without hypothesis rows is the warning LMatrixNotExist with 0
// degrees of freedom; a constrained fit that fails is PostEstimation for that
// term (its statistics stay missing). The host's stop request ends the
// tests with the cancelled status.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/settings/QVRStatus.h"
#include "inference/QVRModelTestStats.h"

class GEEOptimizer;

class GEEModelEffectTestGSS {
 public:
  // The fit must be estimated and outlive this object.
  explicit GEEModelEffectTestGSS(GEEOptimizer& fit);

  // Every term of `wald` (the constant term included when it has one),
  // tested again by the score statistic; `result` gets the same L matrices
  // with the score statistics. The warnings of the terms go to `warnings`.
  // Returns the last non-OK status of a term, or success.
  QVR::QVRStatus& Compute(QVR::QVRStatus& status, const QVRModelTestStats& wald,
                          std::unique_ptr<QVRModelTestStats>& result, QVR::QVRWarningList& warnings);

 private:
  QVREffectTestResult TestTerm(QVR::QVRStatus& status, const QVREffectTestResult& wald);

  GEEOptimizer& fFit;
};
