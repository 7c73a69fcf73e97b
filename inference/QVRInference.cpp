#include "inference/QVRInference.h"

#include <cmath>

#include "engine/QVRDesignMatrix.h"
#include "engine/QVRModelEffect.h"
#include "engine/QVROptimizerForQVRM.h"
#include "engine/QVRSettings.h"
#include "engine/QVRStatFactoryFamily.h"
#include "host/math/MCComponentDisplay.h"
#include "host/math/MCDistFun.h"
#include "inference/QVRDefaultModelEffectTest.h"
#include "inference/QVRModelEffectTestTypeI.h"
#include "inference/QVRModelEffectTestTypeIII.h"
#include "inference/profile/QVRProfileLikelihoodCI.h"

using QVR::ErrorCode;
using QVR::QVRStatus;

namespace {

constexpr double kMissing = MCMV::gMissingValue;
constexpr double kEpsilon = 2.220446049250313e-16;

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
  double n = design.GetSumWeights();
  if (settings.IsBinomialSingle()) {
    n = design.GetNSubpopulations();
  } else if (design.IsMultinomial()) {
    n = static_cast<double>(design.GetNSubpopulations()) * design.GetNThresholds();
  }
  const double nPrime = settings.IsBinomialEventsTrials() ? design.GetTotalTrials() : design.GetSumWeights();
  const int32_t p = fit.GetNParams();
  const MCBitSet& final = fit.GetFinalRedundancy();
  int32_t k = final.InRange(0, p);
  if (fit.HasExtraParameter() && final.Size() > p && final.IsIn(p)) ++k;
  return QVRGoodnessOfFit(settings, fit.GetDeviance(), fit.GetPearson(), fit.GetScale(), CriteriaLogLikelihood(fit),
                          n, nPrime, k);
}

