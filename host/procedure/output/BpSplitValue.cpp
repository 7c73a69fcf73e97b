/*
 * Turns a split variable's value into a name/value pair, and a list of pairs into one list
 * argument of text formatting.
 */
#include "host/procedure/output/BpSplitValue.h"

#include "host/procedure/data/VEXA_Variable.h"

BpSplitValue BpSplitValue::Of(const VEXA_Variable& variable, const OBS& value) {
  const std::string* label = variable.GetValueLabels().GetLabel(value);
  // The value label wins; an unlabelled value falls back to its own text form.
  return BpSplitValue{variable.GetName().str(), label != nullptr ? *label : value.ToString()};
}

TextArgument SplitListArgument(const std::vector<BpSplitValue>& split) {
  std::vector<std::vector<std::string>> elements;
  elements.reserve(split.size());
  for (const BpSplitValue& s : split) elements.push_back({s.fVariable, s.fValue});
  return TextArgument::List(std::move(elements));
}
