/*
 * Computes the casewise scores of a fitted model for one record at a time. Create, or the setters,
 * load β, the covariances, φ, k and the count of non-redundant parameters. β must come before
 * SetScoreType, which checks its length and must succeed before ScoreRecord will score. ScoreBasic
 * builds the sparse design vector and the row, then fills η, its standard error, μ, the mean
 * interval, the predicted category and the raw and Pearson residuals, or per-threshold values for
 * the ordinal multinomial. ScoreExtended reuses the per-case state those leave (π, the response,
 * both residuals and the cached x′Σx) for the leverage, the deviance-based, standardized and
 * likelihood residuals and Cook's distance.
 */
#include "inference/scores/QVRScoreStats.h"

#include <algorithm>
#include <cmath>

#include "engine/design/QVRDesignMatrix.h"
#include "engine/settings/QVRSettings.h"
#include "host/math/MCDistFun.h"
#include "host/math/MCMV.h"
#include "inference/scores/QVRScoreType.h"

using QVR::ErrorCode;
using QVR::QVRStatus;

namespace {

constexpr double kMissing = MCMV::gMissingValue;

// NaN counts as missing too, since value != value holds only for NaN.
bool IsMissing(double value) { return MCMV::IsMissing(value) || value != value; }

// 3.0 passes; 2.5 and any missing value fail.
bool IsWhole(double value) { return !IsMissing(value) && std::floor(value) == value; }

// Returns 0 for zero, so a zero raw residual gives zero signed residuals.
double Sign(double value) { return value > 0.0 ? 1.0 : (value < 0.0 ? -1.0 : 0.0); }

} // namespace

QVRScoreStats::QVRScoreStats(const QVR::QVRSettings& settings, const QVRDesignMatrix& design)
    : fSettings(settings),
      fDesign(design),
      fFamily(settings, design.GetSumWeights()),
      fCase(design),
      fZ(MCDistFun::IdfNorm(0.5 * settings.GetCILevel() + 0.5, 0.0, 1.0)),
      fbGEE(settings.IsGEE()),
      fbMultinomial(design.IsMultinomial()),
      fbEventsTrials(settings.IsBinomialEventsTrials()),
      fbBinomialSingle(settings.IsBinomialSingle()),
      fShift(design.GetResponseShift()) {
  // Reserved once to the design's row size, so that reading rows case after case need not grow it.
  fRow.fvEffectValues.reserve(static_cast<size_t>(design.GetRowSize()));
}

void QVRScoreStats::SetCovariance(const MCSymMatrix& covariance) {
  // A covariance is kept only when its order equals the parameter count and is positive. Otherwise
  // the flag is cleared and any earlier matrix is no longer read.
  fbHasCovariance = covariance.GetNRows() == fDesign.GetParamSize() && covariance.GetNRows() > 0;
  if (fbHasCovariance) fCovariance = covariance;
}

void QVRScoreStats::SetLeverageCovariance(const MCSymMatrix& covariance) {
  fbHasLeverageCovariance = covariance.GetNRows() == fDesign.GetParamSize() && covariance.GetNRows() > 0;
  if (fbHasLeverageCovariance) fLeverageCovariance = covariance;
}

QVRStatus& QVRScoreStats::SetScoreType(QVRStatus& status, int32_t type) {
  using namespace QVRScoreType;
  // Validation is reset first, so a rejected type leaves the scorer unable to score until a valid
  // type is set; each rejection returns NoScoreSettings.
  fType = type;
  fbValidated = false;
  status = QVRStatus(ErrorCode::NoScoreSettings, false);
  // The type is a bit mask: it must be positive and use only bits within kAll.
  if (type <= 0 || (type & ~kAll) != 0) return status;
  // GEE scoring takes no extended statistic. Statistics that need the covariance are refused
  // without one, and Cook's distance also needs at least one non-redundant parameter.
  if (fbGEE && (type & kExtended) != 0) return status;
  if ((type & kNeedCovariance) != 0 && !fbHasCovariance) return status;
  if (!fbGEE && (type & kNeedCovarianceExtended) != 0 && !fbHasCovariance) return status;
  if (!fbGEE && (type & kCook) != 0 && (!fbHasCovariance || fNNonRedundant < 1)) return status;
  if (fbMultinomial && (type & kPredCategory) != 0 && fDesign.GetResponseCategories().empty()) return status;
  // β must already hold one entry per parameter.
  if (static_cast<int32_t>(fvBeta.size()) != fDesign.GetParamSize()) return status;
  fbValidated = true;
  return status = QVRStatus();
}

