/*
 * Drives the likelihood evaluation for an optimizer. Compute runs the statistics pass for β and φ
 * and copies out the log-likelihood, gradient and Hessian. Invert forms the Cholesky inverse and
 * the step from these. EstimateScale searches log φ by Newton steps with step-halving. Two
 * statistics objects are kept: fStat for the main evaluation and fPreStat for Update, with SetK
 * keeping their k in step. CheckSeparation reads fStat's figures from the last evaluation.
 */
#include "engine/passes/QVRLLGradHessian.h"

#include <algorithm>
#include <cmath>

#include "engine/design/QVRDesignMatrix.h"
#include "engine/settings/QVRSettings.h"
#include "host/math/MCMV.h"

using QVR::ErrorCode;
using QVR::QVRStatus;

namespace {
constexpr double kEpsilon = 2.220446049250313e-16;
constexpr double kSmallPivot = 0.000316;
// Largest change of log φ in one iteration of the scale search.
constexpr double kMaxLogScaleStep = 1.0;
} // namespace

QVRLLGradHessian::QVRLLGradHessian(QVRDesignMatrix& designMatrix, QVROptimizer* optimizer)
    : fDesignMatrix(designMatrix),
      fpOptimizer(optimizer),
      fStat(designMatrix),
      fPreStat(designMatrix),
      fLogLikelihood(MCMV::gMissingValue) {
  // A fixed scale is taken from the settings, and the negative binomial starts from the
  // distribution parameter as k.
  const QVR::QVRSettings& settings = designMatrix.GetSettings();
  if (settings.GetScaleType() == QVR::ScaleType::Fixed) fPhi = settings.GetScaleValue();
  if (settings.GetDistType() == QVR::DistributionType::NegativeBinomial) SetK(settings.GetDistParam());
}

bool QVRLLGradHessian::SetK(double k) {
  // fPreStat and fK change only when fStat accepts k, so a rejected value leaves all three as they
  // were.
  if (!fStat.SetK(k)) return false;
  fPreStat.SetK(k);
  fK = k;
  return true;
}

QVRStatus& QVRLLGradHessian::Compute(QVRStatus& status, std::span<const double> beta, double phi,
                                     bool logLikelihoodOnly) {
  fPhi = phi;
  fStat.SetK(fK);
  fStat.Compute(status, beta, phi, fbFisher, logLikelihoodOnly);
  fNBadRecords = fStat.GetNBadRecords();
  fLogLikelihood = fStat.GetLogLikelihood();
  // The bad-record count and log-likelihood are kept even on error; the gradient and Hessian are
  // copied only after a full evaluation, so a likelihood-only call keeps the previous ones.
  if (status.IsError() || logLikelihoodOnly) return status;
  fvGradient = fStat.GetGradient().GetFullGradient();
  fHessian = fStat.GetHessian().GetFullHessian();
  return status;
}

QVRStatus& QVRLLGradHessian::CheckSeparation(QVRStatus& status, std::span<const double>, int32_t iteration, bool final,
                                             int32_t& stopCode) {
  status = QVRStatus();
  const QVR::QVRSettings& settings = fDesignMatrix.GetSettings();
  const bool applies = settings.IsBinomialSingle() || fDesignMatrix.IsMultinomial();
  // The check runs only for a single binomial or multinomial model with a positive iteration
  // setting, and before the final call only from that iteration on.
  if (!applies || settings.GetCheckSepIter() < 1) return status;
  if (!final && iteration < settings.GetCheckSepIter()) return status;
  const QVRSeparationStats& sep = fStat.GetSeparation();
  if (sep.fMinObsProb > sep.fMaxObsProb) return status;  // no record gave a probability

  // Even the smallest observed probability lies within 0.01 of 1: 0.995 gives a gap of 0.005.
  if (1.0 - sep.fMinObsProb < 0.01) {
    stopCode = 8;
    return status = QVRStatus(ErrorCode::CompleteSeparation, true);
  }
  // An extreme probability or boundary leads to a Cholesky factor of the Hessian, and any
  // non-redundant pivot below kSmallPivot stops with quasi-complete separation.
  if (sep.fMaxObsProb > 0.99 || sep.fMinBoundary < 0.001) {
    MCRectMatrix factor;
    MCBitSet nonRedundant;
    fStat.GetHessian().GetHessian().LTChol(settings.GetSingularTol(), factor, &nonRedundant);
    for (int32_t j = nonRedundant.NextIn(0); j >= 0; j = nonRedundant.NextIn(j + 1)) {
      if (factor.GetElem(j, j) < kSmallPivot) {
        stopCode = 9;
        return status = QVRStatus(ErrorCode::QuasiCompleteSeparation, true);
      }
    }
  }
  return status;
}

