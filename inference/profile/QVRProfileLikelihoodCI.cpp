/*
 * Finds profile-likelihood confidence limits for every free parameter, and for log φ or log k when
 * the fit estimated them. The constructor captures the fit's estimates, redundancy, scale and k,
 * and sets up the likelihood passes. ComputeIntervals re-evaluates ℓ̂ with those passes and sets
 * the target ℓ* = ℓ̂ − ½χ²₁. It then runs Search twice per free parameter, once for the lower
 * limit and once for the upper. Search walks from the estimates by quadratic steps toward a point
 * where ℓ = ℓ*. Evaluate supplies the log-likelihood, gradient and inverse information at each
 * trial point, and Report sends progress to the settings' listener.
 */
#include "inference/profile/QVRProfileLikelihoodCI.h"

#include <algorithm>
#include <cmath>

#include "engine/ProgressListener.h"
#include "engine/design/QVRDesignMatrix.h"
#include "engine/optimizer/QVROptimizerForQVRM.h"
#include "engine/settings/QVRSettings.h"
#include "host/math/MCComponentDisplay.h"
#include "host/math/MCDistFun.h"
#include "host/math/MCStopProcessor.h"
#include "inference/lr/QVRLRFitValues.h"

using QVR::ErrorCode;
using QVR::QVRStatus;

namespace {

// The largest entry of a step (the first one from the estimates included).
constexpr double kMaxStep = 5.0;
// Halvings of a trial point towards the previous one (a fixed limit).
constexpr int32_t kMaxHalvings = 5;

// Sums only over the shorter length when the two vectors differ in size.
double Dot(const std::vector<double>& a, const std::vector<double>& b) {
  double sum = 0.0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) sum += a[i] * b[i];
  return sum;
}

} // namespace

// θ holds the model parameters followed, when they are profiled, by log φ and then log k.
QVRProfileLikelihoodCI::QVRProfileLikelihoodCI(QVROptimizerForQVRM& fit)
    : fFit(fit),
      fPasses(fit.GetDesignMatrix()),
      fbFisher(fit.IsExpectedHessian()),
      fbScaleProfiled(fit.IsScaleEstimated()),
      fbKProfiled(fit.IsKEstimated()),
      fbAncillary(fbScaleProfiled || fbKProfiled),
      fNParams(fit.GetNParams()),
      fPhi(fit.GetScale()),
      fK(fit.GetSettings().GetDistType() == QVR::DistributionType::NegativeBinomial ? fit.GetK()
                                                                                     : MCMV::gMissingValue) {
  fInitRedunInfo = fit.GetInitialRedundancy();
  fFinalRedunInfo = fit.GetFinalRedundancy();
  fFree = MCBitSet(NTheta(), true);
  // A parameter is free when the final redundancy set is empty or includes it; only free
  // parameters are handed to the passes and searched.
  for (int32_t j = 0; j < fNParams; ++j) fFree.Set(j, fFinalRedunInfo.Size() == 0 || fFinalRedunInfo.IsIn(j));
  fPasses.SetRedundancy(fFree.GetSubset(0, fNParams));
  fPasses.SetFisher(fbFisher);
  fvThetaHat = fit.GetEstimates();
  fvThetaHat.resize(static_cast<size_t>(fNParams), 0.0);
  // A non-positive φ or k is stored as missing rather than as a logarithm.
  if (fbScaleProfiled) fvThetaHat.push_back(fPhi > 0.0 ? std::log(fPhi) : MCMV::gMissingValue);
  if (fbKProfiled) fvThetaHat.push_back(fK > 0.0 ? std::log(fK) : MCMV::gMissingValue);
}

