/*
 * Computes the generalized score test of each effect whose Wald test ran. The model is refitted
 * under Lβ = 0 by sequential quadratic programming, starting from the unconstrained estimates and
 * information. Gradient, information and middle matrix are then evaluated at the constrained
 * estimate. Compute walks the constant and the effects of a Wald result and calls TestTerm for
 * each, turning a failed term into a warning.
 */
#include "gee/inference/GEEModelEffectTestGSS.h"

#include <vector>

#include "engine/settings/QVRSettings.h"
#include "gee/estimation/GEELLGradHessian.h"
#include "gee/estimation/GEEOptimizer.h"
#include "gee/subjects/GEEDesignMatrix.h"
#include "host/math/MCDistFun.h"
#include "host/math/MCMV.h"
#include "inference/lr/QVRSeqQuad.h"

using QVR::ErrorCode;
using QVR::QVRStatus;

GEEModelEffectTestGSS::GEEModelEffectTestGSS(GEEOptimizer& fit) : fFit(fit) {}

QVREffectTestResult GEEModelEffectTestGSS::TestTerm(QVRStatus& status, const QVREffectTestResult& wald) {
  status = QVRStatus();
  QVREffectTestResult result;
  result.fL = wald.fL;
  result.fvRowIndices = wald.fvRowIndices;
  const QVR::QVRSettings& settings = fFit.GetSettings();
  const GEEDesignMatrix& design = fFit.GetGEEDesignMatrix();
  const int32_t p = fFit.GetNParams();
  if (wald.fL.GetNRows() == 0 || wald.fL.GetNCols() != p) return status = QVRStatus(ErrorCode::LMatrixNotExist, true), result;

  // The hypothesis in the design's coordinates: β = R β̃ gives L R β̃ = 0.
  MCRectMatrix l = wald.fL;
  // L is given on the original scale; with a transformed design it is multiplied by R so the
  // constrained fit works in design coordinates.
  if (design.IsTransformed() && !wald.fL.ComputeMatrixProduct(design.GetTransformR(), l))
    return status = QVRStatus(ErrorCode::InternalError, false), result;

  GEELLGradHessian passes(fFit);
  const double phi = fFit.GetScale();
  const double k =
      settings.GetDistType() == QVR::DistributionType::NegativeBinomial ? fFit.GetK() : MCMV::gMissingValue;
  QVRSeqQuad sqp(settings, passes, true);
  sqp.SetConstraints(l);
  // Only the final non-redundant parameters of the first p enter the constrained fit.
  sqp.SetNonRedundant(fFit.GetFinalRedundancy().GetSubset(0, p));
  if (!sqp.IsValidLMatrix() || sqp.GetNConstraints() == 0) return status = QVRStatus(ErrorCode::LMatrixNotExist, true), result;
  QVRStatus fitted;
  // The refit starts at the unconstrained estimates and information, with φ and k held at their
  // fitted values.
  sqp.ComputeInitialAt(fitted, fFit.GetEstimates(), fFit.GetHessian(), phi, k);
  if (!fitted.IsError()) sqp.Estimate(fitted);
  if (fitted.IsCancelled()) return status = fitted, result;
  if (fitted.IsError()) return status = QVRStatus(ErrorCode::PostEstimation, false), result;

  // U, H and M at the constrained estimate.
  QVRStatus pass;
  if (passes.ComputeWithMiddle(pass, sqp.GetEstimates()).IsError()) {
    if (pass.IsCancelled()) return status = pass, result;
    return status = QVRStatus(ErrorCode::PostEstimation, false), result;
  }
  const double tol = settings.GetSingularTol();
  MCSymMatrix g;
  MCSymMatrix sigma;
  MCSymMatrix c;
  MCSymMatrix cInverse;
  std::vector<double> gu;
  std::vector<double> a;
  // G = H⁻ by Cholesky inverse, Σ = G M G, C = L Σ L′ and a = L G U; any failed step is a
  // PostEstimation error.
  if (passes.GetHessian().CholInverse({}, tol, g) < 0 || !g.ComputeGMG(passes.GetMiddle(), sigma) ||
      !sigma.ComputeRSRTrans(l, c) || !g.ComputeSV(passes.GetGradient(), gu) || !l.ComputeRV(gu, a))
    return status = QVRStatus(ErrorCode::PostEstimation, false), result;
  // The degrees of freedom are the rank of C; the statistic is a′C⁻a, so rank 2 with a value of
  // 5.99 gives a p-value of about 0.05.
  const int32_t rank = c.CholInverse({}, tol, cInverse);
  QVRTestStats& stats = result.fStats;
  stats.fDF = rank > 0 ? rank : 0.0;
  // With rank 0 the degrees of freedom are 0 and no statistic is formed; the status is still the
  // refit's.
  if (rank <= 0) return status = fitted, result;
  stats.fWald = cInverse.ComputeVSV(a);
  if (!MCMV::IsMissing(stats.fWald)) stats.fSig = MCDistFun::UpperCdfChi(stats.fWald, stats.fDF);
  return status = fitted, result;
}

QVRStatus& GEEModelEffectTestGSS::Compute(QVRStatus& status, const QVRModelTestStats& wald,
                                          std::unique_ptr<QVRModelTestStats>& result,
                                          QVR::QVRWarningList& warnings) {
  status = QVRStatus();
  result = std::make_unique<QVRModelTestStats>();
  QVRStatus last;
  // One term; false after a stop request.
  const auto test = [&](const QVREffectTestResult& term, QVREffectTestResult& tested) {
    QVRStatus one;
    tested = TestTerm(one, term);
    if (one.IsCancelled()) {
      status = one;
      return false;
    }
    if (!one.IsOK()) {
      last = one;
      // A failed term leaves the others to be tested: it is reported as a
      // warning with its own code.
      QVR::AddWarning(one.IsError() ? QVRStatus(one.GetCode(), true) : one, warnings);
    }
    return true;
  };
  QVREffectTestResult tested;
  if (const QVREffectTestResult* constant = wald.GetConstant()) {
    // A stop request returns at once, leaving result with only the terms tested so far.
    if (!test(*constant, tested)) return status;
    result->SetConstant(std::move(tested));
  }
  for (int32_t e = 0; e < wald.GetNEffects(); ++e) {
    if (!test(wald.GetEffect(e), tested)) return status;
    result->Add(std::move(tested));
  }
  // The last non-OK term status, or OK when every term passed.
  return status = last;
}
