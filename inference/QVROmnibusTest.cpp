#include "inference/QVROmnibusTest.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/design/QVRDataStats.h"
#include "engine/design/QVRDesignMatrix.h"
#include "engine/links/QVRLinkFunc.h"
#include "engine/optimizer/QVROptimizerForQVRM.h"
#include "engine/passes/QVRPreStatFactory.h"
#include "engine/passes/QVRSecondPostStatFactory.h"
#include "engine/settings/QVRSettings.h"
#include "engine/passes/QVRStatFactoryFamily.h"
#include "host/math/MCComponentDisplay.h"
#include "host/math/MCDistFun.h"
#include "inference/QVRNestedSettings.h"

using QVR::ErrorCode;
using QVR::QVRStatus;

namespace {

bool DevianceOrPearsonScale(const QVR::QVRSettings& settings) {
  return settings.GetScaleType() == QVR::ScaleType::Deviance || settings.GetScaleType() == QVR::ScaleType::Pearson;
}

// The fit's log-likelihood at its reported scale, in the settings' form.
double FitLogLikelihood(const QVROptimizerForQVRM& fit) {
  return fit.GetSettings().GetLLFuncType() == QVR::LogLikeType::Kernel ? fit.GetLogLikelihoodScaleFixed()
                                                                        : fit.GetFullLogLikelihoodScaleFixed();
}

// The intercept-only model without an offset has its maximum in closed form
// where the response enters the likelihood as itself: the constant mean μ
// that solves Σ f ω (y − μ)/(φ V(μ) g′(μ)) = 0 is the weighted mean of the
// responses Σ f ω y / Σ f ω, so its fit can start at β0 = g(ȳ) and end after
// a step of (nearly) 0. Binomial responses (events/trials, or a category made
// 0/1), the negative binomial link (it moves with k) and an estimated scale
// (a start would need φ too) keep the general start; so does a mean outside
// the link's domain (all counts 0, say).
bool ClosedFormNullStart(const QVR::QVRSettings& settings, const QVRDesignMatrix& design, double& intercept) {
  using QVR::DistributionType;
  const DistributionType d = settings.GetDistType();
  if (!settings.GetIntercept() || settings.GetOffsetType() != QVR::OffsetType::None ||
      d == DistributionType::Binomial || d == DistributionType::OrdinalMultinomial ||
      settings.GetLinkType() == QVR::LinkType::NegativeBinomial || IsScaleEstimated(settings))
    return false;
  const QVRDataStats& stats = *design.GetDataStats().fpDataStats;
  const double weight = stats.fDependent2W.fWeightedN;
  if (!(weight > 0.0)) return false;
  const double mean = stats.fSumWeightDep / weight;
  const auto link = CreateLinkFunc(settings.GetLinkType(), settings.GetLinkParam());
  if (link == nullptr || !std::isfinite(mean)) return false;
  uint32_t status = 0;
  intercept = link->Link(mean, &status);
  return IsUsableLinkValue(intercept, status);
}

} // namespace

QVROmnibusTest::QVROmnibusTest(const QVR::QVRSettings& settings) : fSettings(settings) {
  if (!settings.IsValid()) fStatus = QVRStatus(ErrorCode::InvalidSettings, false);
}

bool QVROmnibusTest::NullMultinomial(QVROptimizerForQVRM& fit, double& logLikelihood, int32_t& nParams) {
  QVRDesignMatrix& design = fit.GetDesignMatrix();
  const int32_t t = design.GetNThresholds();
  std::vector<double> beta(static_cast<size_t>(design.GetParamSize()), 0.0);
  const std::vector<double>& init = fSettings.GetInitParams();
  if (static_cast<int32_t>(init.size()) >= t && t > 0) {
    std::copy(init.begin(), init.begin() + t, beta.begin());
  } else {
    QVRPreStatFactory preStat(design);
    QVRStatus status;
    if (preStat.MultinomialInitialBeta(status).IsError()) {
      fStatus = status;
      return false;
    }
    std::copy(preStat.GetBeta().begin(), preStat.GetBeta().begin() + t, beta.begin());
  }
  // With effect coefficients 0 the thresholds are the same on the
  // transformed and the original scale.
  QVRSecondPostStatFactory pass(design);
  QVRStatus status;
  pass.Compute(status, beta, 1.0);
  if (status.IsError() || MCMV::IsMissing(pass.GetLogLikelihood())) {
    fStatus = QVRStatus(ErrorCode::InternalError, false);
    return false;
  }
  logLikelihood = pass.GetLogLikelihood();
  nParams = t;
  return true;
}

