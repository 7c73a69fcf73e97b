/*
 * Fits the GEE model by repeated estimating-equation passes through the shared working-correlation
 * object and stat factory. SetInitialParameters must run first: it runs one independence pass,
 * takes the non-redundant parameters from inverting that information and zeroes the rest. Fit then
 * steps β by the Δ that each inversion returns, re-estimating φ from the last Pearson statistic
 * and R every fCorrUpdateIter iterations. It stops on convergence, the iteration limit, a new
 * singularity, a failed pass or cancellation. ComputeMiddle, FullInformation and
 * IndependenceInformation reuse the fit's fvBeta, fR and fPhi; Evaluate builds its own R at the β
 * it is given.
 */
#include "gee/estimation/GEEOptimizer.h"

#include <algorithm>
#include <cmath>

#include "engine/settings/QVRSettings.h"
#include "engine/optimizer/QVRStoppingCriterion.h"
#include "gee/subjects/GEEDesignMatrix.h"
#include "host/math/MCComponentDisplay.h"
#include "host/math/MCMV.h"
#include "host/math/MCStopProcessor.h"

using QVR::ErrorCode;
using QVR::QVRStatus;
using Stop = QVR::QVRStoppingCriterion;

namespace {
// With the Hessian criterion off, g′Σg above this still earns a warning.
constexpr double kHessianNotMet = 0.0001;

QVRStatus Warning(ErrorCode code) { return QVRStatus(code, true); }
QVRStatus Error(ErrorCode code) { return QVRStatus(code, false); }
} // namespace

GEEOptimizer::GEEOptimizer(GEEDesignMatrix& design)
    : QVROptimizer(design),
      fGEEDesign(design),
      fpWorkCorr(CreateWorkCorrelation(design.GetSettings(), design)),
      fpStatFactory(std::make_unique<GEEStatFactory>(design.GetSettings(), design)),
      fQBetaI(MCMV::gMissingValue),
      fGEEMaxIter(design.GetSettings().GetGEEMaxIter()),
      fCorrUpdateIter(design.GetSettings().GetCorrUpdateIter()),
      fbAdjustWorkCorr(design.GetSettings().GetAdjustWorkCorr()),
      fbScaleEstimation(design.GetSettings().IsFreeScaleEstimated()),
      fN(design.GetSumWeights()) {
  // The estimating equations carry no log φ or log k coordinate: φ is a
  // moment estimate and k stays at its starting value.
  fbPhiMLE = false;
  fbKMLE = false;
  // φ starts at the settings' value only for a fixed scale and at 1 otherwise; fK changes only for
  // a negative binomial with a positive parameter.
  fPhi = fPhiPrev = fSettings.GetScaleType() == QVR::ScaleType::Fixed ? fSettings.GetScaleValue() : 1.0;
  if (fSettings.GetDistType() == QVR::DistributionType::NegativeBinomial && fSettings.GetDistParam() > 0.0)
    fK = fKPrev = fSettings.GetDistParam();
}

GEEOptimizer::~GEEOptimizer() = default;

int32_t GEEOptimizer::GetNNonRedundantParams() const { return fFinalRedunInfo.InRange(0, fNParams); }

