/*
 * Fits a model under linear equality constraints Lβ = c by sequential quadratic steps. Each
 * iteration solves the bordered (KKT) system of the current Hessian and the kept constraint rows
 * for a step and its Lagrange multipliers, then halves the step until the log-likelihood is no
 * worse. The calls go SetConstraints, optionally SetReporting, then ComputeInitial or
 * ComputeInitialAt, which validates L if needed and finds a start meeting the constraints, then
 * Estimate. θ is β followed, for a log-scale or log-k ancillary, by that parameter's logarithm, so
 * φ and k stay positive. An error kept in fStatus makes later starts and estimates return it
 * unchanged.
 */
#include "inference/lr/QVRSeqQuad.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/ProgressListener.h"
#include "engine/optimizer/QVRConvergenceChange.h"
#include "engine/optimizer/QVRStepHalving.h"
#include "engine/passes/QVRLLGradHessian.h"
#include "engine/settings/QVRSettings.h"
#include "host/math/MCComponentDisplay.h"
#include "host/math/MCStopProcessor.h"

using QVR::ErrorCode;
using QVR::QVRStatus;
using Stop = QVR::QVRStoppingCriterion;

namespace {

// A carried scale below this fraction of its start has collapsed: the
// constrained model fits perfectly.
constexpr double kCollapsedScale = 1e-12;

QVRStatus Warning(ErrorCode code) { return QVRStatus(code, true); }
QVRStatus Error(ErrorCode code) { return QVRStatus(code, false); }

} // namespace

// fNParams is 0 until SetConstraints takes it from the columns of L.
QVRSeqQuad::QVRSeqQuad(const QVR::QVRSettings& settings, IQVRLLGradHessian& passes, bool gee)
    : fSettings(settings), fPasses(passes), fbGEE(gee), fNParams(0) {}

// An empty c means c = 0 on every row. An L with no rows marks an unconstrained fit. New
// constraints always clear the validation, so IsValidLMatrix runs again before the next start.
void QVRSeqQuad::SetConstraints(const MCRectMatrix& l, std::vector<double> c) {
  fL = l;
  fvC = std::move(c);
  if (fvC.empty()) fvC.assign(static_cast<size_t>(fL.GetNRows()), 0.0);
  fbNoLMatrix = fL.GetNRows() == 0;
  fNParams = fL.GetNCols();
  fbValidated = false;
}

// A missing constant is taken as 0, so the reported log-likelihood is then the kernel.
void QVRSeqQuad::SetReporting(QVR::ProgressListener* listener, int32_t index, const MCRectMatrix* toOriginal,
                              double logLikelihoodConstant, int64_t startTimeMs) {
  fpListener = listener;
  fReportIndex = index;
  fpToOriginal = toOriginal;
  fLogLikelihoodConstant = MCMV::IsMissing(logLikelihoodConstant) ? 0.0 : logLikelihoodConstant;
  fReporter.SetStartTime(startTimeMs);
}

// Every θ position is free unless a non-redundancy set is present. In that case each β position is
// free only when it is in the set, while an ancillary position beyond fNParams stays free.
MCBitSet QVRSeqQuad::FreeSet() const {
  MCBitSet free(NTheta(), true);
  if (fNonRedundant.Size() > 0)
    for (int32_t j = 0; j < fNParams; ++j) free.Set(j, fNonRedundant.IsIn(j));
  return free;
}