// x′Σx is computed at most once per case. ScoreBasic clears the flag, so the basic and extended
// statistics share one value.
double QVRScoreStats::CaseVariance() {
  if (!fbVarianceDone) {
    fVariance = fbHasCovariance ? fCase.Quadratic(fCovariance) : kMissing;
    fbVarianceDone = true;
  }
  return fVariance;
}

// A nonzero link status or a missing result means no mean: the mean is set to missing and false is
// returned.
bool QVRScoreStats::InverseLink(double value, double& mean) const {
  uint32_t status = 0;
  mean = fFamily.fpLink->InverseLink(value, &status);
  if (status != 0 || IsMissing(mean)) {
    mean = kMissing;
    return false;
  }
  return true;
}

// Maps η ± zσ through the inverse link and scales both ends by the trials. The ends are sorted,
// since a decreasing link swaps them. For example, η = 0 and SE = 1 with z = 1.96 under a logit
// inverse link give about 0.123 and 0.877.
void QVRScoreStats::Interval(double eta, double se, double mean, double scale, double& lower, double& upper) const {
  lower = upper = kMissing;
  if (IsMissing(se) || IsMissing(scale)) return;
  double a = kMissing;
  double b = kMissing;
  const bool hasA = InverseLink(eta - fZ * se, a);
  const bool hasB = InverseLink(eta + fZ * se, b);
  if (hasA && hasB) {
    lower = std::min(a, b) * scale;
    upper = std::max(a, b) * scale;
  } else if (hasA || hasB) {
    // A lone end lies on one side of the prediction.
    const double end = hasA ? a : b;
    // Without a mean to compare with, a lone end is taken as the lower one.
    if (IsMissing(mean) || end < mean) {
      lower = end * scale;
    } else {
      upper = end * scale;
    }
  }
}

// Sets fTrials and fY for the residuals. On false, fY stays missing and fTrials stays 1.
bool QVRScoreStats::ReadResponse() {
  using QVR::DistributionType;
  fTrials = 1.0;
  fY = kMissing;
  if (fbEventsTrials) {
    const double n = fRow.fTrials;
    const double events = fRow.fEvents;
    // Events/trials need a positive whole number of trials and whole events from 0 to n: 3 of 5
    // passes, while 6 of 5 or 2.5 of 5 fail.
    if (!IsWhole(n) || !(n > 0.0) || !IsWhole(events) || events < 0.0 || events > n) return false;
    fTrials = n;
    fY = events;
    return true;
  }
  const double y = fRow.fDependent;
  if (IsMissing(y)) return false;
  switch (fSettings.GetDistType()) {
    case DistributionType::Binomial:
      // A single-trial binomial response must be 0 or 1. It is recoded by the settings and not
      // shifted.
      if (y != 0.0 && y != 1.0) return false;
      fY = fSettings.TransformResponse(y);
      return true;
    case DistributionType::Poisson:
    case DistributionType::NegativeBinomial:
      if (!IsWhole(y) || y < 0.0) return false;
      break;
    case DistributionType::Gamma:
    case DistributionType::InverseGaussian:
      if (!(y > 0.0)) return false;
      break;
    case DistributionType::Tweedie:
      if (!(y >= 0.0)) return false;
      break;
    case DistributionType::Normal:
    case DistributionType::OrdinalMultinomial:
      break;
  }
  // Every other family gets the response shift, the same shift that ScoreScalar adds to the
  // offset.
  fY = y + fShift;
  return true;
}

QVRStatus& QVRScoreStats::ScoreBasic(QVRStatus& status, const MCCommon::Record& record, QVRScoreOutput& output) {
  // Per-case state is cleared before any check, so a failed case leaves nothing behind for
  // ScoreExtended or the next case.
  output.Reset(fbMultinomial ? QVRScoreOutput::Kind::Multinomial : QVRScoreOutput::Kind::Scalar);
  fbVarianceDone = false;
  fbResponseValid = false;
  fProbability = fRawResidual = fPearson = kMissing;
  if (!fbValidated) return status = QVRStatus(ErrorCode::NoScoreSettings, false);
  // The record must reach the highest variable index the settings use.
  if (record.Size() <= fSettings.GetMaxVarIndex()) return status = QVRStatus(ErrorCode::InvalidRecords, true);

  // The case's factor values, then its row (covariates, offset, response).
  const QVRCaseDesign::Result formed = fCase.Build(record);
  if (formed == QVRCaseDesign::Result::UnusedCategory)
    return status = QVRStatus(ErrorCode::CaseWithUnusedCategory, true);
  // Build runs before the row, so an unused category is reported first. A warning from reading the
  // row is returned as GetRow set it.
  if (fDesign.GetRow(status, record, fRow, true).IsWarning()) return status;
  // A combination that could not be formed is reported only after the row was read without
  // warning.
  if (formed != QVRCaseDesign::Result::OK) return status = QVRStatus(ErrorCode::ScoringFailed, true);

  const bool scored = fbMultinomial ? ScoreMultinomial(output) : ScoreScalar(output);
  return status = scored ? QVRStatus() : QVRStatus(ErrorCode::ScoringFailed, true);
}