bool QVROmnibusTest::NullFitted(QVROptimizerForQVRM& fit, double& logLikelihood, int32_t& nParams) {
  QVR::QVRSettings nullSettings = MakeNestedModelSettings(fSettings, 0);
  // A null model without intercept has no parameter and nothing to transform.
  if (!fSettings.GetIntercept()) nullSettings.SetDataTransform(false);
  const std::vector<double>& init = fSettings.GetInitParams();
  if (!init.empty()) {
    std::vector<double> nullInit;
    if (fSettings.GetIntercept()) nullInit.push_back(init.front());
    if (IsScaleEstimated(fSettings) && init.size() > 1) nullInit.push_back(init.back());
    nullSettings.SetInitParams(nullInit);
  } else if (double intercept = 0.0; ClosedFormNullStart(fSettings, fit.GetDesignMatrix(), intercept)) {
    nullSettings.SetInitParams({intercept});
  }
  MCCommon::MultiPassRecordIter* iterator = fit.GetDesignMatrix().GetIterator();
  QVRDesignMatrix design(nullSettings);
  QVRStatus status;
  if (iterator == nullptr || !iterator->NewPass() || design.ReadRecords(status, iterator).IsError()) {
    fStatus = status.IsError() ? status : QVRStatus(ErrorCode::InternalError, false);
    fbInitModelFailed = true;
    return false;
  }
  QVROptimizerForQVRM nullFit(design);
  nullFit.ClearListener();
  nullFit.Fit(status);
  if (status.IsError() || nullFit.AllRecordsInvalid()) {
    fStatus = nullFit.AllRecordsInvalid() ? QVRStatus(ErrorCode::AllInvalidRecordsForLinkFunction, false) : status;
    fbInitModelFailed = true;
    return false;
  }
  if (!(nullFit.GetScale() > 0.0)) {
    fStatus = QVRStatus(ErrorCode::ScaleIsZero, false);
    return false;
  }
  nullFit.PostEstimation(status, DevianceOrPearsonScale(fSettings), fit.GetScale());
  if (status.IsError()) {
    fStatus = status;
    fbInitModelFailed = true;
    return false;
  }
  if (nullFit.HasInvalidRecords()) fStatus = QVRStatus(ErrorCode::InvalidRecordsForLinkFunction, true);
  logLikelihood = FitLogLikelihood(nullFit);
  if (MCMV::IsMissing(logLikelihood)) {
    fStatus = QVRStatus(ErrorCode::InternalError, false);
    return false;
  }
  nParams = nullFit.GetNNonRedundant();
  return true;
}

QVRStatus& QVROmnibusTest::Compute(QVRStatus& status, QVROptimizerForQVRM& fit) {
  fValue = fPValue = fDF = fNullLogLikelihood = MCMV::gMissingValue;
  fbInitModelFailed = false;
  if (fStatus.IsError() && fStatus.HasCode(ErrorCode::InvalidSettings)) return status = fStatus;
  fStatus = QVRStatus();
  const double l1 = FitLogLikelihood(fit);
  if (MCMV::IsMissing(l1)) return status = fStatus = QVRStatus(ErrorCode::InternalError, false);
  double l0 = MCMV::gMissingValue;
  int32_t p0 = 0;
  const bool ok = fit.GetDesignMatrix().IsMultinomial() ? NullMultinomial(fit, l0, p0) : NullFitted(fit, l0, p0);
  if (!ok) return status = fStatus;
  fNullLogLikelihood = l0;
  const double value = 2.0 * (l1 - l0);
  if (value < 0.0) return status = fStatus = QVRStatus(ErrorCode::OmnibusStatNegative, true);
  fValue = value;
  fDF = fit.GetNNonRedundant() - p0;
  fPValue = MCDistFun::UpperCdfChi(value, fDF);
  return status = fStatus;
}

void QVROmnibusTest::Display(const MCComponentDisplay::DisplayContext& display) const {
  display.DisplayStart("QVROmnibusTest");
  display.DisplayD("Test value", fValue);
  display.DisplayD("Test p-value", fPValue);
  display.DisplayD("Degrees of freedom", fDF);
  display.DisplayB("Initial model failed indicator", fbInitModelFailed);
  display.DisplayI("Status", fStatus.GetCode());
  display.DisplayEnd("QVROmnibusTest");
}