// Initial values come in original coordinates and are mapped into design coordinates when the
// design is transformed. An entry at position p, when present and not missing, is taken as φ;
// later entries are ignored.
QVRStatus& GEEOptimizer::SetInitialParameters(QVRStatus& status, const std::vector<double>& initial) {
  status = QVRStatus();
  fbInitialSet = false;
  const int32_t p = fNParams;
  if (static_cast<int32_t>(initial.size()) < p) return status = Error(ErrorCode::InitialValueFailed);
  const std::vector<double> original(initial.begin(), initial.begin() + p);
  if (fDesignMatrix.IsTransformed()) {
    if (!fDesignMatrix.GetTransformT().ComputeRV(original, fvBeta)) return status = Error(ErrorCode::InitialValueFailed);
  } else {
    fvBeta = original;
  }
  if (static_cast<int32_t>(initial.size()) > p && !MCMV::IsMissing(initial[static_cast<size_t>(p)]))
    fPhi = initial[static_cast<size_t>(p)];
  if (fSettings.GetDistType() == QVR::DistributionType::NegativeBinomial && !fpStatFactory->SetK(fK))
    return status = Error(ErrorCode::InitialValueFailed);

  // The redundant parameters: the generalized inverse of the information of
  // one independence pass at the start.
  MCSymMatrix identity;
  fpWorkCorr->Independent(status, identity);
  // An empty redundancy set lets the pass cover every parameter, as in FullInformation, so the
  // inversion sees the whole information.
  fpStatFactory->SetRedundancy(MCBitSet());
  QVRStatus pass;
  // A φ that is not positive is replaced by 1 for this pass. A cancelled pass is returned as it
  // is; any other failure becomes InitialValueFailed.
  if (fpStatFactory->Compute(pass, fvBeta, identity, fPhi > 0.0 ? fPhi : 1.0, false).IsError()) {
    if (pass.IsCancelled()) return status = pass;
    return status = Error(ErrorCode::InitialValueFailed);
  }
  fInitHessian = fpStatFactory->GetHessian();
  MCBitSet set;
  MCSymMatrix inverse;
  std::vector<double> step;
  if (!Invert(fInitHessian, fpStatFactory->GetGradient(), inverse, set, step))
    return status = Error(ErrorCode::InitialValueFailed);
  set.Resize(p);
  fInitRedunInfo = fFinalRedunInfo = fCurrentRedunInfo = set;
  fpStatFactory->SetRedundancy(set);
  // Parameters outside the set returned by the inversion are redundant: they are fixed at 0 and
  // excluded from fP.
  for (int32_t j = 0; j < p; ++j) {
    if (!set.IsIn(j)) fvBeta[static_cast<size_t>(j)] = 0.0;
  }
  fP = set.InRange(0, p);
  fvBetaPrev = fvBeta;
  fbInitialSet = true;
  return status;
}

// Besides fInverse and the redundancy set, the inversion yields the step fvDelta that the next
// iteration of Fit adds to β. When IsNewFalse holds against the initial set, the singularity flag
// ends Fit's loop after that iteration's convergence and limit checks.
bool GEEOptimizer::InvertCurrent() {
  if (!Invert(fHessian, fvGradient, fInverse, fCurrentRedunInfo, fvDelta)) return false;
  fCurrentRedunInfo.Resize(fNParams);
  if (fCurrentRedunInfo.IsNewFalse(fInitRedunInfo)) fbUnexpectedSingularity = true;
  return true;
}

void GEEOptimizer::ReportIteration(int32_t iteration) {
  const int32_t valid = fpStatFactory->GetNValidRecords();
  Report(iteration, 0, MCMV::gMissingValue, fpStatFactory->GetNBadRecords(), valid > 0, false);
}

// A parameter tolerance of 0 skips the parameter test. With relative changes, a move from 2.0 to
// 2.001 gives 0.001/(2 + 1e-6) ≈ 5e-4, which passes a tolerance of 1e-3. A NaN change fails the
// test, because the comparison is negated.
bool GEEOptimizer::CheckConvergence() {
  const double tol = fSettings.GetGEEParamConvTol();
  if (tol != 0.0) {
    ToOriginal(fvBetaPrev, fvOriginalPrev);
    ToOriginal(fvBeta, fvOriginalNew);
    const bool relative = fSettings.GetGEEParamConvType() == QVR::ConvergenceType::Relative;
    double largest = 0.0;
    for (size_t j = 0; j < fvOriginalNew.size(); ++j) {
      double change = std::fabs(fvOriginalNew[j] - fvOriginalPrev[j]);
      if (relative) change /= std::fabs(fvOriginalPrev[j]) + 1e-6;
      largest = std::max(largest, change);
    }
    if (!(largest < tol)) return false;
  }
  // g′Σg, with Σ the inverse from the last inversion. A missing value counts as 0, so it can
  // neither block convergence nor warn.
  double gsg = fInverse.ComputeVSV(fvGradient);
  if (MCMV::IsMissing(gsg)) gsg = 0.0;
  const double hessTol = fSettings.GetGEEHessConvTol();
  // With the Hessian tolerance at 0, the parameter test alone decides; a g′Σg above 1e-4 only adds
  // a warning and sets the stopping code.
  if (hessTol == 0.0) {
    if (gsg > kHessianNotMet) {
      AddWarning(Warning(ErrorCode::HessianConvergenceNotMet));
      fStopping = Stop::HessianConvergenceNotMet;
    }
    return true;
  }
  return gsg < hessTol;
}

