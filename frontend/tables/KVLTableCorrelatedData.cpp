/*
 * Builds the Correlated Data Summary from the settings' subject and within-subject effects and the
 * GEE results. The settings supply the level rows, one per effect variable. The results supply the
 * subject count, the smallest and largest cluster sizes and the correlation matrix dimension.
 */
#include "frontend/tables/KVLTableCorrelatedData.h"

#include <vector>

#include "engine/settings/QVRSettings.h"
#include "frontend/tables/KVLTableContext.h"
#include "frontend/tables/KVLTableLabels.h"
#include "component/GEEResults.h"
#include "host/procedure/output/BpPivotTable.h"
#include "host/procedure/output/BpProcedure.h"

namespace KVLTableCorrelatedData {

BpPivotTable* Make(BpProcedure& procedure, const KVLTableContext& context, const GEEResults* results) {
  // Needs both PRINT CPS and GEE results; without either, there is no table.
  if (!context.Prints(KVLPrintOption::CPS) || results == nullptr) return nullptr;
  const QVR::QVRSettings& settings = context.fSettings;
  BpPivotTable& table = procedure.PivotTable("CorrelatedDataSummary", "Correlated Data Summary");
  table.Note(context.ModelNote());
  BpDimension& rows = table.Dimension("Rows", BpPlace::Row);
  BpDimension& cols = table.Dimension("Statistics", BpPlace::Column);
  BpCategory& n = cols.Category("N");
  const BpFormatSpec count = BpProcedure::Count();

  BpGroup& levels = rows.Group("Number of Levels");
  // Adds one row per variable in a named subgroup under "Number of Levels", and skips the subgroup
  // entirely when the effect has no variables.
  const auto variableRows = [&](const char* group, const std::vector<int32_t>& columns,
                                const std::vector<int32_t>& sizes) {
    if (columns.empty()) return;
    BpGroup& g = levels.Group(group);
    for (size_t i = 0; i < columns.size(); ++i) {
      // Sizes are matched to variables by position, so a variable without a size shows missing;
      // two subject variables with one size give missing for the second.
      const double size = i < sizes.size() ? sizes[i] : MCMV::gMissingValue;
      g.Category(context.fLabels.GetVariableText(columns[i])).Cell(n, BpNumber(size, count));
    }
  };
  variableRows("Subject Effect", settings.GetSubjects(), settings.GetSubjectSizes());
  variableRows("Within-Subject Effect", settings.GetWithinSubjects(), settings.GetWithinSubjectSizes());
  // Counts after the level rows are read straight from the results, whatever the settings list.
  rows.Category("Number of Subjects").Cell(n, BpNumber(results->fNSubjects, count));
  BpGroup& measurements = rows.Group("Number of Measurements per Subject");
  measurements.Category("Minimum").Cell(n, BpNumber(results->fMinClusterSize, count));
  measurements.Category("Maximum").Cell(n, BpNumber(results->fMaxClusterSize, count));
  rows.Category("Correlation Matrix Dimension").Cell(n, BpNumber(results->fCorrelationDimension, count));
  return &table;
}

} // namespace KVLTableCorrelatedData
