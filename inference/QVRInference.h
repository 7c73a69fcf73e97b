// The inference of one fit: goodness of fit (on construction), the
// statistics of every parameter estimate, the covariance matrices of the
// estimates, and the Wald tests of the model effects with their L matrices
// and the general estimable function.
//
// Everything is reported on the scale of the untransformed data (the fit's
// back-transformed estimates and covariance when the data were transformed).
//
// The covariance of the estimates is the model-based one (the generalized
// inverse of the fit's information) or, when the settings ask for the robust
// estimator, the sandwich of inference/robust/QVRRobustCovariance.h
// (ComputeRobustCovariance, before the other statistics). The parameters'
// Wald statistics, the covariance and correlation matrices and the Wald
// effect tests then use the robust one; the scale and k keep their
// model-based standard errors.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/settings/QVRStatus.h"
#include "host/math/MCRectMatrix.h"
#include "host/math/MCSymMatrix.h"
#include "inference/QVRGoodnessOfFit.h"
#include "inference/QVRInferenceBase.h"
#include "inference/QVRModelTestStats.h"
#include "inference/QVRModelTests.h"
#include "inference/QVRRegrParameterStats.h"

class QVROptimizerForQVRM;
class QVRDefaultModelEffectTest;
struct QVREffectTestData;
namespace QVR {
class QVRSettings;
}
namespace MCComponentDisplay {
class DisplayContext;
}

class QVRInference final : public QVRInferenceBase {
 public:
  // The fit must have been estimated (and post-estimated); it must outlive
  // this object.
  explicit QVRInference(QVROptimizerForQVRM& fit);
  ~QVRInference() override;

  // One record per regression parameter, then the scale, then (negative
  // binomial) k:
  //  - regression parameter i: redundant when the fit's final set leaves it
  //    out; a redundant one, or one the initial set leaves out, has missing
  //    statistics; otherwise SE = √Cᵢᵢ, limits β ∓ z SE (z the normal
  //    quantile of the level), Wald chi-square (β/SE)² on 1 df; a zero SE
  //    gives a missing chi-square and significance 0 (β ≠ 0) or missing;
  //  - scale (k): not estimated by maximum likelihood: SE 0 and both limits
  //    the value; estimated: with h the log-likelihood's second derivative in
  //    log φ (log k), s = √(−1/h), SE = s φ, limits φ e^(∓zs), missing for
  //    h ≥ 0, 0 when the value itself is 0 (redundant); no test.
  // With profile-likelihood intervals (CITYPE=PROFILE) and a log-likelihood,
  // the profile limits (QVRProfileLikelihoodCI) replace the Wald limits of
  // every non-redundant parameter and of a scale or k estimated by maximum
  // likelihood; a limit that was not found is missing (one whose search
  // stopped at the iteration limit keeps its last value), and all are
  // missing when no search could run; the warning
  // PLCINoDataTransNumericalProblem when no search converged and the data
  // were not transformed.
  // ComputeCovarianceFailed (warning, nothing computed) when the fit has no
  // covariance matrix.
  QVR::QVRStatus& ComputeParameterStats(QVR::QVRStatus& status);
  // With the robust estimator asked for (and no repeated measures): the
  // robust covariance, one more data pass. Its warning
  // ComputeCovarianceFailed leaves no covariance, so that the statistics
  // built on it are not computed (never the model-based one in its place);
  // a cancelled pass returns the cancellation. Without it: success, nothing
  // done.
  QVR::QVRStatus& ComputeRobustCovariance(QVR::QVRStatus& status);
  // The model-based covariance of the regression parameters in the fit's
  // coordinates and on the original scale, the reported covariance (robust
  // when asked for, else the model-based one) on the original scale, and
  // its correlation matrix (missing for a parameter without positive
  // variance).
  QVR::QVRStatus& ComputeCovarianceStats(QVR::QVRStatus& status);
  // The Wald tests of the settings' analysis type (Type I, Type III or
  // both) and, when asked for, the general estimable function. Warnings of
  // the effects go to `warnings`; the returned status is the last one.
  QVR::QVRStatus& ComputeEffectTests(QVR::QVRStatus& status, QVR::QVRWarningList& warnings);

  const QVRGoodnessOfFit& GetGoodnessOfFit() const { return fGoodnessOfFit; }
  const MCSymMatrix& GetModelCovariance() const { return fModelCovariance; }
  const MCSymMatrix& GetModelBasedCovariance() const { return fModelBased; }
  // The profile-likelihood searches, one pair (lower, upper) per interval
  // (regression parameters, then the scale or k): how each ended and its
  // iterations. Empty without profile intervals.
  const std::vector<std::pair<QVR::QVRStatus, QVR::QVRStatus>>& GetPLCIStatuses() const { return fvPLCIStatuses; }
  const std::vector<std::pair<int32_t, int32_t>>& GetPLCIIterations() const { return fvPLCIIterations; }
  QVROptimizerForQVRM& GetFit() const { return fFit; }

  // The cross-product matrix X′WX the effect tests sweep, in the design's
  // row coordinates: the weighted least-squares cross-products at the
  // estimates (transformed scale when the data are), or for the ordinal
  // multinomial the information over every parameter (one extra pass) with
  // its thresholds summed into one location column. A cancelled pass
  // returns the cancellation.
  QVR::QVRStatus& BuildEffectTestData(QVR::QVRStatus& status, QVREffectTestData& data) const;

  void Display(const MCComponentDisplay::DisplayContext& display) const;

 private:
  // The profile-likelihood limits in place of the Wald limits.
  QVR::QVRStatus& ApplyProfileLimits(QVR::QVRStatus& status);
  // The covariance the statistics report on the original scale: the robust
  // one (order p, empty when it failed) or the fit's (order p or p + 1).
  const MCSymMatrix& ReportedCovariance() const;

  QVROptimizerForQVRM& fFit;
  QVRGoodnessOfFit fGoodnessOfFit;  // "Goodness of Fit statistics"
  MCSymMatrix fRobustDesign;
  MCSymMatrix fRobustOriginal;
  MCSymMatrix fModelCovariance;
  MCSymMatrix fModelBased;
  std::vector<std::pair<QVR::QVRStatus, QVR::QVRStatus>> fvPLCIStatuses;
  std::vector<std::pair<int32_t, int32_t>> fvPLCIIterations;
};
