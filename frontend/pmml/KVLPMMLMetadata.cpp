/*
 * Builds the PMML metadata for one fit: the application details, UTF-8 recoding, and then one
 * entry per model variable, in the order dependent (or events and trials), factors, covariates and
 * offset. MetadataBuilder holds references to the column specs, the data dictionary, the category
 * source and the metadata being filled. Each Add maps a column to its dictionary variable and
 * copies its name, label, type and discrete missing values; for categorical columns it also sets a
 * nominal or ordinal measure and adds the categories.
 */
#include "frontend/pmml/KVLPMMLMetadata.h"

#include <vector>

#include "host/procedure/data/OBS.h"
#include "host/procedure/adapter/UAInputAdapter.h"
#include "host/procedure/adapter/UAVarValidSpecs.h"
#include "host/procedure/data/VEXA_DataSource.h"
#include "host/procedure/data/VEXA_Variable.h"

namespace {

QVRPMMLValue ValueOf(const OBS& value, const VEXA_Variable& variable) {
  const std::string* label = variable.GetValueLabels().GetLabel(value);
  // A value without a value label gets an empty label.
  return {value.ToString(), label != nullptr ? *label : std::string()};
}

class MetadataBuilder {
 public:
  MetadataBuilder(const UAVarValidSpecs& columns, const VEXA_DataSource& dictionary, const UAInputAdapter& categories,
                  QVRPMMLMetadata& metadata)
      : fColumns(columns), fDictionary(dictionary), fCategories(categories), fMetadata(metadata) {}

  void Add(int column, bool categorical) {
    // A negative index adds nothing, and neither does a column without a dictionary variable, so
    // callers pass the settings' indices unchecked.
    if (column < 0) return;
    const VEXA_Variable* source = fDictionary.GetVariable(fColumns.GetVEXAVarIndex(column));
    if (source == nullptr) return;
    QVRPMMLVariable variable;
    variable.fIndex = column;
    variable.fName = source->GetName().str();
    variable.fLabel = source->GetLabel();
    variable.fDataType = source->IsNumeric() ? QVRPMMLDataType::Numeric : QVRPMMLDataType::String;
    const VEXA_MissingValues& missing = source->GetMissingValues();
    for (const OBS& value : missing.GetDiscrete()) variable.fvMissingValues.push_back(ValueOf(value, *source));
    if (categorical) {
      // Only the ordinal measurement level maps to ordinal; any other level of a categorical
      // column becomes nominal.
      variable.fMeasure = source->GetMeasurementLevel() == VEXA_MeasurementLevel::Ordinal ? QVRPMMLMeasure::Ordinal
                                                                                          : QVRPMMLMeasure::Nominal;
      // The categories come from the input adapter's recorded values for this column, in the
      // adapter's order, each with its value label.
      for (const OBS& value : fCategories.GetRecordCatObs(column)) {
        variable.fvCategories.push_back(ValueOf(value, *source));
      }
    } else {
      variable.fMeasure = QVRPMMLMeasure::Continuous;
    }
    fMetadata.AddVariable(std::move(variable));
  }

  void AddAll(const std::vector<int32_t>& columns, bool categorical) {
    for (const int32_t column : columns) Add(column, categorical);
  }

 private:
  const UAVarValidSpecs& fColumns;
  const VEXA_DataSource& fDictionary;
  const UAInputAdapter& fCategories;
  QVRPMMLMetadata& fMetadata;
};

} // namespace

QVRPMMLMetadata MakePMMLMetadata(const QVR::QVRSettings& settings, const UAVarValidSpecs& columns,
                                 const VEXA_DataSource& dictionary, const UAInputAdapter& categories,
                                 const KVLApplicationInfo& application) {
  QVRPMMLMetadata metadata;
  metadata.SetApplication(application.fName, application.fVersion, application.fCopyright);
  metadata.SetRecodeUTF8(true);
  MetadataBuilder builder(columns, dictionary, categories, metadata);
  if (settings.GetDepType() == QVR::DependentType::Single) {
    // A single dependent is treated as categorical when the settings report at least one dependent
    // category.
    builder.Add(settings.GetDepIndex(), settings.GetNDepCategories() > 0);
  } else {
    // The events and trials columns are both added as continuous variables.
    builder.Add(settings.GetEventsIndex(), false);
    builder.Add(settings.GetTrialsIndex(), false);
  }
  builder.AddAll(settings.GetFactors(), true);
  builder.AddAll(settings.GetCovariates(), false);
  builder.Add(settings.GetOffsetIndex(), false);
  return metadata;
}
