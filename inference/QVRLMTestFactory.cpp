/*
 * Chooses, builds and runs the Lagrange multiplier test of a fit's ancillary parameter.
 * CreateLMTest picks the test from the distribution and prepares its log-likelihood, its Tweedie
 * bounds and its covariance or Hessian block. ComputeLMTest feeds the test one fitted record per
 * visit, with the link derivative and variance at μ. GetLMTestResults then copies the statistic
 * and p-values into the record stored on the fit. ComputeLMTest clears that record first, so an
 * inapplicable test or a failed pass leaves it empty, not stale.
 */
#include "inference/QVRLMTestFactory.h"

#include "engine/design/QVRDesignMatrix.h"
#include "engine/families/QVRLogLikeTweedie.h"
#include "engine/optimizer/QVROptimizerForQVRM.h"
#include "engine/settings/QVRSettings.h"
#include "engine/passes/QVRStatFactoryFamily.h"
#include "inference/QVRCTLMTest.h"
#include "inference/QVRNormalLMTest.h"

using QVR::DistributionType;
using QVR::QVRStatus;

std::unique_ptr<IQVRLagrangeMultiplierTest> CreateLMTest(QVROptimizerForQVRM& fit) {
  const QVR::QVRSettings& settings = fit.GetSettings();
  QVRDesignMatrix& design = fit.GetDesignMatrix();
  const DistributionType dist = settings.GetDistType();
  const double nCases = design.GetSumWeights();
  switch (dist) {
    case DistributionType::Poisson:
      // The Poisson has a test only when the settings ask for the k = 0 check.
      if (!settings.GetNegBinK0()) return nullptr;
      return std::make_unique<QVRCTLMTest>(nCases);
    case DistributionType::Normal:
    case DistributionType::Gamma:
    case DistributionType::InverseGaussian:
    case DistributionType::Tweedie:
    case DistributionType::NegativeBinomial:
      break;
    default:
      return nullptr;
  }
  const bool kTest = dist == DistributionType::NegativeBinomial;
  const double tested = kTest ? settings.GetDistParam() : settings.GetScaleValue();
  // A missing or non-positive tested value means no test.
  if (MCMV::IsMissing(tested) || !(tested > 0.0)) return nullptr;
  // The log-likelihood at the tested value: k for the negative binomial (at
  // the fit's scale), the scale otherwise.
  const double parameter = kTest ? tested : settings.GetDistParam();
  auto logLike = CreateLogLikeFunc(dist, nCases, parameter, settings.GetLinkType());
  if (!logLike) return nullptr;
  // For k the log-likelihood is built at the tested k with the fit's scale; for the scale it is
  // built at the settings' distribution parameter with the tested φ.
  const double phi = kTest ? fit.GetScale() : tested;
  logLike->Reset(phi);
  if (dist == DistributionType::Tweedie) {
    // The static_cast relies on CreateLogLikeFunc returning the Tweedie log-likelihood for the
    // Tweedie distribution.
    auto* tweedie = static_cast<QVRLogLikeTweedie*>(logLike.get());
    tweedie->StartIndexBounds();
    QVRStatus status;
    fit.VisitFittedRecords(status, [tweedie](const QVRDesignMatrixRow& row, double, double) {
      tweedie->GatherIndexBounds(row.fDependent, row.fOmegaWeight);
    });
    // A failed pass or a data set with no valid record for the series bounds yields no test.
    if (status.IsError() || tweedie->ComputeIndexBounds() == QVRTweedieBounds::kNoValidRecord) return nullptr;
  }
  const int32_t p = fit.GetNParams();
  auto test = std::make_unique<QVRNormalLMTest>(std::move(logLike), design.GetRowSize(), phi, tested, kTest,
                                                settings.GetLinkType() == QVR::LinkType::NegativeBinomial,
                                                settings.GetScaleType());
  // The design rows are on the transformed scale when the data are: their
  // cross-derivatives carry to the original parameters with T′.
  const MCRectMatrix* rowsToParams = design.IsTransformed() ? &design.GetTransformT() : nullptr;
  const MCSymMatrix& covariance = fit.GetOriginalCovariance();
  // The covariance is used when it covers all p parameters; otherwise the Hessian block is handed
  // over with the singular tolerance.
  if (covariance.GetNRows() >= p) {
    MCSymMatrix block;
    covariance.ExtractFirstNRows(p, block);
    test->SetCovariance(std::move(block), rowsToParams);
  } else {
    MCSymMatrix block;
    fit.GetOriginalHessian().ExtractFirstNRows(p, block);
    test->SetHessian(std::move(block), settings.GetSingularTol(), rowsToParams);
  }
  return test;
}

QVRLagrangeMultiplierResults GetLMTestResults(const IQVRLagrangeMultiplierTest& test) {
  QVRLagrangeMultiplierResults results;
  results.fStatistic = test.Statistic();
  results.fDegreesOfFreedom = test.DegreesOfFreedom();
  results.fPValue = test.PValue();
  results.fPValueUpper = test.PValueUpper();
  results.fPValueLower = test.PValueLower();
  results.fPValueTwoSided = test.PValueTwoSided();
  return results;
}

QVRStatus& ComputeLMTest(QVRStatus& status, QVROptimizerForQVRM& fit) {
  status = QVRStatus();
  // Cleared first, so every early return below leaves empty results on the fit.
  fit.SetLagrangeMultiplierResults(QVRLagrangeMultiplierResults());
  std::unique_ptr<IQVRLagrangeMultiplierTest> test = CreateLMTest(fit);
  if (!test) return status;
  const QVR::QVRSettings& settings = fit.GetSettings();
  QVRStatFactoryFamily family(settings, fit.GetDesignMatrix().GetSumWeights());
  // An incomplete family means no test, with a success status.
  if (!family.IsComplete()) return status;
  if (family.fbNegBinomial) family.SetK(fit.GetK());
  IQVRLagrangeMultiplierTest* target = test.get();
  fit.VisitFittedRecords(status, [&family, target](const QVRDesignMatrixRow& row, double, double mu) {
    uint32_t linkStatus = 0;
    const double g1 = family.fpLink->Derivative(mu, &linkStatus);
    const double v = family.fpVariance->Variance(mu);
    // When the link derivative fails, its missing value is passed to the test in place of the
    // derivative.
    target->AddRecord(row, mu, linkStatus == 0 ? g1 : MCMV::gMissingValue, v);
  });
  // A failed pass returns before storing results, leaving the cleared ones on the fit.
  if (status.IsError()) return status;
  fit.SetLagrangeMultiplierResults(GetLMTestResults(*test));
  return status;
}
