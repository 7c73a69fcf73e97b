// Casewise scores of a fitted model: for one case at a time the linear
// predictor η = x′β + offset with its standard error √(x′Σx), the predicted
// mean μ = g⁻¹(η) with the interval (g⁻¹(η − z SE), g⁻¹(η + z SE)), the
// predicted category, the raw and Pearson residuals (ScoreBasic), and for a
// model of independent cases the leverage, the deviance residual, the
// standardized Pearson and deviance residuals, the likelihood residual and
// Cook's distance (ScoreAll). For the ordinal multinomial the predictions
// come per threshold (the cumulative predictors θ_j − x′β and cumulative
// probabilities) with the category of largest probability.
//
// Everything is on the original scale of the data: β and Σ are the reported
// estimates and covariance, x is formed from the record (QVRCaseDesign).
// The scorer takes them through its setters, so that a repeated-measures
// model scores with its own covariance: it calls ScoreBasic, and a score
// type with an extended statistic is refused for it.
//
// Conventions (n the trials of an events/trials case, π = g⁻¹(η)):
//  - events/trials: μ = nπ and the raw residual is events − nπ; the
//    design row's omega weight there is ω·n, which is how n enters the
//    Pearson residual r·√(ω_row/n / ((1 − π)nπ)) and the weight below;
//  - a single binomial dependent: y is the event indicator (1 for the
//    category that is not the reference), μ = π;
//  - Pearson residual r·√(ω/V(μ)); the frequency weight never enters a
//    casewise statistic (it counts copies of the case);
//  - weight w = ω/(φ V(π) g′(π)²), leverage h = w x′Σx clipped to [0, 1],
//    Σ the model-based covariance (the hat matrix belongs to the
//    information) when the reported one is the robust estimator;
//  - s = 1/√((1 − h)φ), standardized residuals r_P s and r_D s;
//  - likelihood residual sign(r)√(h r_SP² + (1 − h) r_SD²);
//  - Cook's distance r_SP² h/((1 − h) p), p the non-redundant parameters.
// A response the distribution cannot take (missing, a fractional count, a
// non-positive gamma response, ...) leaves the residuals missing and the
// predictions in place; any other quantity that cannot be computed (a zero
// variance, a leverage of 1, a failed inverse link) leaves its field
// missing.
//
// Per case the scorer allocates nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/design/QVRDesignMatrixRow.h"
#include "engine/passes/QVRStatFactoryFamily.h"
#include "engine/settings/QVRStatus.h"
#include "host/math/MCRecord.h"
#include "host/math/MCSymMatrix.h"
#include "inference/scores/QVRCaseDesign.h"
#include "inference/scores/QVRScoreOutput.h"

class QVRDesignMatrix;
namespace QVR {
class QVRSettings;
}

class QVRScoreStats {
 public:
  // The design matrix must have read the fit's records; both must outlive
  // the scorer.
  QVRScoreStats(const QVR::QVRSettings& settings, const QVRDesignMatrix& design);
  // A scorer of a fitted model: the estimates β (original scale), their
  // covariance (null: none), the scale φ, k (used for the negative binomial
  // only), the number p of non-redundant parameters, and the model-based
  // covariance for the leverage (null: the covariance itself).
  static std::unique_ptr<QVRScoreStats> Create(const QVR::QVRSettings& settings, const QVRDesignMatrix& design,
                                               const std::vector<double>& beta, const MCSymMatrix* covariance,
                                               double phi, double k, int32_t p,
                                               const MCSymMatrix* leverageCovariance = nullptr);

