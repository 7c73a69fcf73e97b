/*
 * Computes the statistics that follow a fitted β: the deviance, the Pearson chi-square and the
 * log-likelihood's non-kernel constant, plus a count of records or subpopulations whose terms
 * could not be formed. Compute makes one pass over the design-matrix rows, adding the constant for
 * non-multinomial records and, for ungrouped responses, their deviance and Pearson terms. Grouped
 * responses (single-trial binomial or multinomial) instead add one term per subpopulation after
 * the pass, through AddGrouped. ComputeConstant makes only the constant pass. Both reset the
 * family's accumulators first, so each call starts from zero and overwrites the stored results.
 */
#include "engine/QVRPostStatFactory.h"

#include "engine/QVRDesignMatrix.h"
#include "engine/QVRSettings.h"
#include "host/math/MCMV.h"
#include "host/math/MCStopProcessor.h"

using QVR::ErrorCode;
using QVR::QVRStatus;

QVRPostStatFactory::QVRPostStatFactory(QVRDesignMatrix& designMatrix)
    : fDesignMatrix(designMatrix),
      fSettings(designMatrix.GetSettings()),
      fFamily(designMatrix.GetSettings(), designMatrix.GetSumWeights()),
      fbBinomialSingle(designMatrix.GetSettings().IsBinomialSingle()) {
  // The multinomial accumulator is made only for a complete family; it is given one more than the
  // number of thresholds, for example 3 for 2 thresholds.
  if (designMatrix.IsMultinomial() && fFamily.IsComplete()) {
    fpAccumPost = std::make_unique<QVRAccumStatsPost>(fFamily.fpLink.get(), fFamily.fpDeviance.get(),
                                                      fFamily.fpPearson.get(), designMatrix.GetNThresholds() + 1,
                                                      designMatrix.GetParamSize());
  }
}

bool QVRPostStatFactory::AddGrouped(const QVRDesignMatrixRow& row, const double* beta,
                                    const std::vector<double>& weights, double total) {
  // Multinomial subpopulations go to the accumulator; otherwise η = offset + Σ xβ is inverted, and
  // 1.0 is passed where Compute passes the record's frequency weight.
  if (fpAccumPost) return fpAccumPost->Add(row, beta, weights.data(), total);
  // Binomial subpopulation: proportion y of N = Σ f ω trials.
  double eta = row.fOffset;
  for (size_t j = 0; j < row.fvEffectValues.size(); ++j) eta += row.fvEffectValues[j] * beta[j];
  uint32_t s = 0;
  const double mu = fFamily.fpLink->InverseLink(eta, &s);
  // A nonzero link status or a missing mean rejects the subpopulation before any term is added.
  if (s != 0 || MCMV::IsMissing(mu)) return false;
  const double v = fFamily.fpVariance->Variance(mu);
  const bool deviance =
      !MCMV::IsMissing(fFamily.fpDeviance->AddRecord(mu, row.fDependent, 1.0, row.fOmegaWeight, 1.0));
  const bool pearson = !MCMV::IsMissing(v) &&
                       !MCMV::IsMissing(fFamily.fpPearson->AddRecord(mu, row.fDependent, v, 1.0, row.fOmegaWeight, 1.0));
  return deviance && pearson;
}

double QVRPostStatFactory::AddConstant(const QVRDesignMatrixRow& row) {
  // For single-trial binomial the transformed response is also passed as the event count; the
  // value is returned so that Compute can reuse it as y.
  const double y = fbBinomialSingle ? fSettings.TransformResponse(row.fDependent) : row.fDependent;
  fFamily.fpLogLike->AddNonKernel(y, row.fFreqWeight, row.fOmegaWeight, row.fTrials,
                                  fbBinomialSingle ? y : row.fEvents);
  return y;
}

QVRStatus& QVRPostStatFactory::ComputeConstant(QVRStatus& status, double phi) {
  status = QVRStatus();
  fConstant = MCMV::gMissingValue;
  // An incomplete family is an internal error, and the constant stays missing.
  if (!fFamily.IsComplete()) return status = QVRStatus(ErrorCode::InternalError, false);
  IQVRLogLikeFunc& logLike = *fFamily.fpLogLike;
  logLike.Reset(phi);
  // As in Compute, the multinomial constant is 0, and no pass is made.
  if (fDesignMatrix.IsMultinomial()) {
    fConstant = 0.0;
    return status;
  }
  MCStopProcessor* stop = fSettings.GetStopProcessor();
  if (!fDesignMatrix.NewPass()) return status = QVRStatus(ErrorCode::NewPass, false);
  // Read errors arrive through status, which is checked after the loop; invalid rows add nothing
  // to the constant.
  while (fDesignMatrix.NextRow(status, fRow)) {
    if (stop != nullptr && stop->IsStopped()) return status = QVRStatus::Cancelled();
    if (!fRow.fbInvalid) AddConstant(fRow);
  }
  if (status.IsError()) return status;
  fConstant = logLike.GetNonKernel();
  return status;
}