QVRStatus& GEEOptimizer::Fit(QVRStatus& status) {
  status = QVRStatus();
  if (fpListener != nullptr) fReporter.SetStartTime(QVR::QVRReporter::NowMilliseconds());
  if (!fbInitialSet) return status = fStatus = Error(ErrorCode::InitialValueFailed);
  if (fSettings.GetDistType() == QVR::DistributionType::NegativeBinomial) {
    if (!fpStatFactory->SetK(fK)) return status = fStatus = Error(ErrorCode::CantBuildModel);
    fpWorkCorr->SetDistParam(fK);
  }

  // R and one pass at the start.
  fP = fCurrentRedunInfo.InRange(0, fNParams);
  // R is estimated once at the start with the current count of non-redundant parameters, before
  // the first pass uses it.
  if (fpWorkCorr->ComputeWorkCorr(status, fvBeta, fP, fR).IsError()) return fStatus = status;
  if (fpStatFactory->Compute(status, fvBeta, fR, fPhi, false).IsError()) {
    fbFirstPassFailed = true;
    fbAllInvalid = status.HasCode(ErrorCode::CantBuildModel);
    return fStatus = status;
  }
  fvGradient = fpStatFactory->GetGradient();
  fHessian = fpStatFactory->GetHessian();
  fPearson = fpStatFactory->GetPearson();
  fbRChanged = fbRChanged || fpStatFactory->IsRChanged();
  // With φ not positive, nothing is inverted and the loop below never runs, so the fit ends after
  // this single pass.
  if (fPhi > 0.0) {
    if (!InvertCurrent()) return status = fStatus = Error(ErrorCode::InternalError);
    ReportIteration(0);
  }

  const int32_t historyFreq = std::max<int32_t>(1, fSettings.GetHistoryFreq());
  bool stopped = false;
  while (fGEEMaxIter > 0 && fPhi > 0.0) {
    if (fpStopProcessor != nullptr && fpStopProcessor->IsStopped()) {
      stopped = true;
      break;
    }
    ++fNIterations;
    fbReported = false;
    fvBetaPrev = fvBeta;
    // fvDelta is the step from the previous InvertCurrent.
    for (size_t j = 0; j < fvBeta.size(); ++j) fvBeta[j] += fvDelta[j];
    fP = fCurrentRedunInfo.InRange(0, fNParams);
    if (fbScaleEstimation) {
      // The Pearson statistic of the last pass over the degrees of freedom.
      if (fbAdjustWorkCorr && fN != fP) {
        fPhi = fPearson / (fN - fP);
      } else if (!fbAdjustWorkCorr && fN != 0.0) {
        fPhi = fPearson / fN;
      } else {
        AddWarning(Warning(ErrorCode::CantBuildModel));
      }
    }
    // With fCorrUpdateIter 3, R is re-estimated at iterations 3, 6, 9 and so on; with 0, the R
    // from the start is kept.
    if (fCorrUpdateIter != 0 && fNIterations % fCorrUpdateIter == 0 &&
        fpWorkCorr->ComputeWorkCorr(status, fvBeta, fP, fR).IsError()) {
      break;
    }
    if (fpStatFactory->Compute(status, fvBeta, fR, fPhi, false).IsError()) break;
    fvGradient = fpStatFactory->GetGradient();
    fHessian = fpStatFactory->GetHessian();
    fPearson = fpStatFactory->GetPearson();
    fbRChanged = fbRChanged || fpStatFactory->IsRChanged();
    if (!(fPhi > 0.0)) break;
    if (!InvertCurrent()) {
      status = Error(ErrorCode::InternalError);
      break;
    }
    // Convergence is tested before the iteration limit, so an iteration that both converges and
    // reaches fGEEMaxIter counts as converged.
    if (CheckConvergence()) {
      fbConverged = true;
      // A HessianConvergenceNotMet code set by CheckConvergence is kept instead of Converged.
      if (fStopping != Stop::HessianConvergenceNotMet) fStopping = Stop::Converged;
      break;
    }
    if (fNIterations % historyFreq == 0) ReportIteration(fNIterations);
    if (fNIterations >= fGEEMaxIter) {
      AddWarning(Warning(ErrorCode::LoopIterLargeMaxIter));
      fStopping = Stop::MaxIterations;
      break;
    }
    if (fbUnexpectedSingularity) {
      fStopping = Stop::SingularHessian;
      break;
    }
  }
  if (stopped) return status = fStatus = QVRStatus::Cancelled();
  if (status.IsError()) return fStatus = status;
  if (!fbReported) ReportIteration(fNIterations);
  if (fpStatFactory->GetNBadRecords() > 0) fbInvalidRecords = true;
  if (fbUnexpectedSingularity)
    AddWarning(Warning(fbConverged ? ErrorCode::HessianNotPositiveDefinite : ErrorCode::SingularHessian));
  // The reported redundancy is the initial set, whatever later inversions found.
  fFinalRedunInfo = fInitRedunInfo;
  if (!BackTransform()) return status = fStatus = Error(ErrorCode::InternalError);
  fbEstimationDone = true;
  return fStatus = status;
}

