/*
 * Writes the attributes that name the model's family onto a GeneralRegressionModel element, all
 * taken from the settings, except the fitted negative binomial k and the GEE flag.
 * IsClassification is also what QVRPMMLFields uses to decide whether the dependent variable reads
 * categories, so the two files agree on classification models. An ordinal multinomial model takes
 * a cumulativeLink attribute and no distribution.
 */
#include "export/QVRPMMLModelAttributes.h"

#include "engine/links/QVRLinkDescriptor.h"

namespace QVRPMMLModelAttributes {

namespace {

using QVR::DistributionType;
using QVR::LinkType;

// The link's PMML name is its descriptor's.
std::string_view LinkName(LinkType link) {
  const QVR::LinkDescriptor* descriptor = QVR::FindLink(link);
  // A link without a descriptor is written as "identity".
  return descriptor != nullptr ? descriptor->fPMMLName : std::string_view("identity");
}

// Returns null for the ordinal multinomial, which makes Add write no distribution attribute.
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
  // GEE names the model only outside the ordinal multinomial: an ordinal GEE fit is written as
  // "QVRM".
  const char* algorithm = model.fbGEE && !ordinal ? "GEE" : "QVRM";
  element.AddAttribute("modelName", algorithm);
  element.AddAttribute("functionName", IsClassification(settings) ? "classification" : "regression");
  element.AddAttribute("algorithmName", algorithm);
  element.AddAttribute(QVR::IsCumulativeLink(link) ? "cumulativeLink" : "linkFunction", LinkName(link));
  // At most one linkParameter is written, chosen in this order: the settings' parameter for power
  // and oddspower, the fitted k for the negative binomial link, and otherwise 0 when GetNegBinK0
  // is set.
  if (link == LinkType::Power || link == LinkType::OddsPower) {
    element.AddAttribute("linkParameter", settings.GetLinkParam());
  } else if (link == LinkType::NegativeBinomial) {
    element.AddAttribute("linkParameter", model.fNegBinK);
  } else if (settings.GetNegBinK0()) {
    element.AddAttribute("linkParameter", 0.0);
  }
  if (const char* name = DistributionName(distribution)) element.AddAttribute("distribution", name);
  // The negative binomial takes the fitted k, and Tweedie takes the power from the settings; other
  // distributions get no distParameter.
  if (distribution == DistributionType::NegativeBinomial) {
    element.AddAttribute("distParameter", model.fNegBinK);
  } else if (distribution == DistributionType::Tweedie) {
    element.AddAttribute("distParameter", settings.GetDistParam());
  }
}

} // namespace QVRPMMLModelAttributes
