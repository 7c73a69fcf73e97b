/*
 * Builds the Case Processing Summary from the split group's case counts, or returns null when
 * PRINT CPS is off. Each of the three rows is filled from one Line entry, and Total is the sum of
 * included and excluded cases.
 */
#include "frontend/tables/KVLTableCaseProcessing.h"

#include "frontend/command/KVLValidSpecs.h"
#include "host/math/MCMV.h"
#include "host/procedure/output/BpPivotTable.h"
#include "host/procedure/output/BpProcedure.h"

namespace KVLTableCaseProcessing {

BpPivotTable* Make(BpProcedure& procedure, const KVLValidSpecs& specs, const KVLCaseCounts& counts) {
  if (!specs.IsPrint(KVLPrintOption::CPS)) return nullptr;
  // A non-negative weight column index means a frequency weight is in use; only then is the
  // Unweighted N column made.
  const bool weighted = specs.GetFreqWeightIndex() >= 0;
  BpPivotTable& table = procedure.PivotTable("CaseProcessingSummary", "Case Processing Summary");
  BpDimension& rows = table.Dimension("Cases", BpPlace::Row);
  BpDimension& columns = table.Dimension("Statistics", BpPlace::Column);
  BpCategory& n = columns.Category("N");
  BpCategory& percent = columns.Category("Percent");
  BpCategory* unweighted = weighted ? &columns.Category("Unweighted N") : nullptr;

  const double total = counts.fIncluded + counts.fExcluded;
  struct Line {
    const char* fLabel;
    double fN;
    double fUnweighted;
  };
  const Line lines[] = {
      {"Included", counts.fIncluded, counts.fUnweightedIncluded},
      {"Excluded", counts.fExcluded, counts.fUnweightedExcluded},
      {"Total", total, counts.fUnweightedIncluded + counts.fUnweightedExcluded},
  };
  for (const Line& line : lines) {
    BpCategory& row = rows.Category(line.fLabel);
    row.Cell(n, BpNumber(line.fN, BpProcedure::Count()));
    // Percent of the weighted total: 90 included and 10 excluded give 90.0, 10.0 and 100.0; with a
    // zero total every percent is missing instead of a division by zero.
    row.Cell(percent, BpNumber(total > 0.0 ? 100.0 * line.fN / total : MCMV::gMissingValue, BpProcedure::Percent()));
    if (unweighted != nullptr) row.Cell(*unweighted, BpNumber(line.fUnweighted, BpProcedure::Count()));
  }
  return &table;
}

} // namespace KVLTableCaseProcessing
