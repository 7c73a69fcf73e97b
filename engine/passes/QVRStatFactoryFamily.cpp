/*
 * Builds the formula objects of a distribution and link from the settings, and keeps the negative
 * binomial k in step across them. IsScaleEstimated and IsKEstimated tell which extra parameter a
 * fit estimates by maximum likelihood.
 */
#include "engine/passes/QVRStatFactoryFamily.h"

#include <cmath>

#include "engine/settings/QVRSettings.h"
#include "host/math/MCMV.h"

bool IsScaleEstimated(const QVR::QVRSettings& settings) {
  using QVR::DistributionType;
  // Any scale type other than MLE means no estimated scale, whatever the distribution.
  if (settings.GetScaleType() != QVR::ScaleType::MLE) return false;
  switch (settings.GetDistType()) {
    case DistributionType::Normal:
    case DistributionType::Gamma:
    case DistributionType::InverseGaussian:
    case DistributionType::Tweedie:
      return true;
    default:
      return false;
  }
}

bool IsKEstimated(const QVR::QVRSettings& settings) {
  return settings.GetDistType() == QVR::DistributionType::NegativeBinomial &&
         settings.GetDistParamType() == QVR::DistParamType::MLE;
}

QVRStatFactoryFamily::QVRStatFactoryFamily(const QVR::QVRSettings& settings, double numberOfCases)
    : fbMultinomial(settings.GetDistType() == QVR::DistributionType::OrdinalMultinomial),
      fbNegBinomial(settings.GetDistType() == QVR::DistributionType::NegativeBinomial),
      fbNegBinLink(settings.GetLinkType() == QVR::LinkType::NegativeBinomial) {
  const double distParam = settings.GetDistParam();
  // A negative binomial link takes k, the distribution parameter, as its parameter, and every
  // other link takes the link parameter.
  fpLink = CreateLinkFunc(settings.GetLinkType(), fbNegBinLink ? distParam : settings.GetLinkParam());
  fpVariance = CreateVarianceFunc(settings.GetDistType(), distParam);
  fpLogLike = CreateLogLikeFunc(settings.GetDistType(), numberOfCases, distParam, settings.GetLinkType());
  fpDeviance = CreateDevianceFunc(settings.GetDistType(), distParam);
  fpPearson = CreatePearsonFunc(settings.GetDistType());
  // fK stays 0 for every other distribution.
  if (fbNegBinomial) fK = distParam;
}

bool QVRStatFactoryFamily::IsComplete() const {
  // The multinomial has no variance function, so its absence is accepted only there.
  return fpLink && fpLogLike && fpDeviance && fpPearson && (fbMultinomial || fpVariance);
}

bool QVRStatFactoryFamily::SetK(double k) {
  // !(k > 0.0) is also true for NaN, so NaN is refused along with zero and negatives. On refusal
  // nothing is changed.
  if (MCMV::IsMissing(k) || !(k > 0.0) || !std::isfinite(k)) return false;
  fK = k;
  // The link receives k only when it is the negative binomial link, and the Pearson object is
  // never given k.
  if (fbNegBinLink && fpLink) fpLink->SetParameter(k);
  if (fpVariance) fpVariance->SetParameter(k);
  if (fpLogLike) fpLogLike->SetParameter(k);
  if (fpDeviance) fpDeviance->SetParameter(k);
  return true;
}
