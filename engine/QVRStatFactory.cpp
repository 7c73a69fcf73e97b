#include "engine/QVRStatFactory.h"

#include <algorithm>

#include "engine/QVRDesignMatrix.h"
#include "engine/QVRLogLikeTweedie.h"
#include "engine/QVRSettings.h"
#include "host/math/MCMV.h"
#include "host/math/MCStopProcessor.h"

using QVR::ErrorCode;
using QVR::QVRStatus;

namespace {

bool StopRequested(const QVR::QVRSettings& settings) {
  MCStopProcessor* stop = settings.GetStopProcessor();
  return stop != nullptr && stop->IsStopped();
}

// A link value usable for the record: computed (status 0) and not missing.
inline bool Usable(double value, uint32_t status) { return status == 0 && !MCMV::IsMissing(value); }

} // namespace

QVRStatFactory::QVRStatFactory(QVRDesignMatrix& designMatrix)
    : fDesignMatrix(designMatrix),
      fSettings(designMatrix.GetSettings()),
      fFamily(designMatrix.GetSettings(), designMatrix.GetSumWeights()),
      fLogLikelihood(MCMV::gMissingValue),
      fbScaleEstimated(::IsScaleEstimated(designMatrix.GetSettings())),
      fbKEstimated(::IsKEstimated(designMatrix.GetSettings())),
      fbCanonical(designMatrix.GetSettings().IsCanonicalLink()),
      fbBinomial(designMatrix.GetSettings().GetDistType() == QVR::DistributionType::Binomial),
      fbBinomialSingle(designMatrix.GetSettings().IsBinomialSingle()),
      fbTweedie(designMatrix.GetSettings().GetDistType() == QVR::DistributionType::Tweedie) {
  if (designMatrix.IsMultinomial() && fFamily.fpLink && fFamily.fpLogLike) {
    fpAccumStats = std::make_unique<QVRAccumStats>(fFamily.fpLink.get(), fFamily.fpLogLike.get(),
                                                   designMatrix.GetNThresholds() + 1, designMatrix.GetParamSize());
  }
}

QVRStatus& QVRStatFactory::PrepareTweedie(QVRStatus& status, double phi) {
  // The series window depends on φ only; it is recomputed when φ changed or
  // was never set.
  auto* tweedie = static_cast<QVRLogLikeTweedie*>(fFamily.fpLogLike.get());
  if (fbTweedieReady && fTweediePhi == phi && tweedie->HasIndexBounds()) return status;
  if (!fDesignMatrix.NewPass()) return status = QVRStatus(ErrorCode::NewPass, false);
  tweedie->Reset(phi);
  tweedie->StartIndexBounds();
  while (fDesignMatrix.NextRow(status, fRow)) tweedie->GatherIndexBounds(fRow.fDependent, fRow.fOmegaWeight);
  if (status.IsError()) return status;
  if (tweedie->ComputeIndexBounds() == QVRTweedieBounds::kNoValidRecord)
    return status = QVRStatus(ErrorCode::AllInvalidRecordsForLinkFunction, false);
  fbTweedieReady = true;
  fTweediePhi = phi;
  return status;
}

