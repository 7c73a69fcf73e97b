/*
 * Builds the reported inference of one ordinary fit from an optimizer it holds by reference. The
 * goodness of fit is built in the constructor; the robust covariance, parameter statistics,
 * covariance matrices and effect tests are each built when the caller asks for them.
 * ReportedCovariance is the single switch these share: it gives the robust original-scale matrix
 * when fbRobust is set, else the fit's original covariance. The robust matrix stays empty until
 * ComputeRobustCovariance has run. The effect tests also take their degrees of freedom from the
 * goodness of fit fixed at construction.
 */
#include "inference/QVRInference.h"

#include <cmath>

#include "engine/design/QVRDesignMatrix.h"
#include "engine/design/QVRModelEffect.h"
#include "engine/optimizer/QVROptimizerForQVRM.h"
#include "engine/settings/QVRSettings.h"
#include "engine/passes/QVRStatFactoryFamily.h"
#include "host/math/MCComponentDisplay.h"
#include "host/math/MCDistFun.h"
#include "inference/QVRCorrelationOfEstimates.h"
#include "inference/QVRDefaultModelEffectTest.h"
#include "inference/profile/QVRProfileLikelihoodCI.h"
#include "inference/robust/QVRRobustCovariance.h"

using QVR::ErrorCode;
using QVR::QVRStatus;

namespace {

constexpr double kMissing = MCMV::gMissingValue;
// Double machine epsilon: a second derivative whose magnitude is no larger than this is treated as
// zero.
constexpr double kEpsilon = 2.220446049250313e-16;

// A maximum likelihood or fixed scale makes the reported log-likelihood the one at the final
// scale. Otherwise the criteria use the log-likelihood with the scale held fixed, kernel or full
// as the settings ask.
double CriteriaLogLikelihood(const QVROptimizerForQVRM& fit) {
  const QVR::QVRSettings& settings = fit.GetSettings();
  const QVR::ScaleType scale = settings.GetScaleType();
  if (scale == QVR::ScaleType::MLE || scale == QVR::ScaleType::Fixed) return fit.GetReportedLogLikelihood();
  return settings.GetLLFuncType() == QVR::LogLikeType::Kernel ? fit.GetLogLikelihoodScaleFixed()
                                                               : fit.GetFullLogLikelihoodScaleFixed();
}

QVRGoodnessOfFit MakeGoodnessOfFit(const QVROptimizerForQVRM& fit) {
  const QVR::QVRSettings& settings = fit.GetSettings();
  const QVRDesignMatrix& design = fit.GetDesignMatrix();
  // N starts as the sum of weights. The binomial single dependent replaces it with the response
  // patterns, and the multinomial with patterns times thresholds: 20 patterns and 3 thresholds
  // give 60.
  double n = design.GetSumWeights();
  if (settings.IsBinomialSingle()) {
    n = design.GetNSubpopulations();
  } else if (design.IsMultinomial()) {
    n = static_cast<double>(design.GetNSubpopulations()) * design.GetNThresholds();
  }
  const double nPrime = settings.IsBinomialEventsTrials() ? design.GetTotalTrials() : design.GetSumWeights();
  const int32_t p = fit.GetNParams();
  const MCBitSet& final = fit.GetFinalRedundancy();
  // k counts the regression parameters the final set keeps among indices 0 to p − 1.
  int32_t k = final.InRange(0, p);
  // The ancillary parameter sits at index p. The Size check keeps IsIn from being asked about an
  // index beyond the set.
  if (fit.HasExtraParameter() && final.Size() > p && final.IsIn(p)) ++k;
  return QVRGoodnessOfFit(settings, fit.GetDeviance(), fit.GetPearson(), fit.GetScale(), CriteriaLogLikelihood(fit),
                          n, nPrime, k);
}

// Statistics of the scale or k: value v, estimated by maximum likelihood or
// not, h the log-likelihood's second derivative in log v.
QVRRegrParameterStats AncillaryStats(double value, bool estimated, double h, double z) {
  QVRRegrParameterStats stats;
  stats.fEstimate = value;
  // A scale or k that is not estimated has no sampling variation, so its SE is 0 and both limits
  // are the value.
  if (!estimated) {
    stats.fStdError = 0.0;
    stats.fLower = stats.fUpper = value;
    return stats;
  }
  // A zero estimate is flagged redundant with SE and limits 0, which also keeps the log-scale
  // interval below from dividing by e^(zs) around a zero.
  stats.fbRedundant = value == 0.0;
  if (stats.fbRedundant) {
    stats.fStdError = stats.fLower = stats.fUpper = 0.0;
    return stats;
  }
  // With h missing, non-negative or numerically zero, the SE and limits stay as the
  // default-constructed record holds them.
  if (MCMV::IsMissing(h) || !(h < 0.0) || !(std::fabs(h) > kEpsilon)) return stats;
  // The interval is built on log v and mapped back, so it is asymmetric. With h = −4, s = 0.5; for
  // v = 2 the SE is 1, and with z = 1.96 the limits are 2/e^0.98 ≈ 0.75 and 2·e^0.98 ≈ 5.33.
  const double s = std::sqrt(-1.0 / h);
  stats.fStdError = s * value;
  if (!MCMV::IsMissing(z)) {
    stats.fLower = value / std::exp(z * s);
    stats.fUpper = value * std::exp(z * s);
  }
  return stats;
}

} // namespace