bool QVRSeqQuad::IsValidLMatrix() {
  fbValidated = false;
  fvKeptRows.clear();
  fFirstRedundantRow = -1;
  if (fStatus.IsError()) return false;
  const int32_t m = fL.GetNRows();
  if (fbNoLMatrix) {
    fbValidated = true;  // an unconstrained fit
    return true;
  }
  // The row count must lie within 1 to the parameter count, and c must have one entry per row.
  if (m < 1 || m > fNParams || static_cast<int32_t>(fvC.size()) != m) return false;
  const double tol = 2.0 * fSettings.GetSingularTol();
  MCSymMatrix llt;
  llt.ComputeRByRTrans(fL);
  MCBitSet independent;
  // The rows must be linearly independent. The Cholesky of LL′ at twice the singularity tolerance
  // must find all m rows.
  if (llt.CholIndNonRed(tol, independent) != m) return false;

  // The rows that still constrain something on the non-redundant parameters.
  MCRectMatrix restricted = fL;
  // Columns of redundant parameters are zeroed, so a row that restricts only redundant parameters
  // becomes dependent and is dropped below. For example, rows [1 0 0] and [0 1 0] with parameter 1
  // redundant keep row 0 only, and fFirstRedundantRow becomes 1.
  if (fNonRedundant.Size() > 0) {
    for (int32_t i = 0; i < m; ++i)
      for (int32_t j = 0; j < fNParams; ++j)
        if (!fNonRedundant.IsIn(j)) restricted.SetElem(i, j, 0.0);
  }
  MCSymMatrix rrt;
  rrt.ComputeRByRTrans(restricted);
  MCBitSet kept;
  rrt.CholIndNonRed(tol, kept);
  for (int32_t i = 0; i < m; ++i) {
    if (kept.IsIn(i)) {
      fvKeptRows.push_back(i);
    } else if (fFirstRedundantRow < 0) {
      fFirstRedundantRow = i;
    }
  }
  // The zeroed L replaces the given one, and its kept rows are what every later KKT system uses.
  fL = std::move(restricted);
  fbValidated = true;
  return true;
}

// Builds the symmetric bordered matrix [H B′; B 0] from the block and the kept rows B of L. It
// solves for n unknowns followed by m multipliers, padding top with zeros to n. The border's
// columns beyond fNParams stay 0, so the constraints touch only β, and positions outside FreeSet
// are left out of the solve.
bool QVRSeqQuad::SolveKKT(const MCSymMatrix& block, const std::vector<double>& top,
                          const std::vector<double>& bottom, std::vector<double>& solution) const {
  const int32_t n = block.GetNRows();
  const int32_t m = static_cast<int32_t>(fvKeptRows.size());
  MCRectMatrix border(m, n);
  for (int32_t r = 0; r < m; ++r)
    for (int32_t j = 0; j < fNParams; ++j) border.SetElem(r, j, fL.GetElem(fvKeptRows[static_cast<size_t>(r)], j));
  MCSymMatrix kkt;
  if (!block.ExpandSym(border, kkt)) return false;
  MCBitSet set = FreeSet();
  // The free set is cut to the block's size, then the m multiplier positions are added, each
  // always solved for.
  set.Resize(n);
  set.Resize(n + m, true);
  std::vector<double> rhs = top;
  rhs.resize(static_cast<size_t>(n), 0.0);
  rhs.insert(rhs.end(), bottom.begin(), bottom.end());
  return kkt.SolveIndefinite(set, rhs, solution);
}

// The extended matrix holds the quadratic's matrix in its first p rows and columns, and the
// right-hand side in its last column. With c as the constraint right-hand side, the solved start
// meets every kept row exactly, and the given φ and k become the start of the ancillary.
QVRStatus& QVRSeqQuad::ComputeInitial(QVRStatus& status, const MCSymMatrix& extendedSSCP, double phi, double k) {
  status = QVRStatus();
  // Validation runs here when it has not yet. Its failure is stored in fStatus, so Estimate
  // refuses too.
  if (!fbValidated && !IsValidLMatrix()) return status = fStatus = Error(ErrorCode::InternalError);
  const int32_t p = fNParams;
  if (extendedSSCP.GetNRows() != p + 1) return status = fStatus = Error(ErrorCode::InternalError);
  MCSymMatrix a;
  extendedSSCP.ExtractFirstNRows(p, a);
  std::vector<double> b(static_cast<size_t>(p));
  for (int32_t j = 0; j < p; ++j) b[static_cast<size_t>(j)] = extendedSSCP.GetElem(j, p);
  std::vector<double> bottom;
  for (const int32_t r : fvKeptRows) bottom.push_back(fvC[static_cast<size_t>(r)]);
  std::vector<double> solution;
  if (!SolveKKT(a, b, bottom, solution)) return status = fStatus = Error(ErrorCode::PostEstimation);
  fvBetaInit.assign(solution.begin(), solution.begin() + p);
  fPhiInit = phi;
  fKInit = k;
  fbStarted = true;
  return status;
}

