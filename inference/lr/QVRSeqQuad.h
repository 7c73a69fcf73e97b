// Constrained estimation: the parameters that maximise a likelihood under the
// linear equality constraints L β = c, by sequential quadratic programming.
//
// Contract with the likelihood. The model is reached only through
// IQVRLLGradHessian, so that any model implementing it can be constrained
// (the likelihood passes of an ordinary model, the estimating equations of a
// repeated-measures model):
//   SetK(k), then Compute(status, β, φ, logLikelihoodOnly): one evaluation at
//     β (p values in the object's own coordinates) with scale φ;
//   GetLogLikelihood(), GetGradient() (∂/∂β, then ∂/∂log φ or ∂/∂log k when
//     that parameter is carried), GetHessian() (the information, minus the
//     second derivatives, in the same order), GetNBadRecords();
//   SetFisher(b): the expected (true) or observed (false) information.
// An error status of Compute ends the estimation, except that a trial step
// whose evaluation fails or loses every record is treated as a step too
// long (halved). With `gee` set the object solves estimating equations: there
// is no log-likelihood to climb, every step is taken whole, convergence is
// judged on the parameters (fGEEParamConvTol, fGEEParamConvType) and the
// iteration limit is fGEEMaxIter; the log-likelihood is whatever the object
// reports (it may be missing).
//
// Parameters θ: β (p regression parameters), followed by log φ or log k when
// SetAncillary carries it; that last one is estimated but never constrained.
// Redundant regression parameters (SetNonRedundant) stay at 0 and outside
// the systems solved. The constraints are on β in the likelihood object's
// coordinates: a caller whose object works on transformed columns (β = R β̃)
// passes L R.
//
// Use, once per constraint set:
//   QVRSeqQuad sqp(settings, passes);
//   sqp.SetConstraints(L, c); sqp.SetNonRedundant(set); sqp.SetAncillary(..);
//   if (sqp.IsValidLMatrix() && !sqp.ComputeInitial(status, sscp, φ, k).IsError())
//     sqp.Estimate(status);
//
// IsValidLMatrix: 1 ≤ m ≤ p and L has full row rank (the rank that the
// Cholesky factorization finds in L L′ with twice the singularity tolerance
// is m). Rows of L that vanish on the non-redundant parameters, or that
// depend on the other rows there, constrain nothing the likelihood can see
// (an aliased parameter is 0 by convention and any value fits the data as
// well): they are left out of the systems, and GetNConstraints counts only
// the rows kept, the degrees of freedom of a test of the constraints.
//
// ComputeInitial: the weighted least-squares solution under the
// constraints, [A L′; L 0] [β; λ] = [b; c], from the augmented cross-products
// [A b; b′ ·] (A = X′WX, b = X′Wz of the fit's last weighted least-squares
// step, order p + 1). ComputeInitialAt uses A = H, b = H β̂ instead: the
// projection of estimates β̂ onto the constraints in the metric of their
// information H (for a model without working responses).
//
// Estimate: iteration 0 evaluates the start. Iteration t ≥ 1 steps from θ to
// θ + s δ, with δ the Newton direction on the constraint set from the
// previous point, [H L′; L 0] [δ; λ] = [g; 0] (L δ = 0 keeps θ feasible; λ
// are the Lagrange multipliers), s = 1, halved while the log-likelihood
// decreases (at most fMaxStepHalving times). The information is the expected
// one under Fisher scoring, the observed one under Newton-Raphson, and under
// the hybrid method the expected one while the evaluation count (the start
// being the first) is at most fFisherIters; where the observed information
// gives no ascent direction on the constraint set (g′δ ≤ 0) the expected one
// is evaluated and used for that step. Convergence: |ℓ − ℓ_prev| (absolute)
// or |ℓ − ℓ_prev| / (|ℓ_prev| + 1e-6) (relative, fTestConvType) below
// fTestConvTol; a tolerance of 0 stops after the start's evaluation. Limits:
// fMaxIter iterations (0: the start only).
//
// Stopping codes (QVRStoppingCriterion): 0 the start only, 1 converged, 2
// step-halving exhausted (the previous point is kept, warning
// StepHalvingProblem), 4 the system became singular before convergence
// (warning SingularHessian), 5 singular at the converged point (warning
// HessianNotPositiveDefinite), 7 iteration limit (warning
// LoopIterLargeMaxIter). A carried scale that collapses towards 0 (below
// 1e-12 of its start) ends the estimation with the warning PerfectFit.
// Records invalid for the link in the last evaluation give the warning
// InvalidRecordsForLinkFunction. A cancelled run returns the cancelled
// status.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/optimizer/QVRReporter.h"
#include "engine/optimizer/QVRStoppingCriterion.h"
#include "engine/settings/QVRStatus.h"
#include "host/math/MCBitSet.h"
#include "host/math/MCMV.h"
#include "host/math/MCRectMatrix.h"
#include "host/math/MCSymMatrix.h"