QVRInference::QVRInference(QVROptimizerForQVRM& fit)
    : QVRInferenceBase(fit.GetSettings(),
                       !fit.GetSettings().IsGEE() && fit.GetSettings().GetCovEstimator() == QVR::CovEstimatorType::Robust),
      fFit(fit),
      fGoodnessOfFit(MakeGoodnessOfFit(fit)) {}

QVRInference::~QVRInference() = default;

QVRStatus& QVRInference::ComputeRobustCovariance(QVRStatus& status) {
  status = QVRStatus();
  // Without the robust estimator the status is success and both robust matrices stay empty.
  if (!fbRobust) return status;
  return ::ComputeRobustCovariance(status, fFit, fRobustDesign, fRobustOriginal);
}

const MCSymMatrix& QVRInference::ReportedCovariance() const {
  // After a failed robust pass the robust matrix is empty, so the callers' row-count checks report
  // ComputeCovarianceFailed instead of falling back to the model-based matrix.
  return fbRobust ? fRobustOriginal : fFit.GetOriginalCovariance();
}

QVRStatus& QVRInference::ComputeParameterStats(QVRStatus& status) {
  status = QVRStatus();
  fvParamStats.clear();
  const int32_t p = fFit.GetNParams();
  const std::vector<double>& beta = fFit.GetOriginalEstimates();
  const MCSymMatrix& c = ReportedCovariance();
  if (c.GetNRows() < p || static_cast<int32_t>(beta.size()) < p)
    return status = QVRStatus(ErrorCode::ComputeCovarianceFailed, true);
  // The level is a fraction: 0.95 asks for the normal quantile at 0.975, so z ≈ 1.96.
  const double z = MCDistFun::IdfNorm(0.5 * fSettings.GetCILevel() + 0.5, 0.0, 1.0);
  const MCBitSet& final = fFit.GetFinalRedundancy();
  const MCBitSet& initial = fFit.GetInitialRedundancy();
  for (int32_t i = 0; i < p; ++i) {
    const double estimate = beta[static_cast<size_t>(i)];
    const bool redundant = !final.IsIn(i);
    QVRRegrParameterStats stats;
    // A parameter kept by the final set but left out by the initial one gets only its estimate,
    // with no Wald statistics.
    if (!redundant && initial.IsIn(i)) {
      stats = WaldParameterStats(estimate, c.GetElem(i, i), z);
      // A perfect fit is reported, not tested: with no residual variation
      // the Wald statistic measures rounding.
      if (fFit.IsPerfectFit()) stats.fChiSquare = stats.fSig = kMissing;
    } else {
      stats.fEstimate = estimate;
    }
    stats.fbRedundant = redundant;
    fvParamStats.push_back(stats);
  }
  // The ancillary parameter's second derivative: minus the last diagonal
  // element of the information when it is carried as a parameter.
  const MCSymMatrix& hessian = fFit.GetOriginalHessian();
  // The information is stored negated, hence the minus sign; without an extra parameter row, h is
  // missing and AncillaryStats leaves SE and limits unset.
  const double h = fFit.HasExtraParameter() && hessian.GetNRows() > p ? -hessian.GetElem(p, p) : kMissing;
  // The scale record always lands at index p, and k, when present, at p + 1; ApplyProfileLimits
  // depends on this layout.
  fvParamStats.push_back(AncillaryStats(fFit.GetScale(), fFit.IsScaleEstimated(), h, z));
  if (fSettings.GetDistType() == QVR::DistributionType::NegativeBinomial)
    fvParamStats.push_back(AncillaryStats(fFit.GetK(), fFit.IsKEstimated(), h, z));
  if (fSettings.GetCIType() == QVR::CIType::Profile && !MCMV::IsMissing(fFit.GetReportedLogLikelihood()))
    ApplyProfileLimits(status);
  return status;
}

