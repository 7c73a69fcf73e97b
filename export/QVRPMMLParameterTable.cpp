/*
 * Builds one row per component parameter, holding its PMML name, label, cells, signed estimate and
 * estimated flag. Effect parameters get their label and cells from DescribeEffectParameter, which
 * walks the effect's variables through a WriteNested callback. A factor category without a value
 * in the metadata ends the build with no rows at all.
 */
#include "export/QVRPMMLParameterTable.h"

#include <algorithm>
#include <cstdio>

#include "engine/design/QVRModelEffect.h"

using QVR::ErrorCode;
using QVR::QVRStatus;

namespace {

constexpr const char* kInterceptLabel = "Intercept";

QVRStatus MissingCategory(int32_t variable) {
  QVRStatus status(ErrorCode::NoFactorCategs, false);
  status.SetIntParam(0, variable);
  return status;
}

// The value of category `code` of a variable, or null when the metadata has none.
const std::string* CategoryValue(const QVRPMMLMetadata& metadata, int32_t variable, int32_t code) {
  const QVRPMMLVariable* record = metadata.FindVariable(variable);
  return record != nullptr ? record->CategoryValue(code) : nullptr;
}

std::string VariableName(const QVRPMMLMetadata& metadata, int32_t variable) {
  const QVRPMMLVariable* record = metadata.FindVariable(variable);
  return record != nullptr ? record->fName : std::string();
}

// Label and cells of a parameter of a model effect, walking the effect's
// variables as written; a covariate's cell carries its power and stands at
// its first occurrence.
QVRStatus& DescribeEffectParameter(QVRStatus& status, const QVRRegrParameter& parameter,
                                   const QVR::QVRModelEffect& effect, const QVRPMMLMetadata& metadata,
                                   QVRPMMLParameterRow& row) {
  // A category without a value stops the walk with the status set.
  effect.WriteNested(row.fLabel, " * ", [&](int32_t column) {
    // The column's position in the parameter's factor list selects its category code. For example,
    // with fvFactors {3, 7} and fvCategories {1, 0}, column 7 gives code 0.
    const auto p = std::find(parameter.fvFactors.begin(), parameter.fvFactors.end(), column);
    if (p != parameter.fvFactors.end()) {
      const int32_t code = parameter.fvCategories[static_cast<size_t>(p - parameter.fvFactors.begin())];
      const std::string* value = CategoryValue(metadata, column, code);
      if (value == nullptr) {
        status = MissingCategory(column);
        return false;
      }
      row.fLabel += "[" + VariableName(metadata, column) + "=" + *value + "]";
      row.fvCells.push_back({column, *value});
      return true;
    }
    row.fLabel += VariableName(metadata, column);
    // A repeated covariate extends the label each time but adds one cell only. For example, x*x
    // gives "x * x" and a single cell whose value is the multiplicity.
    const bool seen = std::any_of(row.fvCells.begin(), row.fvCells.end(),
                                  [column](const QVRPMMLCell& cell) { return cell.fVariable == column; });
    if (!seen) row.fvCells.push_back({column, std::to_string(effect.GetCovariateMultiplicity(column))});
    return true;
  });
  return status;
}

} // namespace

std::string QVRPMMLParameterTable::Name(int32_t number) {
  char buffer[32];
  // Zero-pads to seven digits, so 12 gives "P0000012"; the buffer holds any int32 value.
  std::snprintf(buffer, sizeof buffer, "P%07d", number);
  return buffer;
}

QVRStatus& QVRPMMLParameterTable::Build(QVRStatus& status, const QVRPMMLModel& model,
                                        const QVRPMMLMetadata& metadata) {
  // The status and rows are reset, so a call replaces any earlier table.
  status = QVRStatus();
  fvRows.clear();
  const QVR::QVRSettings& settings = *model.fpSettings;
  const std::vector<QVR::QVRModelEffect>& effects = settings.GetModelEffects();
  const bool ordinal = settings.GetDistType() == QVR::DistributionType::OrdinalMultinomial;
  int32_t counter = 0;
  bool thresholdNamed = false;
  for (size_t i = 0; i < model.fpParameters->size(); ++i) {
    const QVRRegrParameter& parameter = (*model.fpParameters)[i];
    QVRPMMLParameterRow row;
    if (parameter.IsThreshold()) {
      // The counter moves only for the first threshold, which reserves 1 for every threshold. For
      // example, thresholds t1 and t2 followed by an effect give P0000001, P0000001 and P0000002;
      // without thresholds, the first parameter takes P0000001.
      if (!thresholdNamed) ++counter;
      thresholdNamed = true;
      row.fName = Name(1);
      row.fLabel = kInterceptLabel;
      row.fTargetCategory = parameter.fTargetCategory;
    } else {
      row.fName = Name(++counter);
      // For the ordinal multinomial, every non-threshold estimate is negated.
      if (ordinal) row.fSign = -1.0;
      // An effect index past the settings' effects is labelled like the intercept.
      if (parameter.IsIntercept() || parameter.fEffectIndex >= static_cast<int32_t>(effects.size())) {
        row.fLabel = kInterceptLabel;
      } else if (DescribeEffectParameter(status, parameter, effects[static_cast<size_t>(parameter.fEffectIndex)],
                                         metadata, row)
                     .IsError()) {
        // No partial table is left after an error.
        fvRows.clear();
        return status;
      }
    }
    // A parameter without an estimate is written as 0.
    const double estimate = i < model.fvEstimates.size() ? model.fvEstimates[i] : 0.0;
    row.fbEstimated = model.fNonRedundant.IsIn(static_cast<int>(i));
    row.fBeta = row.fSign * estimate;
    if (row.fBeta == 0.0) row.fBeta = 0.0;  // no "-0" in the document
    fvRows.push_back(std::move(row));
  }
  return status;
}