// Forms the right-hand side Hβ with redundant β set to 0 and hands it to ComputeInitial. With no
// kept rows the solve gives the estimates back. Otherwise, for a positive definite H, it gives the
// point of the constraint set closest to them in H's metric.
QVRStatus& QVRSeqQuad::ComputeInitialAt(QVRStatus& status, const std::vector<double>& estimates,
                                        const MCSymMatrix& hessian, double phi, double k) {
  status = QVRStatus();
  const int32_t p = fNParams;
  if (static_cast<int32_t>(estimates.size()) < p || hessian.GetNRows() < p)
    return status = fStatus = Error(ErrorCode::InternalError);
  MCSymMatrix a;
  hessian.ExtractFirstNRows(p, a);
  std::vector<double> beta(estimates.begin(), estimates.begin() + p);
  const MCBitSet free = FreeSet();
  for (int32_t j = 0; j < p; ++j)
    if (!free.IsIn(j)) beta[static_cast<size_t>(j)] = 0.0;
  std::vector<double> b;
  a.ComputeSV(beta, b);
  MCSymMatrix extended(p + 1);
  for (int32_t i = 0; i < p; ++i) {
    for (int32_t j = 0; j <= i; ++j) extended.SetElem(i, j, a.GetElem(i, j));
    extended.SetElem(p, i, b[static_cast<size_t>(i)]);
  }
  return ComputeInitial(status, extended, phi, k);
}

// β is the first fNParams entries of θ. φ and k keep their starting values unless θ carries the
// log of one, which is exponentiated back.
void QVRSeqQuad::SplitTheta(const std::vector<double>& theta, std::vector<double>& beta, double& phi,
                            double& k) const {
  beta.assign(theta.begin(), theta.begin() + fNParams);
  phi = fPhiInit;
  k = fKInit;
  if (fAncillary == Ancillary::LogScale) phi = std::exp(theta[static_cast<size_t>(fNParams)]);
  if (fAncillary == Ancillary::LogK) k = std::exp(theta[static_cast<size_t>(fNParams)]);
}

// Commits θ, β, φ, k, the log-likelihood and the bad-record count only on success, so a failed
// trial leaves the last good point in place. With logLikelihoodOnly set, the gradient and Hessian
// of the earlier point are kept.
bool QVRSeqQuad::EvaluateAt(QVRStatus& status, const std::vector<double>& theta, bool logLikelihoodOnly) {
  status = QVRStatus();
  std::vector<double> beta;
  double phi = 1.0;
  double k = MCMV::gMissingValue;
  SplitTheta(theta, beta, phi, k);
  // A non-positive or non-finite φ or k fails with an OK status, which callers read as an unusable
  // point rather than an error.
  if (!std::isfinite(phi) || !(phi > 0.0)) return false;
  if (!MCMV::IsMissing(k) && !(std::isfinite(k) && k > 0.0 && fPasses.SetK(k))) return false;
  fPasses.Compute(status, beta, phi, logLikelihoodOnly);
  if (status.IsError()) return false;
  const double ll = fPasses.GetLogLikelihood();
  // A GEE fit has no likelihood, so its value is not checked.
  if (!fbGEE && (MCMV::IsMissing(ll) || !std::isfinite(ll))) return false;
  if (!logLikelihoodOnly) {
    const std::vector<double>& gradient = fPasses.GetGradient();
    const MCSymMatrix& hessian = fPasses.GetHessian();
    if (static_cast<int32_t>(gradient.size()) != NTheta() || hessian.GetNRows() != NTheta()) {
      status = Error(ErrorCode::InternalError);
      return false;
    }
    fvGradient = gradient;
    fHessian = hessian;
  }
  fvTheta = theta;
  fvBeta = std::move(beta);
  fPhi = phi;
  fK = k;
  fLogLikelihood = ll;
  fNBadRecords = fPasses.GetNBadRecords();
  return true;
}