QVRStatus& QVRInference::ApplyProfileLimits(QVRStatus& status) {
  QVRProfileLikelihoodCI profile(fFit);
  QVRStatus computed;
  profile.ComputeIntervals(computed);
  // A cancelled search returns before any limit is written, so the Wald limits stay in place.
  if (computed.IsCancelled()) return status = computed;
  fvPLCIStatuses = profile.GetStatuses();
  fvPLCIIterations = profile.GetIterations();
  const int32_t p = fFit.GetNParams();
  const auto& limits = profile.GetLimits();
  // Each search's own limit (missing when it failed, the last value when it
  // stopped at the iteration limit); all missing only when none could run.
  const bool none = !profile.HasSearched();
  for (int32_t i = 0; i < p; ++i) {
    QVRRegrParameterStats& stats = fvParamStats[static_cast<size_t>(i)];
    if (stats.fbRedundant) continue;
    // A parameter beyond the returned limits gets missing limits rather than keeping its Wald
    // limits.
    const bool have = !none && i < static_cast<int32_t>(limits.size());
    stats.fLower = have ? limits[static_cast<size_t>(i)].first : kMissing;
    stats.fUpper = have ? limits[static_cast<size_t>(i)].second : kMissing;
  }
  // The ancillary parameter's interval is the last one; a scale or k that is
  // not estimated keeps its value as both limits.
  if (fFit.HasExtraParameter()) {
    // The profile limits have one ancillary slot, at index p. They go to the scale record when the
    // scale is estimated, else to k's record at p + 1.
    QVRRegrParameterStats& stats = fvParamStats[static_cast<size_t>(fFit.IsScaleEstimated() ? p : p + 1)];
    const bool have = !none && static_cast<int32_t>(limits.size()) > p;
    stats.fLower = have ? limits[static_cast<size_t>(p)].first : kMissing;
    stats.fUpper = have ? limits[static_cast<size_t>(p)].second : kMissing;
  }
  // A search failure on transformed data leaves the returned status as it was.
  if (!computed.IsOK() && !fFit.GetDesignMatrix().IsTransformed())
    status = QVRStatus(ErrorCode::PLCINoDataTransNumericalProblem, true);
  return status;
}

QVRStatus& QVRInference::ComputeCovarianceStats(QVRStatus& status) {
  status = QVRStatus();
  const int32_t p = fFit.GetNParams();
  const MCSymMatrix& model = fFit.GetCovariance();
  const MCSymMatrix& original = fFit.GetOriginalCovariance();
  const MCSymMatrix& reported = ReportedCovariance();
  if (model.GetNRows() < p || original.GetNRows() < p || reported.GetNRows() < p)
    return status = QVRStatus(ErrorCode::ComputeCovarianceFailed, true);
  // The three copies differ: the model-based matrix is in the fit's coordinates, while the
  // original-scale and reported ones are back-transformed; only the reported one feeds the
  // correlation.
  model.ExtractFirstNRows(p, fModelCovariance);
  original.ExtractFirstNRows(p, fModelBased);
  reported.ExtractFirstNRows(p, fCovariance);
  CorrelationOfEstimates(fCovariance, fCorrelation);
  return status;
}

