// The variable information tables (PRINT DESCRIPTIVES), from the data
// summaries the component gathered while reading the split's records
// (IQVRAlgorithm::GetDataStats). Both carry the model description footnote;
// both add "Unweighted N" under a frequency weight.
//
// "Categorical Variable Information" (identifier
// "CategoricalVariableInformation"): the categorical dependent under
// "Dependent Variable" and each factor under "Factor", every category (its
// value label) and a "Total", against "N" and "Percent" (of the variable's
// total). An events/trials dependent shows "Events", "Non-Events" and
// "Total" under "Trials variable\: ^1" or "Number of trials = ^1". Not made
// when the model has neither a categorical dependent nor factors.
//
// "Continuous Variable Information" (identifier
// "ContinuousVariableInformation"): one row per variable under "Dependent
// Variable" (a dependent that is not categorical), "Covariate", "Offset" and
// "Scale Weight", against "N", "Minimum", "Maximum", "Mean" and "Std.
// Deviation". Not made when there is no such variable.
#pragma once

#include "engine/design/QVRDesignMatrix.h"

class BpPivotTable;
class BpProcedure;
struct KVLTableContext;

namespace KVLTableVariableInformation {

// Null without PRINT DESCRIPTIVES, without the summaries or without rows.
BpPivotTable* MakeCategorical(BpProcedure& procedure, const KVLTableContext& context, const QVRDataSummary& data);
BpPivotTable* MakeContinuous(BpProcedure& procedure, const KVLTableContext& context, const QVRDataSummary& data);

} // namespace KVLTableVariableInformation