QVRStatus& QVRStatFactory::Compute(QVRStatus& status, std::span<const double> beta, double phi, bool expectedHessian,
                                   bool logLikelihoodOnly) {
  status = QVRStatus();
  fSeparation = QVRSeparationStats();
  const int32_t p = fDesignMatrix.GetParamSize();
  if (!fFamily.IsComplete() || static_cast<int32_t>(beta.size()) != p)
    return status = QVRStatus(ErrorCode::InternalError, false);
  fFamily.fpLogLike->Reset(phi);
  if (fbTweedie && PrepareTweedie(status, phi).IsError()) return status;

  fNBadRecords = 0;
  fNValidRecords = 0;
  fLogLikelihood = MCMV::gMissingValue;
  fActive.Build(fDesignMatrix, &fRedundancy);
  const int32_t m = fActive.Size();
  fvX.assign(static_cast<size_t>(m), 0.0);
  // The canonical-link shortcut holds for the exponential families; the
  // cumulative-link multinomial always uses its true observed information.
  const bool observed = !expectedHessian && (fDesignMatrix.IsMultinomial() || !fbCanonical);
  // The cross terms of log φ or log k differ between the two informations
  // whatever the link.
  fbExpectedExtra = expectedHessian;
  if (!logLikelihoodOnly) {
    fGradient.Reset(p, m, phi, HasExtraParameter());
    QVRHessianMatrix::Flags flags;
    flags.fbCanonical = fbCanonical;
    flags.fbExpected = !observed;
    flags.fbNegBinDistribution = fFamily.fbNegBinomial;
    flags.fbNegBinLink = fFamily.fbNegBinLink;
    flags.fLinkParam = fFamily.fbNegBinLink ? fFamily.GetK() : fSettings.GetLinkParam();
    fHessian.Reset(p, m, phi, HasExtraParameter(), flags);
  }
  if (fpAccumStats) fpAccumStats->BeginPass(fActive);

  if (!fDesignMatrix.NewPass()) return status = QVRStatus(ErrorCode::NewPass, false);
  if (StopRequested(fSettings)) return status = QVRStatus::Cancelled();

  const double* b = beta.data();
  while (fDesignMatrix.NextRow(status, fRow)) {
    bool valid = false;
    if (fRow.fbInvalid) {
      valid = false;
    } else if (fpAccumStats) {
      fActive.Gather(fRow.fvEffectValues.data(), fvX.data());
      valid = fpAccumStats->Add(fRow, b, fvX.data(), phi, !observed, logLikelihoodOnly, fGradient, fHessian,
                                fSeparation);
    } else {
      valid = AddRecord(fRow, b, phi, observed, logLikelihoodOnly);
    }
    if (valid) {
      ++fNValidRecords;
    } else {
      ++fNBadRecords;
    }
    if (StopRequested(fSettings)) return status = QVRStatus::Cancelled();
  }
  if (status.IsError()) return status;
  if (fNBadRecords > 0 && fNValidRecords == 0)
    return status = QVRStatus(ErrorCode::AllInvalidRecordsForLinkFunction, false);
  fLogLikelihood = fFamily.fpLogLike->GetKernel();
  if (MCMV::IsMissing(fLogLikelihood)) return status = QVRStatus(ErrorCode::CantBuildModel, false);
  if (!logLikelihoodOnly) {
    fGradient.Finish(fActive);
    fHessian.Finish(fActive);
  }
  return status;
}

bool QVRStatFactory::AddRecord(const QVRDesignMatrixRow& row, const double* beta, double phi, bool observed,
                               bool llOnly) {
  const double* x = row.fvEffectValues.data();
  const size_t n = row.fvEffectValues.size();
  double eta = row.fOffset;
  for (size_t j = 0; j < n; ++j) eta += x[j] * beta[j];

  const IQVRLinkFunc& link = *fFamily.fpLink;
  uint32_t linkStatus = 0;
  const double mu = link.InverseLink(eta, &linkStatus);
  if (!Usable(mu, linkStatus)) return false;
  const double f = row.fFreqWeight;
  const double omega = row.fOmegaWeight;
  const double y = fbBinomialSingle ? fSettings.TransformResponse(row.fDependent) : row.fDependent;
  // A binomial record whose mean is a probability counts as valid even when
  // its terms cannot be formed (the separation case μ = 0 or 1).
  const bool binomialValid = fbBinomial && mu >= 0.0 && mu <= 1.0;
  if (fbBinomialSingle && binomialValid) fSeparation.Update(y == 1.0 ? mu : 1.0 - mu, std::min(mu, 1.0 - mu));

  IQVRLogLikeFunc& logLike = *fFamily.fpLogLike;
  if (MCMV::IsMissing(logLike.AddKernel(y, mu, f, omega))) return binomialValid;
  if (fbNonKernel) logLike.AddNonKernel(y, f, omega, row.fTrials, fbBinomialSingle ? y : row.fEvents);
  if (llOnly) return true;

  const IQVRVarianceFunc& variance = *fFamily.fpVariance;
  const double v = variance.Variance(mu);
  const double dv = variance.VarianceDerivative(mu);
  uint32_t s1 = 0;
  uint32_t s2 = 0;
  const double g1 = link.Derivative(mu, &s1);
  const double g2 = link.SecondDerivative(mu, &s2);
  if (MCMV::IsMissing(v) || MCMV::IsMissing(dv) || !Usable(g1, s1) || !Usable(g2, s2)) return binomialValid;
  if (!(v > 0.0) || g1 == 0.0 || !(phi > 0.0)) return binomialValid;

  double extraD1 = 0.0;
  double extraD2 = 0.0;
  const bool extra = HasExtraParameter();
  if (extra) {
    extraD1 = logLike.ParamDerivative(mu, y, f, omega);
    extraD2 = logLike.ParamSecondDerivative(mu, y, f, omega);
    if (MCMV::IsMissing(extraD1) || MCMV::IsMissing(extraD2)) return binomialValid;
  }

  fActive.Gather(x, fvX.data());
  const double* xJ = fvX.data();
  const double fw = f * omega;
  const double residual = y - mu;
  fGradient.AddScaled(xJ, fw * residual / (v * g1 * phi));
  double w = fw / (phi * v * g1 * g1);
  if (observed) w += fw * residual * (dv * g1 + v * g2) / (phi * v * v * g1 * g1 * g1);
  fHessian.AddRankOne(xJ, w);
  if (extra) {
    // Cross terms of β with log φ or log k. Those proportional to y − μ have
    // expectation 0 (β and the ancillary parameter are orthogonal), and the
    // expected information leaves them out: the expected β block bordered by
    // observed cross terms need not be positive definite away from the
    // maximum, and Fisher scoring then stopped at its first step. Only the
    // negative binomial link's term, which does not involve y, stays. The
    // diagonal element stays the observed curvature in log φ or log k: that
    // one-parameter problem is known exactly at fixed β, and its expected
    // curvature is far too small where φ or k is far from its optimum.
    double c = 0.0;
    if (fbExpectedExtra && !fFamily.fbNegBinLink) {
      c = 0.0;
    } else if (!fFamily.fbNegBinomial) {
      c = -fw * residual / (v * phi * g1);
    } else if (!fFamily.fbNegBinLink) {
      const double k = fFamily.GetK();
      const double km1 = k * mu + 1.0;
      c = -fw * k * residual / (km1 * km1 * phi * g1);
    } else {
      c = fw * mu / phi;
    }
    fGradient.AddExtra(extraD1);
    fHessian.AddExtra(xJ, -c, -extraD2);
  }
  return true;
}

