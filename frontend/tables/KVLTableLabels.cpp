/*
 * Turns record columns and category codes into the texts the tables show. KVLColumnLabels maps
 * each column to a data-source variable through an index vector and decodes codes through an
 * optional callback. Category text uses the variable's value label when there is one, else the
 * value itself. The KVLTableLabels functions build effect, term, distribution, link and parameter
 * labels on top of these lookups.
 */
#include "frontend/tables/KVLTableLabels.h"

#include <algorithm>
#include <utility>

#include "engine/links/QVRLinkDescriptor.h"
#include "engine/settings/QVRSettings.h"
#include "host/procedure/data/VEXA_DataSource.h"
#include "host/procedure/data/VEXA_Variable.h"

KVLColumnLabels::KVLColumnLabels(const VEXA_DataSource& dictionary, std::vector<int> vexaIndexByColumn,
                                 Decoder decode)
    : fDictionary(dictionary), fvVEXAIndex(std::move(vexaIndexByColumn)), fDecode(std::move(decode)) {}

const VEXA_Variable* KVLColumnLabels::GetVariable(int column) const {
  // For an out-of-range column, GetName gives "" and GetVariableText an empty name.
  if (column < 0 || column >= static_cast<int>(fvVEXAIndex.size())) return nullptr;
  return fDictionary.GetVariable(fvVEXAIndex[static_cast<size_t>(column)]);
}

std::string KVLColumnLabels::GetName(int column) const {
  const VEXA_Variable* variable = GetVariable(column);
  return variable != nullptr ? variable->GetName().str() : std::string();
}

BpVariable KVLColumnLabels::GetVariableText(int column) const {
  const VEXA_Variable* variable = GetVariable(column);
  if (variable == nullptr) return BpVariable("", "", BpShow::Name);
  return BpVariable(*variable, BpShow::Name);
}

OBS KVLColumnLabels::GetCategoryValue(int column, int code) const {
  // Without a decoder, every code maps to a default-constructed OBS.
  return fDecode ? fDecode(column, code) : OBS();
}

std::string KVLColumnLabels::GetCategoryText(int column, int code) const {
  const OBS value = GetCategoryValue(column, code);
  // A value label for the decoded value wins; otherwise the value's own text is used.
  if (const VEXA_Variable* variable = GetVariable(column)) {
    if (const std::string* label = variable->GetValueLabels().GetLabel(value)) return *label;
  }
  return value.ToString();
}

BpDataValue KVLColumnLabels::GetCategoryCell(int column, int code) const {
  return BpDataValue(GetCategoryValue(column, code), GetVariable(column), BpShow::Label);
}

namespace KVLTableLabels {

std::string NumberText(double value) { return OBS::Numeric(value).ToString(); }

std::string PercentText(double percent) { return NumberText(percent) + "%"; }

std::string EffectName(const QVR::QVRModelEffect& effect, const KVLColumnLabels& labels) {
  std::string name;
  // WriteNested joins parts with "*", and the callback appends each column's variable name.
  effect.WriteNested(name, "*", [&](int32_t column) {
    name += labels.GetName(column);
    return true;
  });
  return name;
}

std::vector<std::string> ModelTerms(const QVR::QVRSettings& settings, const KVLColumnLabels& labels) {
  std::vector<std::string> terms;
  // The ordinal multinomial always gets "(Threshold)" whatever the intercept setting; MakeType
  // relies on such a constant coming first.
  if (settings.GetDistType() == QVR::DistributionType::OrdinalMultinomial) {
    terms.emplace_back("(Threshold)");
  } else if (settings.GetIntercept()) {
    terms.emplace_back("(Intercept)");
  }
  for (const QVR::QVRModelEffect& effect : settings.GetModelEffects()) terms.push_back(EffectName(effect, labels));
  return terms;
}

BpString DistributionName(const QVR::QVRSettings& settings) {
  using D = QVR::DistributionType;
  switch (settings.GetDistType()) {
    case D::Normal: return "Normal";
    case D::Binomial: return "Binomial";
    case D::Gamma: return "Gamma";
    case D::InverseGaussian: return "Inverse Gaussian";
    case D::NegativeBinomial:
      // A fixed k is written with NumberText, so a k of 0.5 gives the argument "0.5".
      return BpString("Negative binomial (^1)", {settings.GetDistParamType() == QVR::DistParamType::MLE
                                                     ? std::string("MLE")
                                                     : NumberText(settings.GetDistParam())});
    case D::Poisson:
      // A Poisson model with the k = 0 flag is shown as the negative binomial with argument "0".
      return settings.GetNegBinK0() ? BpString("Negative binomial (^1)", {NumberText(0.0)}) : BpString("Poisson");
    case D::OrdinalMultinomial: return "Multinomial";
    case D::Tweedie: return BpString("Tweedie (^1)", {NumberText(settings.GetDistParam())});
  }
  return BpString();
}

BpString LinkName(QVR::LinkType link, double parameter) {
  // The link's name is its descriptor's, with the parameter that the command
  // gives after it: "Power (^1)".
  const QVR::LinkDescriptor* descriptor = QVR::FindLink(link);
  // An unknown link gives an empty text.
  if (descriptor == nullptr) return BpString();
  // Only links whose parameter comes from the command get " (^1)" and the number; other links show
  // the descriptor's name alone.
  if (descriptor->fParameter == QVR::LinkParameterKind::Command) {
    return BpString(std::string(descriptor->fDisplayName) + " (^1)", {NumberText(parameter)});
  }
  return BpString(descriptor->fDisplayName);
}

BpString ParameterLabel(const QVRRegrParameter& parameter, const QVR::QVRSettings& settings,
                        const KVLColumnLabels& labels) {
  auto level = [&labels](int32_t column, int32_t code) {
    return "[" + labels.GetName(column) + "=" + labels.GetCategoryText(column, code) + "]";
  };
  // A threshold is labelled by the dependent variable and its target category, as in "[y=2]".
  if (parameter.IsThreshold()) return BpString::Verbatim(level(settings.GetDepIndex(), parameter.fTargetCategory));
  const std::vector<QVR::QVRModelEffect>& effects = settings.GetModelEffects();
  // An effect index outside the model's effects is labelled as the intercept.
  if (parameter.fEffectIndex < 0 || parameter.fEffectIndex >= static_cast<int32_t>(effects.size())) {
    return BpString("(Intercept)");
  }
  std::string label;
  for (const int32_t column : effects[static_cast<size_t>(parameter.fEffectIndex)].GetMainVector()) {
    if (!label.empty()) label += '*';
    // A column listed among the parameter's factors shows its level from fvCategories at the same
    // position; any other column shows its bare name. With main columns a and x and factor a at
    // level 1, the label is "[a=1]*x".
    const auto it = std::find(parameter.fvFactors.begin(), parameter.fvFactors.end(), column);
    if (it == parameter.fvFactors.end()) {
      label += labels.GetName(column);
    } else {
      label += level(column, parameter.fvCategories[static_cast<size_t>(it - parameter.fvFactors.begin())]);
    }
  }
  return BpString::Verbatim(label);
}

} // namespace KVLTableLabels
