/*
 * Collects the model's variables from its settings into fields, each paired with its metadata
 * record, and turns them into the DataDictionary, MiningSchema and negated-offset elements.
 * Collect must run first: it sets the model and metadata pointers that ListedCategories,
 * AddDataDictionary and AddNegatedOffset read, and it rebuilds the field list from scratch.
 * AddField keeps only the first error in fStatus, and Collect drops every field when any error
 * arose. The element builders then walk the fields in collection order, so the document's field
 * order is the order of the settings.
 */
#include "export/QVRPMMLFields.h"

#include <algorithm>

#include "export/QVRPMMLModelAttributes.h"

using MCCommonXML::XMLElement;
using QVR::ErrorCode;
using QVR::QVRStatus;

namespace {

// A failing status with the variable index as integer detail 0, the form that every
// variable-specific error of this file takes.
QVRStatus VariableStatus(ErrorCode code, int32_t variable) {
  QVRStatus status(code, false);
  status.SetIntParam(0, variable);
  return status;
}

// The measurement level decides the optype; only an Unknown level falls back on the model's use.
// For example, a factor of unknown level gets "categorical", because Collect adds factors with
// usesCategories true, while a covariate of unknown level gets "continuous".
const char* OpType(const QVRPMMLField& field) {
  switch (field.fpMetadata->fMeasure) {
    case QVRPMMLMeasure::Nominal: return "categorical";
    case QVRPMMLMeasure::Ordinal: return "ordinal";
    case QVRPMMLMeasure::Continuous: return "continuous";
    case QVRPMMLMeasure::Unknown: break;
  }
  return field.fbUsesCategories ? "categorical" : "continuous";
}

// Like OpType: a declared data type wins, and a variable without one is written as "string" when
// its categories are used, else as "double".
const char* DataType(const QVRPMMLField& field) {
  switch (field.fpMetadata->fDataType) {
    case QVRPMMLDataType::Numeric: return "double";
    case QVRPMMLDataType::String: return "string";
    case QVRPMMLDataType::None: break;
  }
  return field.fbUsesCategories ? "string" : "double";
}

void AddValue(XMLElement& field, const QVRPMMLValue& value, const char* property) {
  XMLElement* element = field.AddChild("Value");
  element->AddAttribute("value", value.fValue);
  // A displayValue attribute is written only for a value that has a label.
  if (!value.fLabel.empty()) element->AddAttribute("displayValue", value.fLabel);
  element->AddAttribute("property", property);
}

} // namespace

// A variable without metadata is not added. A variable that lacks categories is still added, but
// the status records the error, so Collect clears the list afterwards. Once fStatus holds an
// error, later failures leave it unchanged, so the caller sees the first one.
void QVRPMMLFields::AddField(int32_t variable, QVRPMMLRole role, bool usesCategories) {
  const QVRPMMLVariable* metadata = fpMetadata->FindVariable(variable);
  if (metadata == nullptr) {
    if (fStatus.IsOK()) fStatus = VariableStatus(ErrorCode::NoMetadataForVar, variable);
    return;
  }
  // The check covers a variable that the model reads by category, and also one whose level is
  // nominal or ordinal even when the model treats it as continuous.
  if ((usesCategories || metadata->IsCategorical()) && metadata->fvCategories.empty() && fStatus.IsOK()) {
    fStatus = VariableStatus(ErrorCode::NoFactorCategs, variable);
  }
  fvFields.push_back({variable, role, metadata, usesCategories});
}

// Resets the pointers, fields and status, so a second call fully replaces the first. The dependent
// variable uses categories only for a classification model (ordinal multinomial or single
// binomial). Otherwise the events variable is added, followed by trials for an events/trials
// response.
QVRStatus& QVRPMMLFields::Collect(QVRStatus& status, const QVRPMMLModel& model, const QVRPMMLMetadata& metadata) {
  fpModel = &model;
  fpMetadata = &metadata;
  fvFields.clear();
  fStatus = QVRStatus();
  const QVR::QVRSettings& settings = *model.fpSettings;
  for (const int32_t factor : settings.GetFactors()) AddField(factor, QVRPMMLRole::Factor, true);
  for (const int32_t covariate : settings.GetCovariates()) AddField(covariate, QVRPMMLRole::Covariate, false);
  if (settings.GetDepType() == QVR::DependentType::Single) {
    AddField(settings.GetDepIndex(), QVRPMMLRole::Dependent, QVRPMMLModelAttributes::IsClassification(settings));
  } else {
    AddField(settings.GetEventsIndex(), QVRPMMLRole::Events, false);
    if (settings.GetDepType() == QVR::DependentType::EventsTrials) {
      AddField(settings.GetTrialsIndex(), QVRPMMLRole::Trials, false);
    }
  }
  if (settings.GetOffsetType() == QVR::OffsetType::Variable) {
    AddField(settings.GetOffsetIndex(), QVRPMMLRole::Offset, false);
  }
  // On any error no field remains, so the builders never write a partial field list.
  if (!fStatus.IsOK()) fvFields.clear();
  // Copies the collected status into the caller's object and returns that object.
  return status = fStatus;
}

// Linear search that returns the first field of the variable, which matters if a variable was
// added under two roles.
const QVRPMMLField* QVRPMMLFields::Find(int32_t variable) const {
  for (const QVRPMMLField& field : fvFields) {
    if (field.fVariable == variable) return &field;
  }
  return nullptr;
}

