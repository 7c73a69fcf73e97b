/*
 * Answers the distribution-and-link questions of the parse from fixed tables and the links'
 * descriptors.
 */
#include "frontend/command/KVLDistLinkRules.h"

#include <algorithm>
#include <array>

#include "engine/links/QVRLinkDescriptor.h"
#include "host/math/MCMV.h"

namespace KVLDistLinkRules {

using QVR::DistributionType;
using QVR::LinkType;

// Gamma takes the power link -1 and the inverse Gaussian -2; the Tweedie with p = 1.5 takes power
// 1 - 1.5 = -0.5.
DefaultLinkChoice DefaultLink(DistributionType dist, double tweedieParam, LinkType current) {
  switch (dist) {
    case DistributionType::Normal:
      return {LinkType::Identity, MCMV::gMissingValue};
    case DistributionType::Binomial:
      return {LinkType::Logit, MCMV::gMissingValue};
    case DistributionType::Gamma:
      return {LinkType::Power, -1.0};
    case DistributionType::InverseGaussian:
      return {LinkType::Power, -2.0};
    case DistributionType::NegativeBinomial:
    case DistributionType::Poisson:
      return {LinkType::Log, MCMV::gMissingValue};
    case DistributionType::OrdinalMultinomial:
      return {LinkType::CumLogit, MCMV::gMissingValue};
    case DistributionType::Tweedie:
      if (MCMV::IsMissing(tweedieParam)) return {current, MCMV::gMissingValue};
      return {LinkType::Power, 1.0 - tweedieParam};
  }
  // A code outside the enumerators keeps the current link with no parameter.
  return {current, MCMV::gMissingValue};
}

std::vector<LinkType> PermittedLinks(DistributionType dist) {
  std::vector<LinkType> links;
  // The result follows the order of the descriptor table.
  for (const QVR::LinkDescriptor& link : QVR::LinkDescriptors()) {
    if (link.fPermitted.Contains(dist)) links.push_back(link.fType);
  }
  return links;
}

bool IsPermitted(const std::vector<LinkType>& permitted, LinkType link, double negBinParam) {
  if (std::find(permitted.begin(), permitted.end(), link) == permitted.end()) return false;
  // k must be known and positive; a missing value is the most negative double.
  const QVR::LinkDescriptor* descriptor = QVR::FindLink(link);
  // Only a link whose parameter kind is NegBinK needs the positive k; every other permitted link
  // passes.
  return descriptor->fParameter != QVR::LinkParameterKind::NegBinK || negBinParam > 0.0;
}

const std::string& DistributionNameKey(DistributionType dist) {
  // The array is indexed by the distribution's code, so its entries must follow the enumeration's
  // order.
  static const std::array<std::string, kNDistributions> names = {
      "normal", "binomial", "gamma",       "inverse Gaussian",
      "negative binomial", "Poisson", "multinomial", "Tweedie"};
  return names[static_cast<size_t>(dist)];
}

std::string LinkNameKey(LinkType link) {
  const QVR::LinkDescriptor* descriptor = QVR::FindLink(link);
  return descriptor != nullptr ? std::string(descriptor->fNameKey) : std::string();
}

} // namespace KVLDistLinkRules