bool QVRScoreStats::ScoreScalar(QVRScoreOutput& output) {
  using namespace QVRScoreType;
  // The response shift is added to the offset as well.
  const double offset = fRow.fOffset + fShift;
  if (IsMissing(offset)) return false;
  const double eta = fCase.Dot(fvBeta) + offset;
  if (IsMissing(eta) || !std::isfinite(eta)) return false;
  output.fXBPred = eta;

  const double variance = Wants(kXBStdError | kMeanInterval) ? CaseVariance() : kMissing;
  // A negative variance gives a zero standard error rather than a missing one.
  const double se = IsMissing(variance) ? kMissing : (variance < 0.0 ? 0.0 : std::sqrt(variance));
  if (Wants(kXBStdError)) output.fXBStdError = se;

  fbResponseValid = ReadResponse();
  // The mean: π, times the trials of an events/trials case (a positive whole number).
  double n = 1.0;
  // Without a valid response, the row's own trial count is still tried, so μ can exist even when
  // the events are unusable.
  if (fbEventsTrials) {
    n = fbResponseValid ? fTrials : fRow.fTrials;
    if (!IsWhole(n) || !(n > 0.0)) n = kMissing;
  }
  double pi = kMissing;
  const bool hasPi = InverseLink(eta, pi);
  fProbability = pi;
  // μ = π·n: π = 0.2 with 10 trials gives μ = 2, and the interval ends are scaled by the same n.
  const double mu = hasPi && !IsMissing(n) ? pi * n : kMissing;
  output.fMeanPred = mu;
  if (Wants(kMeanInterval)) Interval(eta, se, pi, n, output.fMeanLower, output.fMeanUpper);

  if (Wants(kPredCategory) && fbBinomialSingle && hasPi) {
    // π is the probability of the event, the category that is not the reference.
    const double event = fSettings.TransformResponse(1.0) == 1.0 ? 1.0 : 0.0;
    output.fPredictedCategory = pi < 0.5 ? 1.0 - event : event;
  }

  // Without a usable response or mean the case still counts as scored; only the residuals stay
  // missing.
  if (!fbResponseValid || IsMissing(mu)) return true;
  fRawResidual = fY - mu;
  double omega = fRow.fOmegaWeight;
  double v = kMissing;
  if (fbEventsTrials) {
    // V = (1 − μ/n)μ with the weight ω/n (the row's omega weight holds ω n).
    v = (1.0 - pi) * mu;
    omega /= n;
  } else {
    v = fFamily.fpVariance->Variance(mu);
  }
  // A zero residual gives a zero Pearson residual even when the weight or the variance is
  // unusable.
  if (fRawResidual == 0.0) {
    fPearson = 0.0;
  } else if (!IsMissing(omega) && omega > 0.0 && !IsMissing(v) && v > 0.0) {
    // r = (y − μ)√(ω/V): y = 3, μ = 2, V = 2 and ω = 1 give about 0.707.
    fPearson = fRawResidual * std::sqrt(omega / v);
  }
  if (Wants(kResidual)) output.fResidual = fRawResidual;
  if (Wants(kPearson)) output.fPearsonResidual = fPearson;
  return true;
}