const std::string& QVRPMMLFields::Name(int32_t variable) const {
  // A static empty string lets an unknown variable still be returned by reference, with a lifetime
  // longer than the call.
  static const std::string kNone;
  const QVRPMMLField* field = Find(variable);
  return field != nullptr ? field->fpMetadata->fName : kNone;
}

// Weights are used only when the model has counts and the field reads categories: a factor takes
// the weights at its position in the counts, and the dependent takes the response weights when
// there are any. Otherwise every code from 0 to n−1 is listed. For example, with 3 categories and
// weights {4.0, 0.0}, the result is {0}: code 1 has no weight and code 2 is beyond the weights.
std::vector<int32_t> QVRPMMLFields::ListedCategories(const QVRPMMLField& field) const {
  const auto n = static_cast<int32_t>(field.fpMetadata->fvCategories.size());
  const std::vector<double>* weights = nullptr;
  if (const QVRFactorCounts* counts = fpModel->fpCounts; counts != nullptr && field.fbUsesCategories) {
    if (field.fRole == QVRPMMLRole::Factor) {
      const int32_t position = counts->FindFactor(field.fVariable);
      if (position >= 0) weights = &counts->GetWeighted(position);
    } else if (field.fRole == QVRPMMLRole::Dependent && !counts->GetDepWeighted().empty()) {
      weights = &counts->GetDepWeighted();
    }
  }
  std::vector<int32_t> codes;
  for (int32_t c = 0; c < n; ++c) {
    const bool hasCases =
        weights == nullptr || (c < static_cast<int32_t>(weights->size()) && (*weights)[static_cast<size_t>(c)] > 0.0);
    if (hasCases) codes.push_back(c);
  }
  return codes;
}

QVRStatus& QVRPMMLFields::AddDataDictionary(QVRStatus& status, XMLElement& pmml) const {
  status = QVRStatus();
  // Without fields the error is returned before any element is added to pmml.
  if (fvFields.empty()) return status = QVRStatus(ErrorCode::PMMLNoDataField, false);
  XMLElement* dictionary = pmml.AddChild("DataDictionary");
  // The count includes every field, so a variable collected under two roles counts twice.
  dictionary->AddAttribute("numberOfFields", static_cast<int>(fvFields.size()));
  for (const QVRPMMLField& field : fvFields) {
    const QVRPMMLVariable& variable = *field.fpMetadata;
    XMLElement* element = dictionary->AddChild("DataField");
    element->AddAttribute("name", variable.fName);
    if (!variable.fLabel.empty()) element->AddAttribute("displayName", variable.fLabel);
    const std::string optype = OpType(field);
    element->AddAttribute("optype", optype);
    element->AddAttribute("dataType", DataType(field));
    std::vector<int32_t> listed;
    if (optype != "continuous") {
      listed = ListedCategories(field);
      if (listed.empty()) return status = VariableStatus(ErrorCode::PMMLNoCategory, field.fVariable);
      for (const int32_t code : listed) AddValue(*element, variable.fvCategories[static_cast<size_t>(code)], "valid");
    }
    // A missing value that equals a listed valid category is left out. For example, with listed
    // values "1" and "2" and missing values "2" and "9", only "9" is written as missing. For a
    // continuous field, listed is empty, so every missing value is written.
    for (const QVRPMMLValue& missing : variable.fvMissingValues) {
      const bool valid = std::any_of(listed.begin(), listed.end(), [&](int32_t code) {
        return variable.fvCategories[static_cast<size_t>(code)].fValue == missing.fValue;
      });
      if (!valid) AddValue(*element, missing, "missing");
    }
  }
  return status;
}

void QVRPMMLFields::AddMiningSchema(XMLElement& model) const {
  XMLElement* schema = model.AddChild("MiningSchema");
  for (const QVRPMMLField& field : fvFields) {
    XMLElement* element = schema->AddChild("MiningField");
    element->AddAttribute("name", field.fpMetadata->fName);
    // Only the response (dependent or events) is marked predicted; trials, offset and the
    // predictors are written without a usageType.
    if (field.fRole == QVRPMMLRole::Dependent || field.fRole == QVRPMMLRole::Events) {
      element->AddAttribute("usageType", "predicted");
    }
  }
}

// Each call adds a new LocalTransformations element holding the field offset × −1, and returns its
// name for the caller's references.
std::string QVRPMMLFields::AddNegatedOffset(XMLElement& model) const {
  // If the offset variable is not a collected field, Name gives an empty string, and the derived
  // name becomes "_negated".
  const std::string& offset = Name(fpModel->fpSettings->GetOffsetIndex());
  std::string name = offset + "_negated";
  const auto taken = [this](const std::string& candidate) {
    return std::any_of(fvFields.begin(), fvFields.end(),
                       [&](const QVRPMMLField& field) { return field.fpMetadata->fName == candidate; });
  };
  while (taken(name)) name += "_";
  XMLElement* derived = model.AddChild("LocalTransformations")->AddChild("DerivedField");
  derived->AddAttribute("name", name);
  derived->AddAttribute("optype", "continuous");
  derived->AddAttribute("dataType", "double");
  XMLElement* apply = derived->AddChild("Apply");
  apply->AddAttribute("function", "*");
  XMLElement* constant = apply->AddChild("Constant");
  constant->AddAttribute("dataType", "double");
  constant->SetText("-1");
  apply->AddChild("FieldRef")->AddAttribute("field", offset);
  return name;
}
