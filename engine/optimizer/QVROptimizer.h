// The model optimizer: the state that every estimation of the component
// shares, and what later computations read from a fitted model.
//
// Parameter vector. The optimizer works on the coordinates of the design
// matrix: when the data are transformed (QVRDesignMatrix::IsTransformed) β
// belongs to the transformed columns, and the fit carries β, the gradient,
// the Hessian and its generalized inverse back to the original columns at the
// end (GetOriginal...). When the scale φ (or the negative binomial k) is
// estimated by maximum likelihood it is carried as one more coordinate, log φ
// (log k), after the p regression parameters: the step Δ, the gradient, the
// Hessian and its inverse then have p + 1 entries, and the redundancy sets
// have p + 1 positions, the last one for the ancillary parameter.
//
// Sign convention. The Hessian held here is the information, minus the second
// derivatives of the log-likelihood, in every row including the one of log φ
// or log k; its generalized inverse is the covariance of the estimates.
//
// Generalized inverse (every Hessian): the reference diagonal is the
// Hessian's diagonal with every element not above the singularity tolerance
// replaced by 1 (for p ≥ 2; the plain diagonal otherwise), the inverse comes
// from the Cholesky factorization with that relative pivot test, and its
// off-diagonal elements of magnitude below p·ε are set to 0. The rows the
// factorization leaves out are the redundant (aliased) parameters.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/optimizer/QVRReporter.h"
#include "engine/optimizer/QVRStoppingCriterion.h"
#include "engine/settings/QVRStatus.h"
#include "host/math/MCBitSet.h"
#include "host/math/MCSymMatrix.h"

class MCStopProcessor;
class QVRDesignMatrix;

namespace QVR {
class ProgressListener;
class QVRSettings;
} // namespace QVR

class QVROptimizer {
 public:
  explicit QVROptimizer(QVRDesignMatrix& designMatrix);
  virtual ~QVROptimizer();
  QVROptimizer(const QVROptimizer&) = delete;
  QVROptimizer& operator=(const QVROptimizer&) = delete;

  // The whole estimation; the result is also kept as the optimizer's status.
  virtual QVR::QVRStatus& Fit(QVR::QVRStatus& status) = 0;

  // No progress reports from now on (the inner model of a GEE fit).
  void ClearListener() { fpListener = nullptr; }
  // Reports go to this listener (null: none); by default the settings' model
  // listener. Constrained fits report to the listener of their test.
  void SetListener(QVR::ProgressListener* listener) { fpListener = listener; }
  QVR::ProgressListener* GetListener() const { return fpListener; }
  // The model or effect a test fit's rows belong to ("paramIndex" of its
  // reports; -1 by default).
  void SetReportIndex(int32_t index) { fReportIndex = index; }
  // Starting values in place of the settings' initial values (same layout:
  // p values on the original scale, then φ when it is estimated).
  void SetInitialValues(const std::vector<double>& values) { fvInitParams = values; }
  const std::vector<double>& GetInitialValues() const { return fvInitParams; }
  // Appends a warning to the list (once; errors are never added).
  void AddWarning(const QVR::QVRStatus& warning) { QVR::AddWarning(warning, fvWarnings); }

  // ---- Results ------------------------------------------------------------
  const QVR::QVRSettings& GetSettings() const { return fSettings; }
  QVRDesignMatrix& GetDesignMatrix() const { return fDesignMatrix; }
  const QVR::QVRStatus& GetStatus() const { return fStatus; }
  // p, the number of regression parameters.
  int32_t GetNParams() const { return fNParams; }
  bool IsScaleEstimated() const { return fbPhiMLE; }
  bool IsKEstimated() const { return fbKMLE; }
  // p, or p + 1 with log φ or log k.
  int32_t GetNEstimated() const { return fNParams + (HasExtraParameter() ? 1 : 0); }
  bool HasExtraParameter() const { return fbPhiMLE || fbKMLE; }

  // β in the coordinates of the design matrix, and on the original scale
  // (the same vector when the data are not transformed).
  const std::vector<double>& GetEstimates() const { return fvBeta; }
  const std::vector<double>& GetOriginalEstimates() const { return fvBetaOrig; }
  double GetScale() const { return fPhi; }
  double GetK() const { return fK; }
  // The step of the last iteration (p or p + 1 entries).
  const std::vector<double>& GetStep() const { return fvDelta; }

  // Gradient ∂ℓ/∂(β, log φ or log k), information and its generalized
  // inverse (the covariance of the estimates), in the design matrix's
  // coordinates and on the original scale. After a perfect fit the gradient
  // and Hessian hold missing values.
  const std::vector<double>& GetGradient() const { return fvGradient; }
  const MCSymMatrix& GetHessian() const { return fHessian; }
  const MCSymMatrix& GetCovariance() const { return fInverse; }
  const std::vector<double>& GetOriginalGradient() const { return fvGradientOrig; }
  const MCSymMatrix& GetOriginalHessian() const { return fHessianOrig; }
  const MCSymMatrix& GetOriginalCovariance() const { return fInverseOrig; }
  // "fInitHessian": the information the initial values were computed with.
  const MCSymMatrix& GetInitialHessian() const { return fInitHessian; }