bool QVRProfileLikelihoodCI::Evaluate(QVRStatus& status, const std::vector<double>& theta, Point& point) {
  status = QVRStatus();
  const std::vector<double> beta(theta.begin(), theta.begin() + fNParams);
  // Ancillary entries of θ are on the log scale, so exp maps any finite value to a positive φ or
  // k.
  const double phi = fbScaleProfiled ? std::exp(theta[static_cast<size_t>(fNParams)]) : fPhi;
  const double k = fbKProfiled ? std::exp(theta[static_cast<size_t>(fNParams)]) : fK;
  if (!(std::isfinite(phi) && phi > 0.0)) return false;
  if (!MCMV::IsMissing(k) && !(std::isfinite(k) && k > 0.0 && fPasses.SetK(k))) return false;
  QVRStatus pass;
  fPasses.Compute(pass, beta, phi, false);
  // Failures for records out of the link's range leave status OK and only return false, which
  // makes Search halve the step. Any other error is reported.
  if (pass.IsError()) {
    // A trial beyond the records' range for the link is only a step too long.
    const bool outOfRange = pass.HasCode(ErrorCode::AllInvalidRecordsForLinkFunction) ||
                            pass.HasCode(ErrorCode::CantBuildModel);
    if (!outOfRange) status = pass;
    return false;
  }
  // The gradient must span all of θ, ancillary entries included, because the step is computed with
  // c and δ of that length.
  if (static_cast<int32_t>(fPasses.GetGradient().size()) != NTheta()) {
    status = QVRStatus(ErrorCode::InternalError, false);
    return false;
  }
  QVRStatus inverted;
  if (fPasses.Invert(inverted).IsError()) {
    status = inverted;
    return false;
  }
  const MCBitSet& kept = fPasses.GetNonRedundant();
  // A free parameter dropped by the passes' redundancy check means the information is singular at
  // this point, which Search treats as a reason to halve toward the previous point.
  for (int32_t j = fFree.NextIn(0); j >= 0; j = fFree.NextIn(j + 1)) {
    if (!kept.IsIn(j)) {
      status = QVRStatus(ErrorCode::SingularHessian, true);
      return false;
    }
  }
  point.fTheta = theta;
  point.fLogLikelihood = fPasses.GetLogLikelihood();
  point.fGradient = fPasses.GetGradient();
  point.fInverse = fPasses.GetInverse();
  point.fNBadRecords = fPasses.GetNBadRecords();
  // Returns false when the log-likelihood is missing, even though the point has been filled.
  return !MCMV::IsMissing(point.fLogLikelihood);
}

void QVRProfileLikelihoodCI::Report(int32_t interval, int32_t iteration, const Point& point, bool upper) {
  QVR::ProgressListener* listener = fFit.GetSettings().GetPLCIListener();
  if (listener == nullptr) return;
  const std::vector<double> beta(point.fTheta.begin(), point.fTheta.begin() + fNParams);
  std::vector<double> shown = beta;
  const QVRDesignMatrix& design = fFit.GetDesignMatrix();
  // With transformed data the parameters are shown on the original scale through R.
  if (design.IsTransformed()) design.GetTransformR().ComputeRV(beta, shown);
  const double phi = fbScaleProfiled ? std::exp(point.fTheta[static_cast<size_t>(fNParams)]) : fPhi;
  const double k = fbKProfiled ? std::exp(point.fTheta[static_cast<size_t>(fNParams)]) : fK;
  // The listener sees the full log-likelihood, i.e. the kernel plus fConstant; a missing value
  // stays missing.
  const double ll = MCMV::IsMissing(point.fLogLikelihood) ? point.fLogLikelihood : point.fLogLikelihood + fConstant;
  fReporter.FillProfile(iteration, interval, phi, k, ll, QVR::QVRReporter::NowMilliseconds(), shown,
                        point.fNBadRecords, !MCMV::IsMissing(point.fLogLikelihood), upper);
  listener->OnProgress(fReporter);
}