bool QVRScoreStats::ScoreMultinomial(QVRScoreOutput& output) {
  using namespace QVRScoreType;
  // Unlike the scalar case, the offset is not shifted.
  const double offset = fRow.fOffset;
  if (IsMissing(offset)) return false;
  const double location = fCase.Dot(fvBeta) + offset;
  if (IsMissing(location) || !std::isfinite(location)) return false;
  const int32_t t = fDesign.GetNThresholds();
  const bool wantSE = Wants(kXBStdError | kMeanInterval);
  const double variance = wantSE ? CaseVariance() : kMissing;

  // η_j = θ_j − s; Var(η_j) = Σ_jj − 2 Σ_j·x + x′Σx.
  double previous = 0.0;
  double best = -1.0;
  int32_t bestCategory = -1;
  for (int32_t j = 0; j < t; ++j) {
    // The thresholds are the first t entries of β.
    const double eta = fvBeta[static_cast<size_t>(j)] - location;
    double se = kMissing;
    if (wantSE && !IsMissing(variance)) {
      // fCovariance is read here only when CaseVariance was not missing, which requires a
      // covariance to have been set.
      const double v = fCovariance.GetElem(j, j) - 2.0 * fCase.CrossRow(fCovariance, j) + variance;
      se = v < 0.0 ? 0.0 : std::sqrt(v);
    }
    double gamma = kMissing;
    const bool hasGamma = InverseLink(eta, gamma);
    if (Wants(kXBPred)) output.fvXBPred.push_back(eta);
    if (Wants(kXBStdError)) output.fvXBStdError.push_back(se);
    if (Wants(kMeanPred)) output.fvMeanPred.push_back(gamma);
    if (Wants(kMeanInterval)) {
      double lower = kMissing;
      double upper = kMissing;
      Interval(eta, se, gamma, 1.0, lower, upper);
      output.fvMeanLower.push_back(lower);
      output.fvMeanUpper.push_back(upper);
    }
    // Category probabilities are the steps of the cumulative ones; a
    // cumulative probability that cannot be computed repeats the one below.
    const double cumulative = hasGamma ? gamma : previous;
    // Cumulative 0.3 then 0.7 gives steps 0.3 and 0.4. With t = 2, the top category gets 1 − 0.7 =
    // 0.3, so category 1 wins.
    const double probability = cumulative - previous;
    if (probability > best) {
      best = probability;
      bestCategory = j;
    }
    previous = cumulative;
  }
  // The top category's probability is 1 minus the last cumulative one, and it too must be strictly
  // larger to win.
  if (1.0 - previous > best) bestCategory = t;
  // Ties go to the lower category (the first in the response order).
  const std::vector<int32_t>& categories = fDesign.GetResponseCategories();
  // bestCategory indexes the response category codes; when it falls outside them, no category is
  // predicted.
  if (Wants(kPredCategory) && bestCategory >= 0 && bestCategory < static_cast<int32_t>(categories.size()))
    output.fPredictedCategory = categories[static_cast<size_t>(bestCategory)];
  return true;
}

QVRStatus& QVRScoreStats::ScoreAll(QVRStatus& status, const MCCommon::Record& record, QVRScoreOutput& output) {
  // Extended statistics follow only a basic pass that returned OK, and never for the multinomial.
  if (ScoreBasic(status, record, output).IsOK() && !fbMultinomial && Wants(QVRScoreType::kExtended))
    ScoreExtended(output);
  return status;
}

std::unique_ptr<QVRScoreStats> QVRScoreStats::Create(const QVR::QVRSettings& settings, const QVRDesignMatrix& design,
                                                     const std::vector<double>& beta, const MCSymMatrix* covariance,
                                                     double phi, double k, int32_t p,
                                                     const MCSymMatrix* leverageCovariance) {
  // k is passed on only for the negative binomial; the score type is not set here.
  auto scorer = std::make_unique<QVRScoreStats>(settings, design);
  scorer->SetParameters(beta);
  if (covariance != nullptr) scorer->SetCovariance(*covariance);
  if (leverageCovariance != nullptr) scorer->SetLeverageCovariance(*leverageCovariance);
  scorer->SetScale(phi);
  if (settings.GetDistType() == QVR::DistributionType::NegativeBinomial) scorer->SetK(k);
  scorer->SetNNonRedundant(p);
  return scorer;
}

QVRStatus& QVRScoreStats::ScoreRecord(QVRStatus& status, const MCCommon::Record& record, QVRScoreOutput* output,
                                      const int32_t* scoreType) {
  // A type passed in replaces the stored one, and a rejection is returned as InvalidScoreType.
  if (scoreType != nullptr && SetScoreType(status, *scoreType).IsError())
    return status = QVRStatus(ErrorCode::InvalidScoreType, false);
  if (!IsScoreTypeValid()) return status = QVRStatus(ErrorCode::NoScoreSettings, false);
  if (output == nullptr) return status = QVRStatus(ErrorCode::InternalError, false);
  // GEE scoring stops at the basic statistics.
  return fbGEE ? ScoreBasic(status, record, *output) : ScoreAll(status, record, *output);
}

