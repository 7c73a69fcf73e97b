/*
 * Runs one likelihood-ratio test per Type III effect by refitting the model under that effect's
 * constraints L β = 0 and comparing the constrained log-likelihood with the unconstrained one.
 * DoTypeIIILRTests sets up state shared by every effect once: the non-redundant set, one
 * likelihood-pass object, the extended cross-products, the carried ancillary parameter and the
 * working scale. It then gives each effect its own QVRSeqQuad, which needs a valid L and a
 * feasible start before Estimate. GetValues and Display only read the stored per-effect results.
 */
#include "inference/lr/QVRTypeIIILRStats.h"

#include "engine/design/QVRDesignMatrix.h"
#include "engine/passes/QVRLLGradHessian.h"
#include "engine/optimizer/QVROptimizerForQVRM.h"
#include "engine/passes/QVRPostStatFactory.h"
#include "engine/optimizer/QVRReporter.h"
#include "engine/settings/QVRSettings.h"
#include "host/math/MCComponentDisplay.h"
#include "inference/QVRModelTestStats.h"
#include "inference/lr/QVRLRFitValues.h"
#include "inference/lr/QVRSeqQuad.h"

using QVR::ErrorCode;
using QVR::QVRStatus;

namespace {

// The constrained deviance at the estimates of a constrained fit.
double ConstrainedDeviance(QVRDesignMatrix& design, const QVRSeqQuad& sqp) {
  // Evaluates the post-estimation statistics at the constrained estimates and scale, setting k
  // only when the fit carries one; a failed pass yields a missing deviance.
  QVRPostStatFactory post(design);
  if (!MCMV::IsMissing(sqp.GetK())) post.SetK(sqp.GetK());
  QVRStatus pass;
  post.Compute(pass, sqp.GetEstimates(), sqp.GetScale());
  return pass.IsError() ? MCMV::gMissingValue : post.GetDeviance();
}

} // namespace

// Seven values per effect, in the order Display lays them out: chi-square, DF, significance, F,
// second DF, F significance, then the constrained deviance.
std::array<double, 7> QVRTypeIIILRStats::GetValues(int32_t effect) const {
  const QVRLRTestResult& t = GetTest(effect);
  return {t.fChiSquare, t.fDF, t.fSig, t.fF, t.fDF2, t.fSigF, GetConstrainedDeviance(effect)};
}

