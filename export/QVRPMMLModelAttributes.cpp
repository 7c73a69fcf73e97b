#include "export/QVRPMMLModelAttributes.h"

namespace QVRPMMLModelAttributes {

namespace {

using QVR::DistributionType;
using QVR::LinkType;

const char* LinkName(LinkType link) {
  switch (link) {
    case LinkType::CLogLog: return "cloglog";
    case LinkType::Identity: return "identity";
    case LinkType::Log: return "log";
    case LinkType::LogComplement: return "logc";
    case LinkType::Logit: return "logit";
    case LinkType::NegativeBinomial: return "negbin";
    case LinkType::NegLogLog: return "loglog";
    case LinkType::OddsPower: return "oddspower";
    case LinkType::Power: return "power";
    case LinkType::Probit: return "probit";
    case LinkType::CumCauchit: return "cauchit";
    case LinkType::CumCLogLog: return "cloglog";
    case LinkType::CumLogit: return "logit";
    case LinkType::CumNegLogLog: return "loglog";
    case LinkType::CumProbit: return "probit";
  }
  return "identity";
}

const char* DistributionName(DistributionType distribution) {
  switch (distribution) {
    case DistributionType::Normal: return "normal";
    case DistributionType::Binomial: return "binomial";
    case DistributionType::Gamma: return "gamma";
    case DistributionType::InverseGaussian: return "igauss";
    case DistributionType::NegativeBinomial: return "negbin";
    case DistributionType::Poisson: return "poisson";
    case DistributionType::Tweedie: return "tweedie";
    case DistributionType::OrdinalMultinomial: break;
  }
  return nullptr;
}

} // namespace

bool IsClassification(const QVR::QVRSettings& settings) {
  return settings.GetDistType() == DistributionType::OrdinalMultinomial || settings.IsBinomialSingle();
}

void Add(MCCommonXML::XMLElement& element, const QVRPMMLModel& model) {
  const QVR::QVRSettings& settings = *model.fpSettings;
  const DistributionType distribution = settings.GetDistType();
  const LinkType link = settings.GetLinkType();
  const bool ordinal = distribution == DistributionType::OrdinalMultinomial;

  element.AddAttribute("modelType", ordinal ? "ordinalMultinomial" : "generalizedLinear");
  const char* algorithm = model.fbGEE && !ordinal ? "GEE" : "QVRM";
  element.AddAttribute("modelName", algorithm);
  element.AddAttribute("functionName", IsClassification(settings) ? "classification" : "regression");
  element.AddAttribute("algorithmName", algorithm);
  element.AddAttribute(QVR::IsCumulativeLink(link) ? "cumulativeLink" : "linkFunction", LinkName(link));
  if (link == LinkType::Power || link == LinkType::OddsPower) {
    element.AddAttribute("linkParameter", settings.GetLinkParam());
  } else if (link == LinkType::NegativeBinomial) {
    element.AddAttribute("linkParameter", model.fNegBinK);
  } else if (settings.GetNegBinK0()) {
    element.AddAttribute("linkParameter", 0.0);
  }
  if (const char* name = DistributionName(distribution)) element.AddAttribute("distribution", name);
  if (distribution == DistributionType::NegativeBinomial) {
    element.AddAttribute("distParameter", model.fNegBinK);
  } else if (distribution == DistributionType::Tweedie) {
    element.AddAttribute("distParameter", settings.GetDistParam());
  }
}

} // namespace QVRPMMLModelAttributes