  // Sets of the non-redundant parameters: fixed at the first inversion
  // ("fInitRedunInfo" and "fFinalRedunInfo") and found by the last one.
  const MCBitSet& GetInitialRedundancy() const { return fInitRedunInfo; }
  const MCBitSet& GetCurrentRedundancy() const { return fCurrentRedunInfo; }
  const MCBitSet& GetFinalRedundancy() const { return fFinalRedunInfo; }
  // Non-redundant regression parameters of the final set.
  int32_t GetNNonRedundant() const;

  // Why the iterations stopped.
  QVR::QVRStoppingCriterion GetStopping() const { return fStopping; }
  const QVR::QVRWarningList& GetWarnings() const { return fvWarnings; }
  // Iterations of the outer loop, and step-halvings of the last one.
  int32_t GetNIterations() const { return fNIterations; }
  int32_t GetNStepHalvings() const { return fNStepHalvings; }
  bool IsUnexpectedSingularity() const { return fbUnexpectedSingularity; }
  bool IsEstimationDone() const { return fbEstimationDone; }
  bool IsPerfectFit() const { return fbPerfectFit; }
  // Records were invalid for the link in the last pass; all of them.
  bool HasInvalidRecords() const { return fbInvalidRecords; }
  bool AllRecordsInvalid() const { return fbAllInvalid; }
  // The separation code of the last check (0, 8 or 9).
  int32_t GetSeparationCode() const { return fSeparationCode; }
  // The case validity of the last iteration reported (to the listener when
  // there is one): whether any was, its records invalid for the link, and
  // whether any record stayed valid.
  bool HasReportedIteration() const { return fbAnyReported; }
  int32_t GetLastReportedBadRecords() const { return fLastReportedBad; }
  bool IsLastReportedGood() const { return fbLastReportedGood; }

 protected:
  // Generalized inverse of `hessian` (see the file comment) into `inverse`,
  // with its set of non-redundant rows and step = inverse × gradient. A
  // matrix of order 0 has an empty inverse. False when the orders of the
  // Hessian and the gradient differ.
  bool Invert(const MCSymMatrix& hessian, std::span<const double> gradient, MCSymMatrix& inverse,
              MCBitSet& nonRedundant, std::vector<double>& step) const;

  // The design matrix's map from its coordinates to the original ones (R) and
  // back (T), extended by an identity row and column for log φ or log k.
  void GetTransformMaps(MCRectMatrix& r, MCRectMatrix& t) const;
  // Original-scale β, gradient, Hessian and covariance from the working ones
  // (copies when the data are not transformed). False when a product fails.
  bool BackTransform();

  // β on the original scale (R β when the data are transformed).
  void ToOriginal(std::span<const double> beta, std::vector<double>& original) const;
  // A progress report of the current state to the listener (if any): an
  // estimation row, or, for a fit of a likelihood-ratio test, a test row
  // (no step-halvings) carrying the report index.
  void Report(int32_t iteration, int32_t stepHalvings, double loglike, int32_t badRecords, bool goodCase,
              bool testRow);

  const QVR::QVRSettings& fSettings;
  MCStopProcessor* fpStopProcessor;
  QVR::ProgressListener* fpListener;
  QVR::QVRReporter fReporter;
  int32_t fReportIndex = -1;
  int32_t fNParams;
  std::vector<double> fvDelta;
  std::vector<double> fvBeta;
  std::vector<double> fvBetaOrig;
  std::vector<double> fvBetaPrev;
  double fPhi = 1.0;
  double fPhiPrev = 1.0;
  bool fbPhiMLE;
  double fK = 1.0;
  double fKPrev = 1.0;
  bool fbKMLE;
  QVRDesignMatrix& fDesignMatrix;  // not owned
  std::vector<double> fvInitParams;
  QVR::QVRStatus fStatus;
  std::vector<double> fvGradient;
  MCSymMatrix fHessian;
  MCSymMatrix fInverse;
  MCSymMatrix fInitHessian;
  MCBitSet fInitRedunInfo;
  MCBitSet fCurrentRedunInfo;
  MCBitSet fFinalRedunInfo;
  bool fbUnexpectedSingularity = false;
  bool fbEstimationDone = false;
  bool fbPerfectFit = false;
  bool fbInvalidRecords = false;
  bool fbAllInvalid = false;
  bool fbReported = false;  // the current iteration was reported
  bool fbAnyReported = false;
  int32_t fLastReportedBad = 0;
  bool fbLastReportedGood = true;
  std::vector<double> fvReportEstimates;
  int32_t fNIterations = 0;
  int32_t fNStepHalvings = 0;
  QVR::QVRStoppingCriterion fStopping = QVR::QVRStoppingCriterion::NoneSatisfied;
  QVR::QVRWarningList fvWarnings;
  int32_t fSeparationCode = 0;
  // Original-scale copies.
  std::vector<double> fvGradientOrig;
  MCSymMatrix fHessianOrig;
  MCSymMatrix fInverseOrig;
};