// Fisher scoring always uses the expected information and Newton–Raphson the observed. The hybrid
// method uses the expected one for evaluations up to the Fisher iteration count; for example, 3
// gives expected for evaluations 1 to 3 and observed from 4.
bool QVRSeqQuad::UseExpected(int32_t evaluation) const {
  switch (fSettings.GetOptimMethod()) {
    case QVR::OptimizationMethod::Fisher: return true;
    case QVR::OptimizationMethod::NewtonRaphson: return false;
    case QVR::OptimizationMethod::Hybrid: return evaluation <= fSettings.GetFisherIters();
  }
  return true;
}

bool QVRSeqQuad::Direction(QVRStatus& status, int32_t evaluation) {
  // The constraint rows get a zero right-hand side, so every step δ keeps Bδ = 0 and the trials
  // stay on the constraint set the start met.
  const std::vector<double> zeros(fvKeptRows.size(), 0.0);
  std::vector<double> solution;
  const int32_t n = NTheta();
  const auto solve = [&]() {
    if (!SolveKKT(fHessian, fvGradient, zeros, solution)) return false;
    fvDelta.assign(solution.begin(), solution.begin() + n);
    fvLambda.assign(solution.begin() + n, solution.end());
    return true;
  };
  const bool solved = solve();
  // A GEE or expected-information step is used as solved; only an observed-information step is
  // checked for ascent.
  if (fbGEE || fbExpected) return solved;
  // The observed information need not be positive definite away from the
  // maximum: without an ascent direction on the constraint set the step is
  // taken with the expected information at the same point.
  double ascent = 0.0;
  // The step ascends when g′δ > 0.
  for (int32_t j = 0; solved && j < n; ++j) ascent += fvGradient[static_cast<size_t>(j)] * fvDelta[static_cast<size_t>(j)];
  if (solved && ascent > 0.0) return true;
  // The point is re-evaluated with the expected information for this step only. The passes then
  // return to the mode this evaluation calls for, while fbExpected records that the held Hessian
  // is the expected one.
  fPasses.SetFisher(true);
  const std::vector<double> theta = fvTheta;
  const bool evaluated = EvaluateAt(status, theta, false);
  fPasses.SetFisher(UseExpected(evaluation));
  // A failed re-evaluation with an OK status reaches Estimate as a singular direction.
  if (!evaluated) return false;
  fbExpected = true;
  return solve();
}

// GEE fits compare the largest change of any θ element with the GEE parameter tolerance, and other
// fits compare the log-likelihood change with the test tolerance. A tolerance of 0 always counts
// as converged, and a missing previous log-likelihood never does.
bool QVRSeqQuad::Converged(double previousLogLikelihood, const std::vector<double>& previousTheta) const {
  if (fbGEE) {
    const double tol = fSettings.GetGEEParamConvTol();
    if (tol == 0.0) return true;
    double largest = 0.0;
    for (size_t j = 0; j < fvTheta.size(); ++j)
      largest =
          std::max(largest, QVR::ConvergenceChange(fvTheta[j], previousTheta[j], fSettings.GetGEEParamConvType()));
    return largest < tol;
  }
  const double tol = fSettings.GetTestConvTol();
  if (tol == 0.0) return true;
  if (MCMV::IsMissing(previousLogLikelihood)) return false;
  return tol > QVR::ConvergenceChange(fLogLikelihood, previousLogLikelihood, fSettings.GetTestConvType());
}