QVRStatus& QVRProfileLikelihoodCI::Search(QVRStatus& status, int32_t interval, bool upper, double& limit,
                                          int32_t& iterations) {
  status = QVRStatus();
  limit = MCMV::gMissingValue;
  iterations = 0;
  fParamIndex = interval;
  fbUpper = upper;
  fStopping = QVR::QVRStoppingCriterion::NoneSatisfied;
  const QVR::QVRSettings& settings = fFit.GetSettings();
  const int32_t n = NTheta();
  // ψ = c′θ.
  std::vector<double> c(static_cast<size_t>(n), 0.0);
  // An interval index at or beyond fNParams selects the ancillary entry; its ψ is a log, and the
  // limit is returned as exp(ψ).
  const bool ancillary = interval >= fNParams;
  const QVRDesignMatrix& design = fFit.GetDesignMatrix();
  if (ancillary) {
    c[static_cast<size_t>(fNParams)] = 1.0;
  } else if (design.IsTransformed()) {
    // With transformed data, c is row `interval` of R, so ψ = (Rβ)_interval is the parameter on
    // the original scale.
    for (int32_t k = 0; k < fNParams; ++k) c[static_cast<size_t>(k)] = design.GetTransformR().GetElem(interval, k);
  } else {
    c[static_cast<size_t>(interval)] = 1.0;
  }
  const auto value = [&](const Point& point) {
    const double psi = Dot(c, point.fTheta);
    return ancillary ? std::exp(psi) : psi;
  };
  // The multiplier s and the step δ at a point; false when r < 0 or c′Σc = 0.
  std::vector<double> sigmaC;
  const auto step = [&](const Point& point, double& s, std::vector<double>& delta, std::vector<double>& v) {
    point.fInverse.ComputeSV(c, sigmaC);
    const double ccc = Dot(c, sigmaC);
    const double gsg = point.fInverse.ComputeVSV(point.fGradient);
    if (!(ccc > 0.0) || MCMV::IsMissing(gsg) || MCMV::IsMissing(point.fLogLikelihood)) return false;
    // For ℓ − ℓ* = 1.92, g = 0 and c′Σc = 4, r = 0.96, so s = ±0.98 and δ = Σ(g + s c) = ±0.98 Σc;
    // the sign of s sends the step toward the upper or lower limit.
    const double r = (2.0 * (point.fLogLikelihood - fTarget) + gsg) / ccc;
    if (!(r >= 0.0) || !std::isfinite(r)) return false;
    s = upper ? std::sqrt(r) : -std::sqrt(r);
    v = point.fGradient;
    for (int32_t k = 0; k < n; ++k) v[static_cast<size_t>(k)] += s * c[static_cast<size_t>(k)];
    return point.fInverse.ComputeSV(v, delta);
  };

  // No step moves an entry by more than kMaxStep: where the profile is
  // nearly flat (a parameter far out, near separation) the quadratic model
  // asks for huge steps that no halving brings back.
  const auto limitStep = [](std::vector<double>& delta) {
    // For example, a largest entry of 20 scales the whole step by 5/20 = 0.25, which keeps its
    // direction.
    double largest = 0.0;
    for (const double d : delta) largest = std::max(largest, std::fabs(d));
    if (largest > kMaxStep)
      for (double& d : delta) d *= kMaxStep / largest;
  };
  Point current = fHat;
  double s = 0.0;
  std::vector<double> delta;
  std::vector<double> v;
  // When even the estimates give no valid step, this side of the interval gets no limit.
  if (!step(current, s, delta, v)) return status = QVRStatus(ErrorCode::ComputeInitialStepSize, true);
  limitStep(delta);
  Report(interval, 0, current, upper);

  const int32_t maxIter = settings.GetPLCIMaxIter();
  const int32_t historyFreq = std::max<int32_t>(1, settings.GetHistoryFreq());
  const double llTol = settings.GetPLCILLConvTol();
  const double hessTol = settings.GetPLCIHessConvTol();
  MCStopProcessor* stop = settings.GetStopProcessor();
  bool reported = true;
  for (int32_t iteration = 1; iteration <= maxIter; ++iteration) {
    if (stop != nullptr && stop->IsStopped()) return status = QVRStatus::Cancelled();
    iterations = iteration;
    std::vector<double> trial = current.fTheta;
    for (int32_t k = 0; k < n; ++k) trial[static_cast<size_t>(k)] += delta[static_cast<size_t>(k)];
    Point next;
    bool accepted = false;
    bool singular = false;
    // Up to kMaxHalvings halvings, i.e. at most six evaluations per iteration. A trial is accepted
    // only if it evaluates and also yields a valid next step.
    for (int32_t halvings = 0;; ++halvings) {
      QVRStatus evaluated;
      if (Evaluate(evaluated, trial, next) && step(next, s, delta, v)) {
        accepted = true;
        break;
      }
      // A trial whose information is singular cannot be used; nearer the
      // previous point it may be.
      singular = evaluated.HasCode(ErrorCode::SingularHessian);
      // Real errors end the search, but out-of-range trials have an OK status and fall through to
      // halving.
      if (evaluated.IsError()) return status = evaluated;
      if (halvings >= kMaxHalvings) break;
      for (int32_t k = 0; k < n; ++k)
        trial[static_cast<size_t>(k)] = 0.5 * (trial[static_cast<size_t>(k)] + current.fTheta[static_cast<size_t>(k)]);
    }
    if (!accepted && singular) {
      fStopping = QVR::QVRStoppingCriterion::SingularHessian;
      return status = QVRStatus(ErrorCode::SingularHessian, true);
    }
    if (!accepted) {
      fStopping = QVR::QVRStoppingCriterion::MaxStepHalving;
      return status = QVRStatus(ErrorCode::StepHalvingProblem, true);
    }
    current = std::move(next);
    limitStep(delta);
    fNBadRecords = current.fNBadRecords;
    reported = false;
    // Each criterion is skipped when its tolerance is 0; the second measures the remaining step
    // through v′Σv.
    const bool llMet = llTol == 0.0 || std::fabs(current.fLogLikelihood - fTarget) < llTol;
    const bool converged = llMet && (hessTol == 0.0 || std::fabs(current.fInverse.ComputeVSV(v)) < hessTol);
    // Every historyFreq-th iteration, the last one and the converged one are reported.
    if (converged || iteration == maxIter || iteration % historyFreq == 0) {
      Report(interval, iteration, current, upper);
      reported = true;
    }
    if (converged) {
      fStopping = QVR::QVRStoppingCriterion::Converged;
      limit = value(current);
      return status;
    }
  }
  // With no iterations allowed the limit stays missing and the status OK.
  if (maxIter == 0) return status;
  if (!reported) Report(interval, iterations, current, upper);
  fStopping = QVR::QVRStoppingCriterion::MaxIterations;
  limit = value(current);
  // After maxIter iterations the current ψ is still returned as the limit, but the status marks it
  // as not converged.
  return status = QVRStatus(ErrorCode::LoopIterLargeMaxIter, true);
}

