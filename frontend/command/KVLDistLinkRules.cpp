#include "frontend/command/KVLDistLinkRules.h"

#include <algorithm>
#include <array>

#include "host/math/MCMV.h"

namespace KVLDistLinkRules {

using QVR::DistributionType;
using QVR::LinkType;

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
  return {current, MCMV::gMissingValue};
}

std::vector<LinkType> PermittedLinks(DistributionType dist) {
  switch (dist) {
    case DistributionType::Binomial:
      return {LinkType::CLogLog, LinkType::Identity, LinkType::Log,    LinkType::LogComplement,
              LinkType::Logit,   LinkType::NegLogLog, LinkType::OddsPower, LinkType::Power,
              LinkType::Probit};
    case DistributionType::NegativeBinomial:
      return {LinkType::Identity, LinkType::Log, LinkType::NegativeBinomial, LinkType::Power};
    case DistributionType::OrdinalMultinomial:
      return {LinkType::CumCauchit, LinkType::CumCLogLog, LinkType::CumLogit,
              LinkType::CumNegLogLog, LinkType::CumProbit};
    case DistributionType::Normal:
    case DistributionType::Gamma:
    case DistributionType::InverseGaussian:
    case DistributionType::Poisson:
    case DistributionType::Tweedie:
      return {LinkType::Identity, LinkType::Log, LinkType::Power};
  }
  return {};
}

bool IsPermitted(const std::vector<LinkType>& permitted, LinkType link, double negBinParam) {
  if (std::find(permitted.begin(), permitted.end(), link) == permitted.end()) return false;
  // k must be known and positive; a missing value is the most negative double.
  return link != LinkType::NegativeBinomial || negBinParam > 0.0;
}

const std::string& DistributionNameKey(DistributionType dist) {
  static const std::array<std::string, kNDistributions> names = {
      "normal", "binomial", "gamma",       "inverse Gaussian",
      "negative binomial", "Poisson", "multinomial", "Tweedie"};
  return names[static_cast<size_t>(dist)];
}

const std::string& LinkNameKey(LinkType link) {
  static const std::array<std::string, kNLinks> names = {
      "complementary log-log",
      "identity",
      "log",
      "log complement",
      "logit",
      "negative binomial",
      "negative log-log",
      "odds power",
      "power",
      "probit",
      "cumulative Cauchit",
      "cumulative complementary log-log",
      "cumulative logit",
      "cumulative negative log-log",
      "cumulative probit"};
  return names[static_cast<size_t>(link)];
}

} // namespace KVLDistLinkRules
