// What the optimizer computes after a good fit: deviance, Pearson chi-square
// and the log-likelihood constant, the scale from the deviance or Pearson
// statistic with the rescaled gradient, information and covariance, and the
// passes that later computations make at the fitted values.
#include <algorithm>
#include <cmath>

#include "engine/design/QVRDesignMatrix.h"
#include "engine/optimizer/QVROptimizerForQVRM.h"
#include "engine/passes/QVRPostStatFactory.h"
#include "engine/passes/QVRPreStatFactory.h"
#include "engine/passes/QVRSecondPostStatFactory.h"
#include "engine/settings/QVRSettings.h"
#include "engine/passes/QVRStatFactoryFamily.h"
#include "host/math/MCStopProcessor.h"

using QVR::ErrorCode;
using QVR::QVRStatus;

namespace {

// Wraps a code as the status AddWarning takes; the true flag sets it apart from the errors built
// with false in this file.
QVRStatus Warning(ErrorCode code) { return QVRStatus(code, true); }

// Called with the ratio of the new scale to the fit's scale, so each quantity moves from the old φ
// to the new one. Fitted at φ = 2 and moved to φ = 3, the ratio is 1.5: a gradient proportional to
// 1/2 becomes proportional to 1/3, and a covariance proportional to 2 becomes proportional to 3.
// Missing gradient entries stay missing.
void Rescale(std::vector<double>& gradient, MCSymMatrix& hessian, MCSymMatrix& covariance, double phi) {
  for (double& g : gradient)
    if (!MCMV::IsMissing(g)) g /= phi;
  hessian.MultiplyByNumber(1.0 / phi);
  covariance.MultiplyByNumber(phi);
}

} // namespace