void QVRScoreStats::ScoreExtended(QVRScoreOutput& output) {
  using namespace QVRScoreType;
  // w = ω/(φ V g′²) at π (the mean per trial for events/trials, whose
  // trials are known only with a valid response).
  const double omega = fRow.fOmegaWeight;
  double w = kMissing;
  const double pi = fProbability;
  // The weight needs π, a positive ω and a positive φ, and for events/trials a valid response.
  if (!IsMissing(pi) && (fbResponseValid || !fbEventsTrials) && !IsMissing(omega) && omega > 0.0 && fPhi > 0.0) {
    const double v = fFamily.fpVariance->Variance(pi);
    uint32_t linkStatus = 0;
    const double g1 = fFamily.fpLink->Derivative(pi, &linkStatus);
    // w = ω/(φ V(π) g′(π)²): ω = 1, φ = 1, V = 0.25 and g′ = 4 (a logit at π = 0.5) give w = 0.25.
    if (linkStatus == 0 && !IsMissing(v) && v != 0.0 && !IsMissing(g1) && g1 != 0.0) w = omega / fPhi / v / (g1 * g1);
  }
  // The leverage covariance is used when set; otherwise the cached x′Σx is used.
  const double variance = fbHasLeverageCovariance ? fCase.Quadratic(fLeverageCovariance) : CaseVariance();
  double h = kMissing;
  // h = w x′Σx, clamped into [0, 1].
  if (!IsMissing(w) && !IsMissing(variance)) h = std::min(1.0, std::max(0.0, w * variance));
  // s = 1/√(φ(1 − h)) standardizes both residuals; h = 1 leaves it missing.
  const double s = !IsMissing(h) && h < 1.0 && fPhi > 0.0 ? std::sqrt(1.0 / ((1.0 - h) * fPhi)) : kMissing;

  // The deviance residual from the case's contribution to the deviance.
  double devianceResidual = kMissing;
  if (fbResponseValid && !IsMissing(fRawResidual)) {
    double y = fY;
    double mean = output.fMeanPred;
    // For events/trials the deviance compares the proportion y/n with π.
    if (fbEventsTrials) {
      y = fY / fTrials;
      mean = pi;
    } else if (fbBinomialSingle) {
      mean = pi;
    }
    IQVRDevianceFunc& deviance = *fFamily.fpDeviance;
    // Reset before the single record, so no state from an earlier case remains.
    deviance.Reset();
    const double d = deviance.AddRecord(mean, y, 1.0, omega, 1.0);
    // The sign of y − μ times √d; a negative or missing d leaves the deviance residual missing.
    if (!IsMissing(d) && d >= 0.0) devianceResidual = Sign(fRawResidual) * std::sqrt(d);
  }
  const double stdPearson = !IsMissing(fPearson) && !IsMissing(s) ? fPearson * s : kMissing;
  const double stdDeviance = !IsMissing(devianceResidual) && !IsMissing(s) ? devianceResidual * s : kMissing;

  if (Wants(kLeverage)) output.fLeverage = h;
  if (Wants(kDeviance)) output.fDevianceResidual = devianceResidual;
  if (Wants(kStdPearson)) output.fStdPearsonResidual = stdPearson;
  if (Wants(kStdDeviance)) output.fStdDevianceResidual = stdDeviance;
  if (Wants(kLikelihood) && !IsMissing(stdPearson) && !IsMissing(stdDeviance)) {
    // √(h r_P² + (1 − h) r_D²) from the standardized residuals, carrying the sign of y − μ; a
    // negative radicand leaves it missing.
    const double radicand = h * stdPearson * stdPearson + (1.0 - h) * stdDeviance * stdDeviance;
    if (radicand == 0.0) {
      output.fLikelihoodResidual = 0.0;
    } else if (radicand > 0.0) {
      output.fLikelihoodResidual = Sign(fRawResidual) * std::sqrt(radicand);
    }
  }
  if (Wants(kCook) && !IsMissing(h) && h < 1.0 && fNNonRedundant >= 1) {
    // Zero leverage or a zero residual gives distance 0 without needing the other value.
    if (h == 0.0 || stdPearson == 0.0) {
      output.fCookDistance = 0.0;
    } else if (!IsMissing(stdPearson)) {
      // r_P² h/((1 − h) p): r_P = 2, h = 0.2 and p = 4 give 4·0.2/0.8/4 = 0.25.
      output.fCookDistance = stdPearson * stdPearson * h / (1.0 - h) / fNNonRedundant;
    }
  }
}