QVRStatus& QVRPostStatFactory::Compute(QVRStatus& status, std::span<const double> beta, double phi) {
  status = QVRStatus();
  // Every result is set to missing first, so an early return leaves no value from an earlier call.
  fDeviance = fPearson = fConstant = MCMV::gMissingValue;
  fNInvalid = 0;
  if (!fFamily.IsComplete() || static_cast<int32_t>(beta.size()) != fDesignMatrix.GetParamSize())
    return status = QVRStatus(ErrorCode::InternalError, false);
  IQVRLogLikeFunc& logLike = *fFamily.fpLogLike;
  IQVRDevianceFunc& deviance = *fFamily.fpDeviance;
  IQVRPearsonFunc& pearson = *fFamily.fpPearson;
  logLike.Reset(phi);
  deviance.Reset();
  pearson.Reset();
  // Single-trial binomial and multinomial responses are grouped: their deviance and Pearson terms
  // come from subpopulations, not from records.
  const bool grouped = fbBinomialSingle || fDesignMatrix.IsMultinomial();
  MCStopProcessor* stop = fSettings.GetStopProcessor();

  // Record pass: the log-likelihood constant, and the terms of ungrouped responses.
  if (!fDesignMatrix.NewPass()) return status = QVRStatus(ErrorCode::NewPass, false);
  const double* b = beta.data();
  while (fDesignMatrix.NextRow(status, fRow)) {
    if (stop != nullptr && stop->IsStopped()) return status = QVRStatus::Cancelled();
    if (fRow.fbInvalid) {
      ++fNInvalid;
      continue;
    }
    const double f = fRow.fFreqWeight;
    const double omega = fRow.fOmegaWeight;
    // Individual multinomial records have a multinomial coefficient of 1.
    if (fDesignMatrix.IsMultinomial()) continue;
    const double y = AddConstant(fRow);
    // Grouped records have already added to the constant above, but they add nothing to the
    // deviance or Pearson sums here.
    if (grouped) continue;
    double eta = fRow.fOffset;
    for (size_t j = 0; j < fRow.fvEffectValues.size(); ++j) eta += fRow.fvEffectValues[j] * b[j];
    uint32_t s = 0;
    const double mu = fFamily.fpLink->InverseLink(eta, &s);
    // A record whose mean is unusable counts once in fNInvalid and adds no deviance or Pearson
    // term.
    if (s != 0 || MCMV::IsMissing(mu)) {
      ++fNInvalid;
      continue;
    }
    const double v = fFamily.fpVariance->Variance(mu);
    const bool d = !MCMV::IsMissing(deviance.AddRecord(mu, y, f, omega, 1.0));
    const bool p = !MCMV::IsMissing(v) && !MCMV::IsMissing(pearson.AddRecord(mu, y, v, f, omega, 1.0));
    if (!d || !p) ++fNInvalid;
  }
  if (status.IsError()) return status;

  // Grouped responses: one term per subpopulation.
  if (grouped) {
    double total = 0.0;
    // rowStatus is kept apart from status, so a subpopulation that fails is only counted as
    // invalid and does not fail the whole computation.
    QVRStatus rowStatus;
    for (int32_t i = 0; i < fDesignMatrix.GetNSubpopulations(); ++i) {
      if (stop != nullptr && stop->IsStopped()) return status = QVRStatus::Cancelled();
      if (!fDesignMatrix.GetSubpopulationRow(rowStatus, i, fRow, fvWeights, total).IsOK() ||
          !AddGrouped(fRow, b, fvWeights, total))
        ++fNInvalid;
    }
  }
  // fNInvalid sums invalid rows, unusable records and failed subpopulations; the sums are stored
  // even when it is nonzero.
  fDeviance = deviance.GetSum();
  fPearson = pearson.GetSum();
  fConstant = logLike.GetNonKernel();
  return status;
}