QVRStatus& QVRLLGradHessian::EstimateScale(QVRStatus& status, std::span<const double> beta) {
  // Newton's method for the concave ℓ(u), u = log φ, with step-halving;
  // every iteration is one light pass.
  status = QVRStatus();
  // Starts from the current φ, or from u = 0 (φ = 1) when φ is not positive.
  double u = std::log(fPhi > 0.0 ? fPhi : 1.0);
  double ll = 0.0, d1 = 0.0, d2 = 0.0;
  if (fStat.ComputeScaleTerms(status, beta, std::exp(u), ll, d1, d2).IsError()) return status;
  for (int32_t iter = 0; iter < 100; ++iter) {
    // Far from the maximum ℓ(u) can be nearly flat, and a Newton step of
    // many units would try a scale orders of magnitude away: for the Tweedie
    // the series of such a small φ has ~y^(2−p)/φ terms per record, so one
    // trial pass could take hours. A step changes φ by at most a factor e,
    // which the 100 iterations leave ample room for.
    double delta = d2 < 0.0 ? -d1 / d2 : (d1 > 0.0 ? 1.0 : -1.0);
    // d1 = 0.5 and d2 = −0.1 give a Newton step of 5, clamped to 1; when d2 is not negative, a
    // unit step follows the slope.
    delta = std::clamp(delta, -kMaxLogScaleStep, kMaxLogScaleStep);
    // Stops once the step is negligible against u.
    if (std::fabs(delta) < 1e-12 * (1.0 + std::fabs(u))) break;
    bool accepted = false;
    // A trial is accepted when it succeeds without lowering ℓ; a failed trial that was not
    // cancelled just halves the step, at most 40 times.
    for (int32_t half = 0; half < 40 && !accepted; ++half, delta *= 0.5) {
      double nll = 0.0, n1 = 0.0, n2 = 0.0;
      QVRStatus trial;
      fStat.ComputeScaleTerms(trial, beta, std::exp(u + delta), nll, n1, n2);
      if (trial.IsCancelled()) return status = trial;
      if (trial.IsOK() && nll >= ll) {
        u += delta;
        ll = nll;
        d1 = n1;
        d2 = n2;
        accepted = true;
      }
    }
    // With no acceptable step the current u is the estimate.
    if (!accepted) break;
  }
  const double phi = std::exp(u);
  // exp can overflow to infinity or underflow to 0; either is reported and fPhi is left unchanged.
  if (!std::isfinite(phi) || !(phi > 0.0)) return status = QVRStatus(ErrorCode::CantBuildModel, false);
  fPhi = phi;
  return status;
}

QVRStatus& QVRLLGradHessian::Invert(QVRStatus& status) {
  status = QVRStatus();
  const int32_t n = fHessian.GetNRows();
  // The Hessian and gradient must be non-empty and of the same order.
  if (n == 0 || n != static_cast<int32_t>(fvGradient.size())) return status = QVRStatus(ErrorCode::InternalError, false);
  const double tol = fDesignMatrix.GetSettings().GetSingularTol();
  std::vector<double> diag;
  if (n >= 2) {
    fHessian.GetNCheckDiagonal(1.0, diag);
  } else {
    fHessian.GetDiagonal(diag);
  }
  fRank = fHessian.CholInverse(diag, tol, fInverse, &fNonRedundant);
  // A negative rank from CholInverse is reported as an internal error.
  if (fRank < 0) return status = QVRStatus(ErrorCode::InternalError, false);
  // The threshold grows with the order: n = 10 gives 10·kEpsilon. fvStep is then formed from the
  // inverse and the gradient.
  fInverse.ZeroOutNonDiag(static_cast<double>(n) * kEpsilon);
  fInverse.ComputeSV(fvGradient, fvStep);
  return status;
}

QVRStatus& QVRLLGradHessian::Update(QVRStatus& status, std::span<const double> beta) {
  // Evaluates with fPreStat at the current φ, leaving fStat and the last gradient and Hessian
  // untouched.
  return fPreStat.ComputeAt(status, beta, fPhi);
}

void QVRLLGradHessian::Display(const MCComponentDisplay::DisplayContext& d) const {
  // Nothing is shown when the display context is off.
  if (!d.IsOn()) return;
  d.DisplayStart("QVRLLGradHessian");
  d.DisplayI("Number of bad records", fNBadRecords);
  d.DisplayD("The log-likelihood value", fLogLikelihood);
  d.DisplayDV("Gradient vector", fvGradient);
  d.DisplaySM("Hessian matrix", fHessian);
  d.DisplaySM("Inverse Hessian matrix", fInverse);
  d.DisplayDV("Product of Hessian inverse and gradient", fvStep);
  d.DisplayEnd("QVRLLGradHessian");
}