// Estimates are shown through fpToOriginal when its columns match the parameter count, otherwise
// as fitted. The log-likelihood adds the display constant, and the row counts as good when that
// value is known or the fit is GEE. fbReported is set even without a listener, so Finish adds no
// second final row.
void QVRSeqQuad::Report(int32_t iteration) {
  fbReported = true;
  if (fpListener == nullptr) return;
  std::vector<double> shown = fvBeta;
  if (fpToOriginal != nullptr && fpToOriginal->GetNCols() == fNParams) fpToOriginal->ComputeRV(fvBeta, shown);
  const bool good = !MCMV::IsMissing(fLogLikelihood);
  const double ll = good ? fLogLikelihood + fLogLikelihoodConstant : MCMV::gMissingValue;
  fReporter.FillLRTest(iteration, fReportIndex, fPhi, fK, ll, QVR::QVRReporter::NowMilliseconds(), shown,
                       fNBadRecords, good || fbGEE);
  fpListener->OnProgress(fReporter);
}

QVRStatus& QVRSeqQuad::Estimate(QVRStatus& status) {
  status = QVRStatus();
  fvWarnings.clear();
  fStopping = Stop::NoneSatisfied;
  fNIterations = 0;
  if (fStatus.IsError()) return status = fStatus;
  if (!fbStarted) return status = fStatus = Error(ErrorCode::InternalError);
  // An ancillary in θ is fitted on the log scale, so its start must be positive.
  if (fAncillary == Ancillary::LogScale && !(fPhiInit > 0.0)) return status = fStatus = Error(ErrorCode::InternalError);
  if (fAncillary == Ancillary::LogK && !(fKInit > 0.0)) return status = fStatus = Error(ErrorCode::InternalError);
  MCStopProcessor* stop = fSettings.GetStopProcessor();
  const int32_t maxIter = fbGEE ? fSettings.GetGEEMaxIter() : fSettings.GetMaxIter();
  const int32_t maxHalvings = fSettings.GetMaxStepHalving();
  const int32_t historyFreq = std::max<int32_t>(1, fSettings.GetHistoryFreq());

  // Iteration 0: the start.
  std::vector<double> theta = fvBetaInit;
  if (fAncillary == Ancillary::LogScale) theta.push_back(std::log(fPhiInit));
  if (fAncillary == Ancillary::LogK) theta.push_back(std::log(fKInit));
  int32_t evaluation = 1;
  fbExpected = fbGEE || UseExpected(evaluation);
  fPasses.SetFisher(fbExpected);
  // A failed start still becomes history row 0 with its invalid records. An OK status is turned
  // into CantBuildModel.
  if (!EvaluateAt(status, theta, false)) {
    if (status.IsCancelled()) return fStatus = status;
    if (status.IsOK()) status = Error(ErrorCode::CantBuildModel);
    // The failed start is still a row of the history, with its invalid records.
    SplitTheta(theta, fvBeta, fPhi, fK);
    fLogLikelihood = MCMV::gMissingValue;
    fNBadRecords = fPasses.GetNBadRecords();
    Report(0);
    return status = fStatus = status;
  }
  Report(0);
  fLogLikelihoodPrev = MCMV::gMissingValue;
  const double tolerance = fbGEE ? fSettings.GetGEEParamConvTol() : fSettings.GetTestConvTol();
  // A zero tolerance with iterations allowed stops at the start as converged. With maxIter 0 the
  // loop ends at once, with no stopping reason and no warning.
  if (tolerance == 0.0 && maxIter > 0) {
    fStopping = Stop::Converged;
    return Finish(status);
  }

  // History rows follow every historyFreq iterations; for example, 3 reports iterations 3, 6 and
  // 9. Finish adds the last iteration when it was not written.
  int32_t countdown = historyFreq;
  while (true) {
    if (fNIterations >= maxIter) {
      if (maxIter > 0) {
        fStopping = Stop::MaxIterations;
        QVR::AddWarning(Warning(ErrorCode::LoopIterLargeMaxIter), fvWarnings);
      }
      break;
    }
    if (stop != nullptr && stop->IsStopped()) return status = fStatus = QVRStatus::Cancelled();
    // No direction with an OK status ends the fit with SingularHessian, and an error status ends
    // it with that error.
    if (!Direction(status, evaluation)) {
      if (status.IsError()) return status = fStatus = status;
      fStopping = Stop::SingularHessian;
      QVR::AddWarning(Warning(ErrorCode::SingularHessian), fvWarnings);
      break;
    }

    ++fNIterations;
    ++evaluation;
    fbReported = false;
    // The whole current point is saved, so a search with no accepted step can restore it
    // completely.
    fvThetaPrev = fvTheta;
    fLogLikelihoodPrev = fLogLikelihood;
    fPhiPrev = fPhi;
    fKPrev = fK;
    const std::vector<double> gradientPrev = fvGradient;
    const MCSymMatrix hessianPrev = fHessian;
    const int32_t badPrev = fNBadRecords;
    const bool expectedPrev = fbExpected;
    // The information type of the next evaluation is set before the trials, so the accepted
    // point's Hessian is of that type.
    fbExpected = fbGEE || UseExpected(evaluation);
    fPasses.SetFisher(fbExpected);

    // The line search the unconstrained fit uses (a GEE model has no
    // likelihood: its full step is taken when it can be evaluated).
    QVRStatus cancelled;
    const QVR::QVRLineSearchEnd end = QVR::HalveSteps(maxHalvings, fNStepHalvings, [&](double step) {
      std::vector<double> trial = fvThetaPrev;
      for (size_t j = 0; j < trial.size(); ++j) trial[j] += step * fvDelta[j];
      QVRStatus pass;
      // Once fNStepHalvings is positive, trials evaluate the log-likelihood alone.
      const bool evaluated = EvaluateAt(pass, trial, fNStepHalvings > 0);
      if (pass.IsCancelled()) {
        cancelled = pass;
        return QVR::QVRTrialOutcome::End;
      }
      // A trial is accepted when its log-likelihood is no worse than the previous one by
      // IsNoWorse. A GEE fit accepts any point it can evaluate.
      if (evaluated && (fbGEE || QVR::IsNoWorse(fLogLikelihoodPrev, fLogLikelihood))) {
        return QVR::QVRTrialOutcome::Accept;
      }
      return QVR::QVRTrialOutcome::Worse;
    });
    if (end == QVR::QVRLineSearchEnd::Ended) return status = fStatus = cancelled;
    // If no step was accepted, the previous point, its derivatives and its information type are
    // restored, and the fit stops with MaxStepHalving.
    if (end != QVR::QVRLineSearchEnd::Accepted) {
      fvTheta = fvThetaPrev;
      SplitTheta(fvTheta, fvBeta, fPhi, fK);
      fLogLikelihood = fLogLikelihoodPrev;
      fvGradient = gradientPrev;
      fHessian = hessianPrev;
      fNBadRecords = badPrev;
      fbExpected = expectedPrev;
      fStopping = Stop::MaxStepHalving;
      QVR::AddWarning(Warning(ErrorCode::StepHalvingProblem), fvWarnings);
      break;
    }
    // A shortened step was accepted on its log-likelihood alone.
    if (fNStepHalvings > 0) {
      // The gradient and Hessian at the accepted shortened point are computed now, for the next
      // direction.
      const std::vector<double> current = fvTheta;
      if (!EvaluateAt(status, current, false)) {
        if (status.IsCancelled()) return status = fStatus = status;
        if (status.IsOK()) status = Error(ErrorCode::CantBuildModel);
        return status = fStatus = status;
      }
    }
    // Only a fitted log-scale can collapse. For example, a start φ of 2 stops below 2e-12 with
    // PerfectFit and no stopping reason.
    if (fAncillary == Ancillary::LogScale && fPhi < kCollapsedScale * fPhiInit) {
      QVR::AddWarning(Warning(ErrorCode::PerfectFit), fvWarnings);
      break;
    }
    if (Converged(fLogLikelihoodPrev, fvThetaPrev)) {
      fStopping = Stop::Converged;
      break;
    }
    if (--countdown < 1) {
      Report(fNIterations);
      countdown = historyFreq;
    }
  }
  return Finish(status);
}