QVRStatus& QVRStatFactory::ComputeScaleTerms(QVRStatus& status, std::span<const double> beta, double phi, double& ll,
                                             double& d1, double& d2) {
  status = QVRStatus();
  ll = d1 = d2 = MCMV::gMissingValue;
  if (!fFamily.IsComplete() || fDesignMatrix.IsMultinomial() ||
      static_cast<int32_t>(beta.size()) != fDesignMatrix.GetParamSize())
    return status = QVRStatus(ErrorCode::InternalError, false);
  IQVRLogLikeFunc& logLike = *fFamily.fpLogLike;
  logLike.Reset(phi);
  if (fbTweedie && PrepareTweedie(status, phi).IsError()) return status;
  if (!fDesignMatrix.NewPass()) return status = QVRStatus(ErrorCode::NewPass, false);
  const IQVRLinkFunc& link = *fFamily.fpLink;
  double sum1 = 0.0;
  double sum2 = 0.0;
  fNBadRecords = 0;
  fNValidRecords = 0;
  while (fDesignMatrix.NextRow(status, fRow)) {
    if (StopRequested(fSettings)) return status = QVRStatus::Cancelled();
    double eta = fRow.fOffset;
    for (size_t j = 0; j < fRow.fvEffectValues.size(); ++j) eta += fRow.fvEffectValues[j] * beta[j];
    uint32_t s = 0;
    const double mu = link.InverseLink(eta, &s);
    const double y = fRow.fDependent;
    bool valid = !fRow.fbInvalid && Usable(mu, s) &&
                 !MCMV::IsMissing(logLike.AddKernel(y, mu, fRow.fFreqWeight, fRow.fOmegaWeight));
    if (valid) {
      const double a = logLike.ParamDerivative(mu, y, fRow.fFreqWeight, fRow.fOmegaWeight);
      const double b = logLike.ParamSecondDerivative(mu, y, fRow.fFreqWeight, fRow.fOmegaWeight);
      valid = !MCMV::IsMissing(a) && !MCMV::IsMissing(b);
      if (valid) {
        sum1 += a;
        sum2 += b;
      }
    }
    if (valid) {
      ++fNValidRecords;
    } else {
      ++fNBadRecords;
    }
  }
  if (status.IsError()) return status;
  if (fNValidRecords == 0) return status = QVRStatus(ErrorCode::AllInvalidRecordsForLinkFunction, false);
  ll = logLike.GetKernel();
  if (MCMV::IsMissing(ll)) return status = QVRStatus(ErrorCode::CantBuildModel, false);
  d1 = sum1;
  d2 = sum2;
  return status;
}