QVRStatus& QVRProfileLikelihoodCI::ComputeIntervals(QVRStatus& status) {
  status = QVRStatus();
  const QVR::QVRSettings& settings = fFit.GetSettings();
  const int32_t nIntervals = NTheta();
  fvLimits.assign(static_cast<size_t>(nIntervals), {MCMV::gMissingValue, MCMV::gMissingValue});
  fvStatuses.assign(static_cast<size_t>(nIntervals), {QVRStatus(), QVRStatus()});
  fvIterations.assign(static_cast<size_t>(nIntervals), {0, 0});
  fReporter.SetStartTime(QVR::QVRReporter::NowMilliseconds());
  fbSearched = false;

  // A singular Hessian found by the fit, or named in any of its warnings, rules out every
  // interval.
  bool singular = fFit.GetStopping() == QVR::QVRStoppingCriterion::SingularHessian ||
                  fFit.GetStopping() == QVR::QVRStoppingCriterion::SingularScaleHessian;
  for (const QVRStatus& w : fFit.GetWarnings()) singular = singular || w.HasCode(ErrorCode::SingularHessian);
  fLogLikelihoodHat = TestLogLikelihood(fFit);
  if (singular || !(fPhi > 0.0) || MCMV::IsMissing(fLogLikelihoodHat) || nIntervals == 0)
    return status = fInitStatus = QVRStatus(ErrorCode::NoValidPLCIStats, true);
  // fConstant only shifts the log-likelihood shown to the listener; a missing constant shows the
  // kernel unchanged.
  fConstant = ShownLogLikelihoodConstant(fFit, true);
  if (MCMV::IsMissing(fConstant)) fConstant = 0.0;
  // ℓ̂ as the passes compute it, so that ℓ − ℓ* compares like with like.
  QVRStatus evaluated;
  // ℓ̂ is recomputed with the same passes used in Search, so that ℓ − ℓ* compares values from one
  // computation.
  if (!Evaluate(evaluated, fvThetaHat, fHat)) {
    if (evaluated.IsCancelled()) return status = evaluated;
    return status = fInitStatus = QVRStatus(ErrorCode::ComputeInitialStepSize, true);
  }
  fLogLikelihoodHat = fHat.fLogLikelihood;
  // For a level whose 1-df chi-square quantile is 3.84, the target is ℓ̂ − 1.92.
  fTarget = fLogLikelihoodHat - 0.5 * MCDistFun::IdfChi(settings.GetCILevel(), 1.0);
  if (MCMV::IsMissing(fTarget)) return status = fInitStatus = QVRStatus(ErrorCode::ComputeInitialStepSize, true);

  fbSearched = true;
  bool anyFound = false;
  for (int32_t i = 0; i < nIntervals; ++i) {
    // Non-free parameters keep missing limits and OK statuses.
    if (!fFree.IsIn(i)) continue;
    auto& [lower, upper] = fvLimits[static_cast<size_t>(i)];
    auto& [lowerStatus, upperStatus] = fvStatuses[static_cast<size_t>(i)];
    auto& [lowerIter, upperIter] = fvIterations[static_cast<size_t>(i)];
    Search(lowerStatus, i, false, lower, lowerIter);
    if (lowerStatus.IsCancelled()) return status = lowerStatus;
    Search(upperStatus, i, true, upper, upperIter);
    if (upperStatus.IsCancelled()) return status = upperStatus;
    // One side with a limit and OK status is enough to count; limits reached at maxIter do not
    // count.
    anyFound = anyFound || (lowerStatus.IsOK() && !MCMV::IsMissing(lower)) ||
               (upperStatus.IsOK() && !MCMV::IsMissing(upper));
  }
  if (!anyFound) status = QVRStatus(ErrorCode::NoValidPLCIStats, true);
  return status;
}