// A converged constrained fit is solved once more at its final point. A singular system turns the
// stop into SingularScaleHessian with a warning; otherwise the multipliers of that solve are kept.
// The status is the last warning, or OK, so InvalidRecordsForLinkFunction, added last, is returned
// whenever records were invalid.
QVRStatus& QVRSeqQuad::Finish(QVRStatus& status) {
  if (!fbReported) Report(fNIterations);
  // The information on the constraint set must be non-singular at the
  // converged point for it to be a maximum.
  if (fStopping == Stop::Converged && !fbNoLMatrix) {
    std::vector<double> solution;
    const std::vector<double> zeros(fvKeptRows.size(), 0.0);
    if (!SolveKKT(fHessian, fvGradient, zeros, solution)) {
      fStopping = Stop::SingularScaleHessian;
      QVR::AddWarning(Warning(ErrorCode::HessianNotPositiveDefinite), fvWarnings);
    } else {
      fvLambda.assign(solution.begin() + NTheta(), solution.end());
    }
  }
  if (fNBadRecords > 0) QVR::AddWarning(Warning(ErrorCode::InvalidRecordsForLinkFunction), fvWarnings);
  status = fvWarnings.empty() ? QVRStatus() : fvWarnings.back();
  return status = fStatus = status;
}

// Writes the fit's constraints, start, current and previous iterate, derivatives, free set and
// stopping state to the display context when it is on.
void QVRSeqQuad::Display(const MCComponentDisplay::DisplayContext& d) const {
  if (!d.IsOn()) return;
  d.DisplayStart("QVRSeqQuad");
  d.DisplayB("GEE model indicator", fbGEE);
  d.DisplayI("Number of estimated parameters", fNParams);
  d.DisplayI("Number of equality constraints", fL.GetNRows());
  d.DisplayRM("Left-hand side matrix of constraints (the L matrix)", fL);
  d.DisplayDV("Right-hand side vector of constraints", fvC);
  d.DisplayB("No L matrix indicator", fbNoLMatrix);
  d.DisplayIV("Indices of non-redundant columns in the L matrix", fvKeptRows);
  d.DisplayI("Index of the first redundant column in the L matrix", fFirstRedundantRow);
  d.DisplayDV("Vector of initial values of estimated parameters", fvBetaInit);
  d.DisplayD("Initial scale (phi) parameter", fPhiInit);
  d.DisplayD("Initial distribution (k) parameter", fKInit);
  d.DisplayDV("Vector of estimated parameters", fvBeta);
  d.DisplayDV("Vector of estimated parameters in previous iteration", fvThetaPrev);
  d.DisplayDV("Delta-vector of increments of estimated parameters", fvDelta);
  d.DisplayDV("Lambda-vector of Lagrange multipliers", fvLambda);
  d.DisplayD("Scale (phi) parameter", fPhi);
  d.DisplayD("Previous scale (phi) parameter", fPhiPrev);
  d.DisplayD("Distribution (k) parameter", fK);
  d.DisplayD("Previous distribution (k) parameter", fKPrev);
  d.DisplayD("Loglikelihood value", fLogLikelihood);
  d.DisplayD("Loglikelihood value in previous iteration", fLogLikelihoodPrev);
  d.DisplayDV("Gradient vector", fvGradient);
  d.DisplaySM("Hessian matrix", fHessian);
  d.DisplayBS("Bit set of combined redundancies", FreeSet());
  d.DisplayI("Last iteration number", fNIterations);
  d.DisplayI("Number of steps in step-halving", fNStepHalvings);
  d.DisplayI("Number of bad record detected during data pass", fNBadRecords);
  d.DisplayI("Number of warnings", static_cast<int64_t>(fvWarnings.size()));
  d.DisplayI("Stopping criteria code", static_cast<int32_t>(fStopping));
  d.DisplayI("Error code in status", fStatus.GetCode());
  d.DisplayEnd("QVRSeqQuad");
}