// One pass with the middle matrix at the fit's β, R and φ. Failures other than cancellation become
// PostEstimation.
QVRStatus& GEEOptimizer::ComputeMiddle(QVRStatus& status) {
  if (fpStatFactory->Compute(status, fvBeta, fR, fPhi, true).IsError()) {
    if (!status.IsCancelled()) status = Error(ErrorCode::PostEstimation);
    return status;
  }
  fM = fpStatFactory->GetMiddle();
  fQBetaI = fpStatFactory->GetQBetaI();
  return status;
}

// R is built in a local matrix with the fit's fP, so fR of the fit stays unchanged.
QVRStatus& GEEOptimizer::Evaluate(QVRStatus& status, std::span<const double> beta, double phi, bool middle) {
  MCSymMatrix r;
  if (fpWorkCorr->ComputeWorkCorr(status, beta, fP, r).IsError()) return status;
  return fpStatFactory->Compute(status, beta, r, phi, middle);
}

// The initial redundancy set is restored even when the unrestricted pass fails, so later passes
// keep the fit's parameter set.
QVRStatus& GEEOptimizer::FullInformation(QVRStatus& status, MCSymMatrix& information) {
  fpStatFactory->SetRedundancy(MCBitSet());
  fpStatFactory->Compute(status, fvBeta, fR, fPhi, false);
  if (!status.IsError()) information = fpStatFactory->GetHessian();
  fpStatFactory->SetRedundancy(fInitRedunInfo);
  return status;
}

// The pass uses the identity R from Independent with the fit's β and φ.
QVRStatus& GEEOptimizer::IndependenceInformation(QVRStatus& status, MCSymMatrix& information) {
  MCSymMatrix identity;
  fpWorkCorr->Independent(status, identity);
  if (fpStatFactory->Compute(status, fvBeta, identity, fPhi, false).IsError()) return status;
  information = fpStatFactory->GetHessian();
  return status;
}

// Lists the fit's state under the display context's labels: convergence, estimates, φ, gradient,
// redundancy, stopping code and R.
void GEEOptimizer::Display(const MCComponentDisplay::DisplayContext& display) const {
  display.DisplayStart("GEEOptimizer");
  display.DisplayB("Model convergence indicator", fbConverged);
  display.DisplayI("The step of iterator (mainloop) is", fNIterations);
  display.DisplayDV("Vector of parameter estimates (original scale)", fvBetaOrig);
  display.DisplayDV("Vector of parameter estimates", fvBeta);
  display.DisplayD("Phi value", fPhi);
  display.DisplayDV("The vector of gradient", fvGradient);
  display.DisplayBS("Redundancy indicators", fFinalRedunInfo);
  display.DisplayI("Stopping criteria", static_cast<int32_t>(fStopping));
  display.DisplayB("R transformed indicator", fbRChanged);
  display.DisplaySM("The workCorrelation matrix", fR);
  display.DisplayEnd("GEEOptimizer");
}