QVRStatus& DoTypeIIILRTests(QVRStatus& status, QVROptimizerForQVRM& fit, const QVRModelTestStats& typeIII, double nu,
                            QVRTypeIIILRStats& result) {
  status = QVRStatus();
  const QVR::QVRSettings& settings = fit.GetSettings();
  QVRDesignMatrix& design = fit.GetDesignMatrix();
  const int32_t nEffects = typeIII.GetNEffects();
  result.fvTests.assign(static_cast<size_t>(nEffects), QVRLRTestResult());
  result.fvDeviances.assign(static_cast<size_t>(nEffects), MCMV::gMissingValue);
  const bool withF = IsScaleFromDevianceOrPearson(settings);
  result.fDF2 = withF ? nu : MCMV::gMissingValue;
  result.fUnconstrainedLogLikelihood = TestLogLikelihood(fit);
  const double lu = result.fUnconstrainedLogLikelihood;
  const double phi = fit.GetScale();
  // Without a positive scale, a non-perfect fit and a log-likelihood there is nothing to compare
  // against, so every test is abandoned at once.
  if (!(phi > 0.0) || fit.IsPerfectFit() || MCMV::IsMissing(lu))
    return status = result.fStatus = QVRStatus(ErrorCode::NoValidLRTests, true);

  // The passes of the constrained fits, accumulating what the fit estimated.
  const int32_t p = fit.GetNParams();
  // Only the leading p bits are taken, so the scale or k position never enters the redundancy set.
  const MCBitSet nonRedundant = fit.GetFinalRedundancy().GetSubset(0, p);
  QVRLLGradHessian passes(design);
  passes.SetRedundancy(nonRedundant);
  const bool multinomial = design.IsMultinomial();
  MCSymMatrix sscp;
  // A cross-products failure is fatal only when cancelled; otherwise the status is cleared, and
  // any effect that finds sscp lacking order p + 1 below gets InternalError.
  if (!multinomial && fit.ComputeExtendedSSCP(status, sscp).IsError()) {
    if (status.IsCancelled()) return result.fStatus = status;
    status = QVRStatus();
  }
  const double k = settings.GetDistType() == QVR::DistributionType::NegativeBinomial ? fit.GetK() : MCMV::gMissingValue;
  const QVRSeqQuad::Ancillary ancillary = fit.IsScaleEstimated() ? QVRSeqQuad::Ancillary::LogScale
                                          : fit.IsKEstimated()   ? QVRSeqQuad::Ancillary::LogK
                                                                 : QVRSeqQuad::Ancillary::None;
  // With transformed columns, L is multiplied by R so that the constraints act on the likelihood's
  // own coordinates.
  const MCRectMatrix* toOriginal = design.IsTransformed() ? &design.GetTransformR() : nullptr;
  // The constrained fits iterate at the scale the fit iterated at (1 for the
  // deviance and Pearson scales, so that their histories read like the
  // fit's); those scales take the constrained log-likelihood at φ̂ afterwards.
  const double workingPhi = withF ? 1.0 : phi;
  const double constant = ShownLogLikelihoodConstant(fit, false);
  const int64_t start = QVR::QVRReporter::NowMilliseconds();

  int32_t nTried = 0;
  int32_t nTested = 0;
  for (int32_t e = 0; e < nEffects; ++e) {
    QVRLRTestResult& test = result.fvTests[static_cast<size_t>(e)];
    const MCRectMatrix& l = typeIII.GetLMatrix(e);
    // A missing or wrongly sized L is not counted as tried, so it alone cannot turn the overall
    // status into NoValidLRTests.
    if (l.GetNRows() == 0 || l.GetNCols() != p) {
      test.fStatus = QVRStatus(ErrorCode::LMatrixNotExist, true);
      test.fDF = 0.0;
      continue;
    }
    MCRectMatrix constraints = l;
    if (toOriginal != nullptr && !l.ComputeMatrixProduct(*toOriginal, constraints)) {
      test.fStatus = QVRStatus(ErrorCode::InternalError, false);
      ++nTried;
      continue;
    }
    QVRSeqQuad sqp(settings, passes);
    sqp.SetConstraints(constraints);
    sqp.SetNonRedundant(nonRedundant);
    sqp.SetAncillary(ancillary);
    sqp.SetReporting(settings.GetTypeIIIListener(), e, toOriginal, constant, start);
    // Rows that vanish or repeat on the non-redundant parameters are dropped; if none remain, the
    // effect has nothing testable.
    if (!sqp.IsValidLMatrix() || sqp.GetNConstraints() == 0) {
      test.fStatus = QVRStatus(ErrorCode::LMatrixNotExist, true);
      test.fDF = 0.0;
      continue;
    }
    ++nTried;
    QVRStatus fitted;
    // Multinomial fits have no working responses, so the start is the projection of the estimates
    // in the metric of their Hessian.
    if (multinomial) {
      sqp.ComputeInitialAt(fitted, fit.GetEstimates(), fit.GetHessian(), workingPhi, k);
    } else if (sscp.GetNRows() == p + 1) {
      sqp.ComputeInitial(fitted, sscp, workingPhi, k);
    } else {
      fitted = QVRStatus(ErrorCode::InternalError, false);
    }
    if (!fitted.IsError()) sqp.Estimate(fitted);
    // Cancellation inside any effect stops the whole loop and becomes the overall status.
    if (fitted.IsCancelled()) return status = result.fStatus = fitted;
    if (fitted.IsError()) {
      test.fStatus = fitted;
      test.fbInvalidCases = fitted.HasCode(ErrorCode::AllInvalidRecordsForLinkFunction);
      continue;
    }
    bool perfect = false;
    // A scale collapsing during the constrained fit invalidates only this effect's test.
    for (const QVRStatus& w : sqp.GetWarnings()) perfect = perfect || w.HasCode(ErrorCode::PerfectFit);
    if (perfect) {
      test.fStatus = QVRStatus(ErrorCode::PerfectFit, true);
      continue;
    }
    test.fStatus = fitted;
    test.MarkRestrictedFit(sqp.GetStopping(), sqp.GetNBadRecords() > 0);
    double lc = sqp.GetLogLikelihood();
    if (withF) {
      QVRStatus pass;
      // With a deviance or Pearson scale, the fit iterated at φ = 1, so the constrained
      // log-likelihood is re-evaluated at the fitted φ̂.
      passes.Compute(pass, sqp.GetEstimates(), phi, true);
      if (pass.IsCancelled()) return status = result.fStatus = pass;
      lc = pass.IsError() ? MCMV::gMissingValue : passes.GetLogLikelihood();
      result.fvDeviances[static_cast<size_t>(e)] = ConstrainedDeviance(design, sqp);
    }
    // The test's DF is the number of constraints kept, not the number of rows of L.
    test.Compute(lu, lc, sqp.GetNConstraints(), withF, nu);
    if (!MCMV::IsMissing(test.fChiSquare)) ++nTested;
  }
  // For example, if 2 effects were tried and neither produced a chi-square, the result is
  // NoValidLRTests; if every L was missing, nothing was tried and the status stays clear.
  result.fStatus = nTried > 0 && nTested == 0 ? QVRStatus(ErrorCode::NoValidLRTests, true) : QVRStatus();
  return status = result.fStatus;
}

void QVRTypeIIILRStats::Display(const MCComponentDisplay::DisplayContext& display) const {
  if (!display.IsOn()) return;
  display.DisplayStart("QVRTypeIIILRStats");
  display.DisplayD("Loglikelihood for unconstrained estimates", fUnconstrainedLogLikelihood);
  display.DisplayD("Second number of degrees of freedom for F distribution", fDF2);
  std::vector<double> values;
  for (int32_t e = 0; e < GetNEffects(); ++e) {
    const std::array<double, 7> v = GetValues(e);
    values.insert(values.end(), v.begin(), v.end());
  }
  display.DisplayDV("Vector of computed statistics: 7 values for each effect", values);
  for (const QVRLRTestResult& t : fvTests) display.DisplayI("Effect status", t.fStatus.GetCode());
  display.DisplayEnd("QVRTypeIIILRStats");
}