// Statistics of the scale or k: value v, estimated by maximum likelihood or
// not, h the log-likelihood's second derivative in log v.
QVRRegrParameterStats AncillaryStats(double value, bool estimated, double h, double z) {
  QVRRegrParameterStats stats;
  stats.fEstimate = value;
  if (!estimated) {
    stats.fStdError = 0.0;
    stats.fLower = stats.fUpper = value;
    return stats;
  }
  stats.fbRedundant = value == 0.0;
  if (stats.fbRedundant) {
    stats.fStdError = stats.fLower = stats.fUpper = 0.0;
    return stats;
  }
  if (MCMV::IsMissing(h) || !(h < 0.0) || !(std::fabs(h) > kEpsilon)) return stats;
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
    : fFit(fit), fSettings(fit.GetSettings()), fGoodnessOfFit(MakeGoodnessOfFit(fit)) {}

QVRInference::~QVRInference() = default;

QVRStatus& QVRInference::ComputeParameterStats(QVRStatus& status) {
  status = QVRStatus();
  fvParamStats.clear();
  const int32_t p = fFit.GetNParams();
  const std::vector<double>& beta = fFit.GetOriginalEstimates();
  const MCSymMatrix& c = fFit.GetOriginalCovariance();
  if (c.GetNRows() < p || static_cast<int32_t>(beta.size()) < p)
    return status = QVRStatus(ErrorCode::ComputeCovarianceFailed, true);
  const double z = MCDistFun::IdfNorm(0.5 * fSettings.GetCILevel() + 0.5, 0.0, 1.0);
  const MCBitSet& final = fFit.GetFinalRedundancy();
  const MCBitSet& initial = fFit.GetInitialRedundancy();
  for (int32_t i = 0; i < p; ++i) {
    QVRRegrParameterStats stats;
    stats.fEstimate = beta[static_cast<size_t>(i)];
    stats.fbRedundant = !final.IsIn(i);
    if (!stats.fbRedundant && initial.IsIn(i)) {
      const double cii = c.GetElem(i, i);
      stats.fStdError = cii >= 0.0 ? std::sqrt(cii) : kMissing;
      if (!MCMV::IsMissing(stats.fStdError) && !MCMV::IsMissing(z)) {
        stats.fLower = stats.fEstimate - z * stats.fStdError;
        stats.fUpper = stats.fEstimate + z * stats.fStdError;
      }
      if (MCMV::IsMissing(stats.fStdError) || !(stats.fStdError > 0.0)) {
        stats.fSig = stats.fEstimate != 0.0 ? 0.0 : kMissing;
      } else {
        const double ratio = stats.fEstimate / stats.fStdError;
        stats.fChiSquare = ratio * ratio;
        stats.fSig = MCDistFun::UpperCdfChi(stats.fChiSquare, 1.0);
      }
      stats.fDF = 1.0;
    }
    fvParamStats.push_back(stats);
  }
  // The ancillary parameter's second derivative: minus the last diagonal
  // element of the information when it is carried as a parameter.
  const MCSymMatrix& hessian = fFit.GetOriginalHessian();
  const double h = fFit.HasExtraParameter() && hessian.GetNRows() > p ? -hessian.GetElem(p, p) : kMissing;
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
  if (computed.IsCancelled()) return status = computed;
  fvPLCIStatuses = profile.GetStatuses();
  fvPLCIIterations = profile.GetIterations();
  const int32_t p = fFit.GetNParams();
  const auto& limits = profile.GetLimits();
  const bool none = !computed.IsOK();
  for (int32_t i = 0; i < p; ++i) {
    QVRRegrParameterStats& stats = fvParamStats[static_cast<size_t>(i)];
    if (stats.fbRedundant) continue;
    const bool have = !none && i < static_cast<int32_t>(limits.size());
    stats.fLower = have ? limits[static_cast<size_t>(i)].first : kMissing;
    stats.fUpper = have ? limits[static_cast<size_t>(i)].second : kMissing;
  }
  // The ancillary parameter's interval is the last one; a scale or k that is
  // not estimated keeps its value as both limits.
  if (fFit.HasExtraParameter()) {
    QVRRegrParameterStats& stats = fvParamStats[static_cast<size_t>(fFit.IsScaleEstimated() ? p : p + 1)];
    const bool have = !none && static_cast<int32_t>(limits.size()) > p;
    stats.fLower = have ? limits[static_cast<size_t>(p)].first : kMissing;
    stats.fUpper = have ? limits[static_cast<size_t>(p)].second : kMissing;
  }
  if (none && !fFit.GetDesignMatrix().IsTransformed())
    status = QVRStatus(ErrorCode::PLCINoDataTransNumericalProblem, true);
  return status;
}

QVRStatus& QVRInference::ComputeCovarianceStats(QVRStatus& status) {
  status = QVRStatus();
  const int32_t p = fFit.GetNParams();
  const MCSymMatrix& model = fFit.GetCovariance();
  const MCSymMatrix& original = fFit.GetOriginalCovariance();
  if (model.GetNRows() < p || original.GetNRows() < p) return status = QVRStatus(ErrorCode::ComputeCovarianceFailed, true);
  model.ExtractFirstNRows(p, fModelCovariance);
  original.ExtractFirstNRows(p, fCovariance);
  fCorrelation.SetNRows(p);
  for (int32_t i = 0; i < p; ++i) {
    const double vi = fCovariance.GetElem(i, i);
    for (int32_t j = 0; j <= i; ++j) {
      const double vj = fCovariance.GetElem(j, j);
      const double r = vi > 0.0 && vj > 0.0 ? fCovariance.GetElem(i, j) / std::sqrt(vi * vj) : kMissing;
      fCorrelation.SetElem(i, j, i == j && !MCMV::IsMissing(r) ? 1.0 : r);
    }
  }
  return status;
}

QVRStatus& QVRInference::BuildEffectTestData(QVRStatus& status, QVREffectTestData& data) const {
  status = QVRStatus();
  QVRDesignMatrix& design = fFit.GetDesignMatrix();
  data.fpSettings = &fSettings;
  data.fpDesignMatrix = &design;
  const int32_t p = fFit.GetNParams();
  const MCBitSet& fitted = fFit.GetFinalRedundancy();
  data.fNonRedundant = MCBitSet(design.GetRowSize(), true);
  for (int32_t k = 0; k < design.GetRowSize(); ++k) {
    // The multinomial's slot stands for the thresholds, which are estimated.
    if (design.IsMultinomial() && k == 0) continue;
    data.fNonRedundant.Set(k, fitted.IsIn(design.GetParamOfRowPosition(k)));
  }
  if (design.IsMultinomial()) {
    // In row coordinates the thresholds share one column: S = A′HA with A
    // summing the threshold rows of the information H (whose threshold
    // block plays the role of the intercept). Every row of a record's
    // derivative in those coordinates is (1, −x), so S = Σ w̃ (1, −x)′(1, −x)
    // is a weighted cross-product of the design. H is taken over every
    // parameter, the aliased ones included: their linear relations are what
    // makes a hypothesis average over the levels of the factors.
    const int32_t t = design.GetNThresholds();
    const int32_t n = design.GetRowSize();
    MCRectMatrix a(p, n);
    for (int32_t j = 0; j < t; ++j) a.SetElem(j, 0, 1.0);
    for (int32_t k = 1; k < n; ++k) a.SetElem(design.GetParamOfRowPosition(k), k, 1.0);
    MCSymMatrix information;
    if (fFit.ComputeFullInformation(status, information).IsError()) {
      if (status.IsCancelled()) return status;
      return status = QVRStatus(ErrorCode::InternalError, true);
    }
    if (information.GetNRows() < p || !information.ComputeRTransSR(a, data.fSSCP))
      return status = QVRStatus(ErrorCode::InternalError, true);
    data.fbSSCPTransformed = false;
    return status;
  }
  MCSymMatrix extended;
  if (fFit.ComputeExtendedSSCP(status, extended).IsError()) {
    if (status.IsCancelled()) return status;
    return status = QVRStatus(ErrorCode::InternalError, true);
  }
  status = QVRStatus();
  if (!extended.ExtractFirstNRows(p, data.fSSCP)) return status = QVRStatus(ErrorCode::InternalError, true);
  data.fbSSCPTransformed = design.IsTransformed();
  return status;
}

QVRStatus& QVRInference::RunEffectTest(QVRStatus& status, QVRDefaultModelEffectTest& test,
                                       const QVREffectTestData& data, std::unique_ptr<QVRModelTestStats>& result,
                                       QVR::QVRWarningList& warnings) {
  test.SetSharedData(data, fpTester.get());
  test.ComputeTests(status);
  for (const QVRStatus& warning : test.GetWarnings()) QVR::AddWarning(warning, warnings);
  if (fGEF.GetNRows() == 0) fGEF = test.GetGEFMatrix();
  result = test.ReleaseModelTestStats();
  return status;
}

QVRStatus& QVRInference::ComputeEffectTests(QVRStatus& status, QVR::QVRWarningList& warnings) {
  status = QVRStatus();
  const QVR::AnalysisType analysis = fSettings.GetAnalysisType();
  if (analysis == QVR::AnalysisType::None) return status;
  const int32_t p = fFit.GetNParams();
  const MCSymMatrix& original = fFit.GetOriginalCovariance();
  MCSymMatrix covariance;
  if (original.GetNRows() < p || !original.ExtractFirstNRows(p, covariance)) {
    status = QVRStatus(ErrorCode::ComputeCovarianceFailed, true);
    QVR::AddWarning(status, warnings);
    return status;
  }
  fpTester = std::make_unique<QVRModelTests>(fFit.GetOriginalEstimates(), std::move(covariance),
                                             QVR::StatTestType::ChiSquare, QVR::PAdjustType::LSD,
                                             fSettings.GetCILevel(), fGoodnessOfFit.GetDegreesOfFreedom());
  QVREffectTestData data;
  if (BuildEffectTestData(status, data).IsCancelled()) return status;
  if (status.IsWarning()) {
    QVR::AddWarning(status, warnings);
    return status;
  }
  QVRStatus last;
  if (analysis == QVR::AnalysisType::TypeI || analysis == QVR::AnalysisType::Both) {
    QVRModelEffectTestTypeI typeI;
    RunEffectTest(status, typeI, data, fpTypeIModelTestStats, warnings);
    if (!status.IsOK()) last = status;
  }
  if (analysis == QVR::AnalysisType::TypeIII || analysis == QVR::AnalysisType::Both) {
    QVRModelEffectTestTypeIII typeIII;
    RunEffectTest(status, typeIII, data, fpTypeIIIModelTestStats, warnings);
    if (!status.IsOK()) last = status;
  }
  return status = last;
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
  display.DisplaySM("Back-transformed covariance matrix", fCovariance);
  display.DisplayEnd("QVRInference");
}