// The steps run in this order because each needs the one before: the scale needs the deviance or
// Pearson value, the rescaling needs both the old and the new scale, and the second pass needs the
// final scale. A cancelled pass is returned at once, and nothing after it is done. Other failures
// only add warnings, so otherwise the fresh status is returned.
QVRStatus& QVROptimizerForQVRM::PostEstimation(QVRStatus& status, bool useGivenScale, double scale) {
  status = QVRStatus();
  const QVR::ScaleType scaleType = fSettings.GetScaleType();
  const bool byDeviance = scaleType == QVR::ScaleType::Deviance;
  const bool byPearson = scaleType == QVR::ScaleType::Pearson;

  // 1. Deviance, Pearson chi-square and the log-likelihood constant at the
  // fit's scale.
  QVRPostStatFactory post(fDesignMatrix);
  if (fSettings.GetDistType() == QVR::DistributionType::NegativeBinomial) post.SetK(fK);
  QVRStatus pass;
  post.Compute(pass, fvBeta, fPhi);
  if (pass.IsCancelled()) return status = pass;
  // Any one missing value counts as a failed pass, and the deviance, Pearson and constant members
  // then keep what they held before.
  const bool passFailed = pass.IsError() || MCMV::IsMissing(post.GetDeviance()) ||
                          MCMV::IsMissing(post.GetPearson()) || MCMV::IsMissing(post.GetLogLikelihoodConstant());
  if (passFailed) {
    AddWarning(Warning(ErrorCode::DeviancePearsonConstLikelihoodMissing));
  } else {
    fDeviance = post.GetDeviance();
    fPearson = post.GetPearson();
    fLLConstant = post.GetLogLikelihoodConstant();
    // Only the statistic chosen for the scale can mark a perfect fit; a zero Pearson value under
    // the deviance scale is stored with no warning.
    if (fDeviance == 0.0 && byDeviance) {
      AddWarning(Warning(ErrorCode::DevianceChiSquareIsZero));
      fbPerfectFit = true;
    }
    if (fPearson == 0.0 && byPearson) {
      AddWarning(Warning(ErrorCode::PearsonChiSquareIsZero));
      fbPerfectFit = true;
    }
  }

  // 2. The scale from the deviance or the Pearson statistic.
  const double fitPhi = fPhi;
  if (byDeviance || byPearson) {
    // A given scale is used only when it is positive; zero or a negative value falls through to
    // the estimate from the data.
    if (useGivenScale && scale > 0.0) {
      fPhi = scale;
    } else {
      // The degrees of freedom are n − r, less one more when k is estimated. With 10 multinomial
      // subpopulations and 3 thresholds, n = 30; 5 non-redundant parameters and an estimated k
      // then give df = 30 − 5 − 1 = 24.
      const int32_t r = GetNNonRedundant();
      double n = fDesignMatrix.GetSumWeights();
      if (fSettings.IsBinomialSingle()) {
        n = fDesignMatrix.GetNSubpopulations();
      } else if (fDesignMatrix.IsMultinomial()) {
        n = static_cast<double>(fDesignMatrix.GetNSubpopulations()) * fDesignMatrix.GetNThresholds();
      }
      const double df = n - r - (fbKMLE ? 1.0 : 0.0);
      const double sum = byDeviance ? fDeviance : fPearson;
      // A negative count (more parameters than cases) is no better than 0.
      if (!(df > 0.0)) {
        AddWarning(Warning(ErrorCode::DegreeFreedomIsZero));
      } else if (!MCMV::IsMissing(sum)) {
        fPhi = sum / df;
        // The floor is looked up by the parameter count, which includes φ when φ is estimated. A
        // scale below the floor is treated as a perfect fit and set to 1, and this still triggers
        // the rescaling when the fit's φ was not 1.
        const double q = r + (fbPhiMLE ? 1 : 0);
        if (fPhi < ScaleFloor(static_cast<int32_t>(q))) {
          AddWarning(Warning(byDeviance ? ErrorCode::DevianceChiSquareIsZero : ErrorCode::PearsonChiSquareIsZero));
          fbPerfectFit = true;
          fPhi = 1.0;
        }
      }
    }
    // 3. The fit was made at fitPhi: gradient and information scale with
    // 1/φ, the covariance with φ.
    if (fPhi != fitPhi && fitPhi > 0.0) {
      // Skipped when φ is unchanged or the fit's φ is not positive, since the division needs it.
      // The working set and the original-scale set move together.
      const double ratio = fPhi / fitPhi;
      Rescale(fvGradient, fHessian, fInverse, ratio);
      Rescale(fvGradientOrig, fHessianOrig, fInverseOrig, ratio);
    }
  }

  // 4. Full log-likelihood at the fit's scale, and both forms at the final
  // scale (for the deviance or Pearson scale a pass at the new φ; the
  // binomial, Poisson and negative binomial terms carry 1/φ throughout).
  if (!MCMV::IsMissing(fLLConstant) && !MCMV::IsMissing(fLogLikelihood))
    fFullLogLikelihood = fLogLikelihood + fLLConstant;
  // When φ is not changed, the values at the fit's scale are already the final ones, so they are
  // copied.
  fLogLikelihoodScaleFixed = fLogLikelihood;
  fFullLogLikelihoodScaleFixed = fFullLogLikelihood;
  if ((byDeviance || byPearson) && fPhi != fitPhi) {
    // Both are cleared first, so a failed second pass leaves them missing rather than holding
    // values at the old φ.
    fLogLikelihoodScaleFixed = fFullLogLikelihoodScaleFixed = MCMV::gMissingValue;
    QVRSecondPostStatFactory second(fDesignMatrix);
    if (fSettings.GetDistType() == QVR::DistributionType::NegativeBinomial) second.SetK(fK);
    QVRStatus secondStatus;
    second.Compute(secondStatus, fvBeta, fPhi);
    if (secondStatus.IsCancelled()) return status = secondStatus;
    if (secondStatus.IsError() || MCMV::IsMissing(second.GetKernel())) {
      AddWarning(Warning(ErrorCode::LogLikelihoodCovarianceNotSucceed));
    } else {
      fLogLikelihoodScaleFixed = second.GetKernel();
      if (!MCMV::IsMissing(second.GetNonKernel()))
        fFullLogLikelihoodScaleFixed = second.GetKernel() + second.GetNonKernel();
    }
  }
  return status;
}

// Makes one pass over the design matrix and calls visit for each usable row with its linear
// predictor η = o + Σ x_k β and its mean. Invalid rows, and rows where the inverse link fails or
// gives a missing value, are skipped without a call. For the multinomial, μ is always passed as
// missing. The status returned is the one NextRow leaves, unless the pass is stopped or cannot
// start.
QVRStatus& QVROptimizerForQVRM::VisitFittedRecords(QVRStatus& status, const RecordVisitor& visit) {
  status = QVRStatus();
  QVRStatFactoryFamily family(fSettings, fDesignMatrix.GetSumWeights());
  if (!family.fpLink) return status = QVRStatus(ErrorCode::InternalError, false);
  if (fSettings.GetDistType() == QVR::DistributionType::NegativeBinomial) family.SetK(fK);
  if (!fDesignMatrix.NewPass()) return status = QVRStatus(ErrorCode::NewPass, false);
  const bool multinomial = fDesignMatrix.IsMultinomial();
  // A multinomial row starts with its threshold slot; the predictor is the
  // effect part, which enters every cumulative probability.
  const int32_t first = multinomial ? 1 : 0;
  QVRDesignMatrixRow row;
  while (fDesignMatrix.NextRow(status, row)) {
    // Checked before each row, so a stop request ends the pass within one row and returns
    // Cancelled instead of the NextRow status.
    if (fpStopProcessor != nullptr && fpStopProcessor->IsStopped()) return status = QVRStatus::Cancelled();
    if (row.fbInvalid) continue;
    double eta = row.fOffset;
    for (int32_t k = first; k < static_cast<int32_t>(row.fvEffectValues.size()); ++k)
      eta += row.fvEffectValues[k] * fvBeta[fDesignMatrix.GetParamOfRowPosition(k)];
    double mu = MCMV::gMissingValue;
    if (!multinomial) {
      uint32_t s = 0;
      mu = family.fpLink->InverseLink(eta, &s);
      if (s != 0 || MCMV::IsMissing(mu)) continue;
    }
    visit(row, eta, mu);
  }
  return status;
}