QVRStatus& QVRInference::BuildEffectTestData(QVRStatus& status, QVREffectTestData& data) const {
  status = QVRStatus();
  QVRDesignMatrix& design = fFit.GetDesignMatrix();
  data.fpSettings = &fSettings;
  data.fpDesignMatrix = &design;
  const int32_t p = fFit.GetNParams();
  data.fNonRedundant = FittedRowColumns(design, fFit.GetFinalRedundancy());
  if (design.IsMultinomial()) {
    // The information is taken over every parameter, the aliased ones
    // included: their linear relations are what makes a hypothesis average
    // over the levels of the factors.
    MCSymMatrix information;
    // A cancellation passes through unchanged; any other failure of the extra pass becomes an
    // internal error.
    if (fFit.ComputeFullInformation(status, information).IsError()) {
      if (status.IsCancelled()) return status;
      return status = QVRStatus(ErrorCode::InternalError, true);
    }
    if (!ThresholdSummedSSCP(design, information, data.fSSCP))
      return status = QVRStatus(ErrorCode::InternalError, true);
    // Built from the information rather than the transformed cross-products, so the flag is false.
    data.fbSSCPTransformed = false;
    return status;
  }
  MCSymMatrix extended;
  if (fFit.ComputeExtendedSSCP(status, extended).IsError()) {
    if (status.IsCancelled()) return status;
    return status = QVRStatus(ErrorCode::InternalError, true);
  }
  // Resets the status so that a warning from the extended SSCP pass does not leak into the
  // returned status.
  status = QVRStatus();
  if (!extended.ExtractFirstNRows(p, data.fSSCP)) return status = QVRStatus(ErrorCode::InternalError, true);
  data.fbSSCPTransformed = design.IsTransformed();
  return status;
}

QVRStatus& QVRInference::ComputeEffectTests(QVRStatus& status, QVR::QVRWarningList& warnings) {
  status = QVRStatus();
  const QVR::AnalysisType analysis = fSettings.GetAnalysisType();
  // With no analysis asked for, neither tester nor test statistics are created.
  if (analysis == QVR::AnalysisType::None) return status;
  const int32_t p = fFit.GetNParams();
  const MCSymMatrix& original = ReportedCovariance();
  MCSymMatrix covariance;
  if (original.GetNRows() < p || !original.ExtractFirstNRows(p, covariance)) {
    status = QVRStatus(ErrorCode::ComputeCovarianceFailed, true);
    QVR::AddWarning(status, warnings);
    return status;
  }
  // The tester is created before the test data are built, so GetTester is non-null even when
  // building fails below.
  fpTester = std::make_unique<QVRModelTests>(fFit.GetOriginalEstimates(), std::move(covariance),
                                             QVR::StatTestType::ChiSquare, QVR::PAdjustType::LSD,
                                             fSettings.GetCILevel(), fGoodnessOfFit.GetDegreesOfFreedom());
  QVREffectTestData data;
  if (BuildEffectTestData(status, data).IsCancelled()) return status;
  // A warning from building the data is recorded and ends the tests before any are run.
  if (status.IsWarning()) {
    QVR::AddWarning(status, warnings);
    return status;
  }
  return RunEffectTests(status, analysis, data, fpTester.get(), fpTypeIModelTestStats, fpTypeIIIModelTestStats, fGEF,
                        warnings);
}

void QVRInference::Display(const MCComponentDisplay::DisplayContext& display) const {
  display.DisplayStart("QVRInference");
  for (const QVR::QVRModelEffect& effect : fSettings.GetModelEffects()) effect.Display(display);
  display.DisplayB("Intercept used", fSettings.GetIntercept());
  for (size_t i = 0; i < fvParamStats.size(); ++i) {
    const QVRRegrParameterStats& s = fvParamStats[i];
    display.DisplayI("Parameter index", static_cast<int64_t>(i));
    display.DisplayD("Parameter Estimate", s.fEstimate);
    display.DisplayB("Redundant", s.fbRedundant);
    display.DisplayD("Standard Error", s.fStdError);
    display.DisplayD("Confidence Interval Lower", s.fLower);
    display.DisplayD("Confidence Interval Upper", s.fUpper);
    display.DisplayD("Chi-Square Statistics", s.fChiSquare);
    display.DisplayD("Degree Freedom", s.fDF);
    display.DisplayD("Significance", s.fSig);
  }
  if (fpTypeIModelTestStats) fpTypeIModelTestStats->Display(display);
  if (fpTypeIIIModelTestStats) fpTypeIIIModelTestStats->Display(display);
  fGoodnessOfFit.Display(display);
  display.DisplaySM("Model-based covariance matrix", fModelCovariance);
  display.DisplayB("Robust covariance", fbRobust);
  if (fbRobust) display.DisplaySM("Robust covariance matrix", fRobustDesign);
  display.DisplaySM("Back-transformed covariance matrix", fCovariance);
  display.DisplayEnd("QVRInference");
}