void QVRProfileLikelihoodCI::Display(const MCComponentDisplay::DisplayContext& d) const {
  if (!d.IsOn()) return;
  d.DisplayStart("QVRProfileLikelihoodCI");
  d.DisplayB("Hessian matrix is computed using Fisher method", fbFisher);
  d.DisplayDV("Vector of current parameter estimates", fvThetaHat);
  d.DisplayD("Scale parameter", fPhi);
  d.DisplayD("Negative Binomial K parameter", fK);
  d.DisplayD("Kernel loglikelihood", fLogLikelihoodHat);
  // fConstant is what Report adds to the kernel log-likelihood to get the full one.
  d.DisplayD("Kernel full loglikelihood", fConstant);
  d.DisplayDV("Gradient vector", fHat.fGradient);
  d.DisplaySM("Hessian matrix:", fPasses.GetHessian());
  d.DisplayI("Parameter index", fParamIndex);
  d.DisplayB("The upper boundary indicator", fbUpper);
  d.DisplayI("Stopping criteria code", static_cast<int32_t>(fStopping));
  d.DisplayI("Number of bad records", fNBadRecords);
  d.DisplayBS("Initial redundancy indicators in fInitRedunInfoFromLoop", fInitRedunInfo);
  d.DisplayBS("Final redundancy indicators in fFinalRedunInfo", fFinalRedunInfo);
  for (size_t i = 0; i < fvLimits.size(); ++i) {
    d.DisplayD("Parameter low boundary", fvLimits[i].first);
    d.DisplayD("Parameter upper boundary", fvLimits[i].second);
  }
  d.DisplayEnd("QVRProfileLikelihoodCI");
}