class IQVRLLGradHessian;
namespace QVR {
class ProgressListener;
class QVRSettings;
}
namespace MCComponentDisplay {
class DisplayContext;
}

class QVRSeqQuad {
 public:
  // The parameter carried after β, estimated without constraint.
  enum class Ancillary { None, LogScale, LogK };

  // `settings` gives the limits and tolerances, `passes` the likelihood; both
  // must outlive this object.
  QVRSeqQuad(const QVR::QVRSettings& settings, IQVRLLGradHessian& passes, bool gee = false);

  // L (m × p) and c (m values; empty means 0); p is the number of regression
  // parameters. With m = 0 (an empty p-column L) the estimation is
  // unconstrained.
  void SetConstraints(const MCRectMatrix& l, std::vector<double> c = {});
  // The non-redundant regression parameters (size p; an empty set: all).
  void SetNonRedundant(const MCBitSet& nonRedundant) { fNonRedundant = nonRedundant; }
  void SetAncillary(Ancillary ancillary) { fAncillary = ancillary; }
  // Progress rows (QVRReporter::FillLRTest with `index`) go to `listener`
  // for the start, every fHistoryFreq-th iteration and the last one. The
  // estimates shown are R β when `toOriginal` (p × p, not owned) is given;
  // `logLikelihoodConstant` is added to the kernel log-likelihood shown.
  void SetReporting(QVR::ProgressListener* listener, int32_t index, const MCRectMatrix* toOriginal,
                    double logLikelihoodConstant, int64_t startTimeMs);

  // See the file comment; also records which rows of L are kept.
  bool IsValidLMatrix();
  // The feasible start from the augmented cross-products (order p + 1), with
  // the scale φ and k (missing when the model has none) to start from.
  // InternalError for a matrix of another order, PostEstimation when the
  // system cannot be solved.
  QVR::QVRStatus& ComputeInitial(QVR::QVRStatus& status, const MCSymMatrix& extendedSSCP, double phi, double k);
  // The feasible start nearest to `estimates` in the metric of `hessian`
  // (p × p or larger; its leading p × p block is used).
  QVR::QVRStatus& ComputeInitialAt(QVR::QVRStatus& status, const std::vector<double>& estimates,
                                   const MCSymMatrix& hessian, double phi, double k);
  // The constrained iterations from the start. Errors: those of the first
  // evaluation (e.g. AllInvalidRecordsForLinkFunction), InternalError when
  // the likelihood's results do not have the parameter count, the cancelled
  // status. Warnings: see the stopping codes.
  QVR::QVRStatus& Estimate(QVR::QVRStatus& status);

  // ---- Results -------------------------------------------------------------
  // The log-likelihood at the estimates (the likelihood object's form).
  double GetLogLikelihood() const { return fLogLikelihood; }
  const std::vector<double>& GetEstimates() const { return fvBeta; }
  double GetScale() const { return fPhi; }
  double GetK() const { return fK; }
  const std::vector<double>& GetGradient() const { return fvGradient; }
  const MCSymMatrix& GetHessian() const { return fHessian; }
  const std::vector<double>& GetLagrangeMultipliers() const { return fvLambda; }
  QVR::QVRStoppingCriterion GetStopping() const { return fStopping; }
  int32_t GetNIterations() const { return fNIterations; }
  int32_t GetNBadRecords() const { return fNBadRecords; }
  // The constraints kept (the rank of L on the non-redundant parameters).
  int32_t GetNConstraints() const { return static_cast<int32_t>(fvKeptRows.size()); }
  const QVR::QVRStatus& GetStatus() const { return fStatus; }
  const QVR::QVRWarningList& GetWarnings() const { return fvWarnings; }
  bool IsConverged() const { return fStopping == QVR::QVRStoppingCriterion::Converged; }

