// "Case Processing Summary" (identifier "CaseProcessingSummary"), with PRINT
// CPS: the cases of the split group that the model used and left out, rows
// "Included", "Excluded", "Total" along "Cases", columns "N" and "Percent"
// (of the total) along "Statistics", and "Unweighted N" when a frequency
// weight is in use. Counts are weighted by the frequency weight.
#pragma once

class BpPivotTable;
class BpProcedure;
class KVLValidSpecs;

// The split group's case counts from the input adapter's data pass.
struct KVLCaseCounts {
  double fIncluded = 0.0;             // weighted
  double fExcluded = 0.0;             // weighted
  double fUnweightedIncluded = 0.0;
  double fUnweightedExcluded = 0.0;
};

namespace KVLTableCaseProcessing {

// Null without PRINT CPS.
BpPivotTable* Make(BpProcedure& procedure, const KVLValidSpecs& specs, const KVLCaseCounts& counts);

} // namespace KVLTableCaseProcessing