// A closed-form fit copies the SSCP it kept from the solve; otherwise an update at the current β
// produces it. On an error, sscp is left untouched.
QVRStatus& QVROptimizerForQVRM::ComputeExtendedSSCP(QVRStatus& status, MCSymMatrix& sscp) {
  status = QVRStatus();
  if (fbClosedForm) {
    sscp = fClosedFormSSCP;
    return status;
  }
  if (fpLLGradHessian->Update(status, fvBeta).IsError()) return status;
  sscp = fpLLGradHessian->GetSSCP();
  return status;
}

// Computes the Hessian with an empty redundancy set so that redundant parameters get rows too. The
// saved set is restored before the status is checked, so an error does not leave the shared object
// changed. Only the first fNParams rows are kept, and on transformed data the result is mapped
// back with T.
QVRStatus& QVROptimizerForQVRM::ComputeFullInformation(QVRStatus& status, MCSymMatrix& information) {
  status = QVRStatus();
  QVRStatFactory& stat = fpLLGradHessian->GetStatFactory();
  const MCBitSet active = stat.GetRedundancy();
  fpLLGradHessian->SetRedundancy(MCBitSet());
  fpLLGradHessian->Compute(status, fvBeta, fPhi, false);
  fpLLGradHessian->SetRedundancy(active);
  if (status.IsError()) return status;
  MCSymMatrix pass;
  if (!fpLLGradHessian->GetHessian().ExtractFirstNRows(fNParams, pass))
    return status = QVRStatus(ErrorCode::InternalError, false);
  // The pass is on the transformed scale when the data are: H = T′H̃T.
  if (!fDesignMatrix.IsTransformed()) {
    information = std::move(pass);
  } else if (!pass.ComputeRTransSR(fDesignMatrix.GetTransformT(), information)) {
    return status = QVRStatus(ErrorCode::InternalError, false);
  }
  return status;
}

void QVROptimizerForQVRM::Display(std::ostream& out) const {
  auto vector = [&out](const char* label, const std::vector<double>& v) {
    out << label << ":";
    for (const double x : v) out << ' ' << x;
    out << '\n';
  };
  out << "QVROptimizerForQVRM display start\n";
  // This also counts as converged when only the Hessian criterion was unmet; a closed-form fit
  // (NoIterations) shows 0.
  const bool converged = fStopping == QVR::QVRStoppingCriterion::Converged ||
                         fStopping == QVR::QVRStoppingCriterion::HessianConvergenceNotMet;
  out << "Model convergence: " << (converged ? 1 : 0) << '\n';
  out << "Iteration number in the outer loop: " << fNIterations << '\n';
  out << "Number of steps in the step-halving (inner) loop: " << fNStepHalvings << '\n';
  vector("Vector of parameter estimates (original scale)", fvBetaOrig);
  vector("Vector of parameter estimates", fvBeta);
  out << "Scale (phi) value: " << fPhi << '\n';
  out << "Distribution parameter k: " << fK << '\n';
  out << "Kernel loglikelihood: " << fLogLikelihood << '\n';
  out << "Full loglikelihood (missing if LL type kernel): " << GetReportedLogLikelihood() << '\n';
  vector("Gradient vector", fvGradient);
  out << "Hessian matrix:\n";
  for (int32_t i = 0; i < fHessian.GetNRows(); ++i) {
    for (int32_t k = 0; k <= i; ++k) out << (k ? " " : "") << fHessian.GetElem(i, k);
    out << '\n';
  }
  out << "Deviance (missing if not computed yet): " << fDeviance << '\n';
  out << "Pearson (missing if not computed yet): " << fPearson << '\n';
  out << "Stopping criteria: " << static_cast<int32_t>(fStopping) << '\n';
  out << "Number of bad records: " << fNBadRecords << '\n';
  out << "Updated phi indicator: " << fbPhiMLE << '\n';
  out << "Updated distribution parameter k indicator: " << fbKMLE << '\n';
  out << "Hessian matrix is computed using Fisher (We) indicator: " << fbExpectedHessian << '\n';
  out << "QVROptimizerForQVRM display end\n";
}