  // The model, given before the score type: the estimates (p values,
  // original scale), their covariance (p × p; a matrix of another order
  // counts as none), the scale φ (1 until set), the negative binomial k, and
  // the number of non-redundant parameters.
  void SetParameters(const std::vector<double>& beta) { fvBeta = beta; }
  void SetCovariance(const MCSymMatrix& covariance);
  // The covariance the leverage w x′Σx is formed with when it is not the
  // one above (the model-based covariance beside a robust one); a matrix of
  // another order is ignored.
  void SetLeverageCovariance(const MCSymMatrix& covariance);
  void SetScale(double phi) { fPhi = phi; }
  void SetK(double k) { fFamily.SetK(k); }
  void SetNNonRedundant(int32_t p) { fNNonRedundant = p; }
  // The statistics to compute (QVRScoreType bits). NoScoreSettings (error)
  // when the type is not positive, holds an unknown bit, asks a
  // repeated-measures model for an extended statistic, asks for a statistic
  // without the covariance it needs (Cook's distance also needs p ≥ 1) or
  // for the predicted category of an ordinal model without categories.
  QVR::QVRStatus& SetScoreType(QVR::QVRStatus& status, int32_t type);
  bool IsScoreTypeValid() const { return fbValidated; }

  // The scores of one record into `output`. Errors: NoScoreSettings without
  // an accepted type. Warnings, leaving every field missing:
  // CaseWithUnusedCategory (a factor value with no cases in the fit),
  // InvalidRecords (a missing covariate or offset value), ScoringFailed (η
  // cannot be formed).
  QVR::QVRStatus& ScoreBasic(QVR::QVRStatus& status, const MCCommon::Record& record, QVRScoreOutput& output);
  // ScoreBasic, then the extended statistics (not for the ordinal multinomial).
  QVR::QVRStatus& ScoreAll(QVR::QVRStatus& status, const MCCommon::Record& record, QVRScoreOutput& output);
  // A component's scoring of one record: a given type is set first (the
  // error InvalidScoreType when it is refused), then ScoreAll, or ScoreBasic
  // for a repeated-measures model; NoScoreSettings without an accepted
  // type, InternalError without an output.
  QVR::QVRStatus& ScoreRecord(QVR::QVRStatus& status, const MCCommon::Record& record, QVRScoreOutput* output,
                              const int32_t* scoreType);

 private:
  bool Wants(int32_t bits) const { return (fType & bits) != 0; }
  // x′Σx of the current case, computed once.
  double CaseVariance();
  // False when η (the location of the multinomial) cannot be formed.
  bool ScoreScalar(QVRScoreOutput& output);
  bool ScoreMultinomial(QVRScoreOutput& output);
  void ScoreExtended(QVRScoreOutput& output);
  // The response of the current row as the residuals read it, or false when
  // the distribution cannot take it.
  bool ReadResponse();
  // g⁻¹(value); false when it cannot be computed.
  bool InverseLink(double value, double& mean) const;
  // One interval end pair into lower/upper, scaled by `scale`; an end that
  // cannot be computed stays missing (a lone end goes to the side of `mean`).
  void Interval(double eta, double se, double mean, double scale, double& lower, double& upper) const;

  const QVR::QVRSettings& fSettings;
  const QVRDesignMatrix& fDesign;
  QVRStatFactoryFamily fFamily;
  QVRCaseDesign fCase;
  std::vector<double> fvBeta;
  MCSymMatrix fCovariance;
  bool fbHasCovariance = false;
  MCSymMatrix fLeverageCovariance;
  bool fbHasLeverageCovariance = false;
  double fPhi = 1.0;
  double fZ;
  int32_t fNNonRedundant = 0;
  int32_t fType = 0;
  bool fbValidated = false;
  const bool fbGEE;
  const bool fbMultinomial;
  const bool fbEventsTrials;
  const bool fbBinomialSingle;
  const double fShift;

  // The current case.
  QVRDesignMatrixRow fRow;
  double fVariance = MCMV::gMissingValue;  // x′Σx
  bool fbVarianceDone = false;
  double fY = MCMV::gMissingValue;         // the response as the residuals read it
  double fTrials = 1.0;                    // n (events/trials), else 1
  bool fbResponseValid = false;
  double fProbability = MCMV::gMissingValue;  // π = g⁻¹(η)
  double fRawResidual = MCMV::gMissingValue;
  double fPearson = MCMV::gMissingValue;
};
