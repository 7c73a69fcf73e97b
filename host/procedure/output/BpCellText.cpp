/*
 * Turns procedure texts into display strings: keys through the catalogue, variables and data
 * values through a shared name-or-label rule, with names, labels and value labels copied at
 * construction.
 */
#include "host/procedure/output/BpCellText.h"

#include "host/procedure/data/VEXA_Variable.h"

namespace {

// With no label every mode shows the plain text; with label "Age in years" and name "age", Both
// gives "Age in years (age)".
std::string Shown(const std::string& plain, const std::string& label, BpShow show) {
  if (label.empty() || show == BpShow::Name) return plain;
  if (show == BpShow::Label) return label;
  return label + " (" + plain + ")";
}

} // namespace

BpString BpString::Verbatim(std::string_view text) {
  BpString s(text);
  s.fbVerbatim = true;
  return s;
}

std::string BpString::Text(const ITextCatalogue* catalogue) const {
  if (fbVerbatim) return fKey;
  // With a null catalogue the key itself serves as the pattern.
  return FormatText(catalogue != nullptr ? catalogue->LookUp(fKey) : fKey, fvArgs);
}

BpVariable::BpVariable(const VEXA_Variable& variable, BpShow show)
    : fName(variable.GetName().str()), fLabel(variable.GetLabel()), fShow(show) {}

BpResolvedText BpVariable::Resolve(const ITextCatalogue*) const { return {Shown(fName, fLabel, fShow)}; }

BpDataValue::BpDataValue(const OBS& value, const VEXA_Variable* variable, BpShow show)
    : fValue(value.ToString()), fShow(show) {
  if (variable != nullptr) {
    if (const std::string* label = variable->GetValueLabels().GetLabel(value)) fLabel = *label;
  }
}

BpResolvedText BpDataValue::Resolve(const ITextCatalogue*) const { return {Shown(fValue, fLabel, fShow)}; }
