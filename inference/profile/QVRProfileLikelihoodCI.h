// Profile-likelihood confidence intervals of the parameters of a fit.
//
// For parameter ψ = c′θ (c picks θ_j, or is row j of the map R back to the
// original parameters when the design is transformed) the limits are the
// two values of ψ where the profile log-likelihood max{ℓ(θ) : c′θ = ψ}
// falls to ℓ* = ℓ̂ − χ²₁(level)/2. Each is found by the Lagrangian Newton
// iteration of Venzon and Moolgavkar (1988), which solves ℓ(θ) = ℓ* together
// with ∇ℓ(θ) ∥ c, i.e. the extremes of c′θ on the likelihood contour: with
// g the gradient, Σ the inverse of the information at θ and the quadratic
// model of ℓ, the step δ = Σ(g + s c) lands on the contour for
//   s² = r = (2(ℓ − ℓ*) + g′Σg) / c′Σc,
// s = +√r for the upper limit and −√r for the lower one. From the estimates
// (g = 0) the first step is the Wald limit with the other parameters moved
// along. Every step is shrunk so that no entry exceeds 5: where the profile
// is nearly flat (a parameter far out, as near separation) the quadratic
// model asks for steps that no halving brings back.
//
// θ holds the non-redundant regression parameters in the design's
// coordinates and, when the scale or the negative binomial k is estimated
// by maximum likelihood, log φ or log k, whose interval is the last one
// (limits exp(·); the scale and k move on the log scale). A scale from the
// deviance or Pearson statistic, or fixed, stays at the fit's value.
//
// A search (limit fPLCIMaxIter iterations, none when 0; the cancel object
// polled each time): the trial θ + δ is evaluated (ℓ, g and the information
// in one likelihood pass); when ℓ is missing, the information is singular,
// c′Σc = 0 or r < 0 the trial is halved towards the previous point, at most
// 5 times (then the warning StepHalvingProblem ends the search, or
// SingularHessian when the last trial's information was singular). An
// evaluation error ends it with the limit missing. Converged when |ℓ − ℓ*| < fPLCILLConvTol
// (or that tolerance is 0) and, when fPLCIHessConvTol ≠ 0, (g + s c)′Σ(g +
// s c) < fPLCIHessConvTol. The iteration limit gives the warning
// LoopIterLargeMaxIter and keeps the last value. Every iteration (at the
// history frequency, and the first and last) is reported to the settings'
// PLCI listener with the parameter index and the bound.
//
// Nothing is computed when the fit's log-likelihood is missing, its scale
// not positive or its information singular, or when ℓ̂ cannot be evaluated
// again (ComputeInitialStepSize); NoValidPLCIStats when no limit was found.
// The fit is never changed.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/passes/QVRLLGradHessian.h"
#include "engine/optimizer/QVRReporter.h"
#include "engine/optimizer/QVRStoppingCriterion.h"
#include "engine/settings/QVRStatus.h"
#include "host/math/MCBitSet.h"
#include "host/math/MCMV.h"
#include "host/math/MCSymMatrix.h"

class QVROptimizerForQVRM;
namespace MCComponentDisplay {
class DisplayContext;
}

class QVRProfileLikelihoodCI {
 public:
  // The fit (post-estimated) must outlive this object.
  explicit QVRProfileLikelihoodCI(QVROptimizerForQVRM& fit);

  // One interval per regression parameter, then one for the scale or k when
  // estimated by maximum likelihood.
  QVR::QVRStatus& ComputeIntervals(QVR::QVRStatus& status);

  int32_t GetNIntervals() const { return static_cast<int32_t>(fvLimits.size()); }
  // (lower, upper) on the original scale; missing when not found.
  const std::vector<std::pair<double, double>>& GetLimits() const { return fvLimits; }
  // (lower, upper): OK when found, else why not (see the file comment).
  const std::vector<std::pair<QVR::QVRStatus, QVR::QVRStatus>>& GetStatuses() const { return fvStatuses; }
  const std::vector<std::pair<int32_t, int32_t>>& GetIterations() const { return fvIterations; }
  double GetTargetLogLikelihood() const { return fTarget; }
  // The searches ran (the fit allowed them and ℓ̂ could be evaluated): the
  // limits are then each search's own, the last value of one stopped by the
  // iteration limit included, even when no search converged.
  bool HasSearched() const { return fbSearched; }

  void Display(const MCComponentDisplay::DisplayContext& display) const;

 private:
  struct Point {
    std::vector<double> fTheta;
    double fLogLikelihood = MCMV::gMissingValue;
    std::vector<double> fGradient;
    MCSymMatrix fInverse;
    int32_t fNBadRecords = 0;
  };
  // ℓ, g and Σ at θ; false (status says why, OK for a point that cannot be
  // evaluated) on failure; SingularHessian when Σ loses rank.
  bool Evaluate(QVR::QVRStatus& status, const std::vector<double>& theta, Point& point);
  // One limit of interval `interval`; the limit on the original scale.
  QVR::QVRStatus& Search(QVR::QVRStatus& status, int32_t interval, bool upper, double& limit, int32_t& iterations);
  void Report(int32_t interval, int32_t iteration, const Point& point, bool upper);
  int32_t NTheta() const { return fNParams + (fbAncillary ? 1 : 0); }

  QVROptimizerForQVRM& fFit;
  QVRLLGradHessian fPasses;
  bool fbFisher;                          // "Hessian matrix is computed using Fisher method"
  bool fbScaleProfiled;                   // the scale is estimated by maximum likelihood
  bool fbKProfiled;                       // k is estimated by maximum likelihood
  bool fbAncillary;
  int32_t fNParams;
  std::vector<double> fvThetaHat;         // the unconstrained estimates
  double fPhi;                            // "Scale parameter"
  double fK;                              // "Negative Binomial K parameter"
  double fLogLikelihoodHat = MCMV::gMissingValue;  // "Kernel loglikelihood"
  double fConstant = 0.0;                 // "Kernel full loglikelihood" (the non-kernel part shown)
  double fTarget = MCMV::gMissingValue;   // ℓ*
  MCBitSet fFree;                         // non-redundant θ positions
  MCBitSet fInitRedunInfo;                // "Initial redundancy indicators in fInitRedunInfoFromLoop"
  MCBitSet fFinalRedunInfo;               // "Final redundancy indicators in fFinalRedunInfo"
  Point fHat;                             // the evaluation at the estimates
  int32_t fParamIndex = -1;               // "Parameter index"
  bool fbUpper = false;                   // "The upper boundary indicator"
  QVR::QVRStoppingCriterion fStopping = QVR::QVRStoppingCriterion::NoneSatisfied;  // "Stopping criteria code"
  int32_t fNBadRecords = 0;               // "Number of bad records"
  QVR::QVRStatus fInitStatus;
  bool fbSearched = false;
  std::vector<std::pair<double, double>> fvLimits;
  std::vector<std::pair<QVR::QVRStatus, QVR::QVRStatus>> fvStatuses;
  std::vector<std::pair<int32_t, int32_t>> fvIterations;
  QVR::QVRReporter fReporter;
};