  void Display(const MCComponentDisplay::DisplayContext& display) const;

 private:
  int32_t NTheta() const { return fNParams + (fAncillary != Ancillary::None ? 1 : 0); }
  // The free positions of θ (non-redundant β, then the carried parameter).
  MCBitSet FreeSet() const;
  // The KKT matrix [A B′; B 0] of `block` (order p or NTheta) bordered by the
  // kept constraint rows, and its set of rows to solve on.
  bool SolveKKT(const MCSymMatrix& block, const std::vector<double>& top, const std::vector<double>& bottom,
                std::vector<double>& solution) const;
  // One evaluation at θ; false when the point cannot be evaluated (status
  // says why). Keeps the values when `keep`.
  bool EvaluateAt(QVR::QVRStatus& status, const std::vector<double>& theta, bool logLikelihoodOnly);
  void SplitTheta(const std::vector<double>& theta, std::vector<double>& beta, double& phi, double& k) const;
  bool UseExpected(int32_t evaluation) const;
  // The next direction from the current point; false when the system is singular.
  bool Direction(QVR::QVRStatus& status, int32_t evaluation);
  bool Converged(double previousLogLikelihood, const std::vector<double>& previousTheta) const;
  void Report(int32_t iteration);
  QVR::QVRStatus& Finish(QVR::QVRStatus& status);

  const QVR::QVRSettings& fSettings;
  IQVRLLGradHessian& fPasses;
  bool fbGEE;                          // "GEE model indicator"
  int32_t fNParams;                    // "Number of estimated parameters"
  MCRectMatrix fL;                     // "Left-hand side matrix of constraints (the L matrix)"
  std::vector<double> fvC;             // "Right-hand side vector of constraints"
  bool fbNoLMatrix = true;             // "No L matrix indicator"
  std::vector<int32_t> fvKeptRows;     // "Indices of non-redundant columns in the L matrix"
  int32_t fFirstRedundantRow = -1;     // "Index of the first redundant column in the L matrix"
  bool fbValidated = false;
  MCBitSet fNonRedundant;
  Ancillary fAncillary = Ancillary::None;
  std::vector<double> fvBetaInit;      // "Vector of initial values of estimated parameters"
  double fPhiInit = 1.0;               // "Initial scale (phi) parameter"
  double fKInit = MCMV::gMissingValue; // "Initial distribution (k) parameter"
  std::vector<double> fvTheta;         // β, then log φ or log k
  std::vector<double> fvBeta;          // "Vector of estimated parameters"
  std::vector<double> fvThetaPrev;     // "Vector of estimated parameters in previous iteration"
  std::vector<double> fvDelta;         // "Delta-vector of increments of estimated parameters"
  std::vector<double> fvLambda;        // "Lambda-vector of Lagrange multipliers"
  double fPhi = 1.0;                   // "Scale (phi) parameter"
  double fPhiPrev = 1.0;               // "Previous scale (phi) parameter"
  double fK = MCMV::gMissingValue;     // "Distribution (k) parameter"
  double fKPrev = MCMV::gMissingValue; // "Previous distribution (k) parameter"
  double fLogLikelihood = MCMV::gMissingValue;      // "Loglikelihood value"
  double fLogLikelihoodPrev = MCMV::gMissingValue;  // "Loglikelihood value in previous iteration"
  std::vector<double> fvGradient;      // "Gradient vector"
  MCSymMatrix fHessian;                // "Hessian matrix"
  bool fbExpected = true;              // the information held is the expected one
  int32_t fNIterations = 0;            // "Last iteration number"
  int32_t fNStepHalvings = 0;          // "Number of steps in step-halving"
  int32_t fNBadRecords = 0;            // "Number of bad record detected during data pass"
  QVR::QVRStoppingCriterion fStopping = QVR::QVRStoppingCriterion::NoneSatisfied;  // "Stopping criteria code"
  QVR::QVRStatus fStatus;              // "Error code in status"
  QVR::QVRWarningList fvWarnings;      // "Number of warnings" is its size
  bool fbStarted = false;
  // Reporting.
  QVR::ProgressListener* fpListener = nullptr;
  int32_t fReportIndex = -1;
  const MCRectMatrix* fpToOriginal = nullptr;
  double fLogLikelihoodConstant = 0.0;
  QVR::QVRReporter fReporter;
  bool fbReported = false;
};
