// The table "Correlated Data Summary" (PRINT CPS, with REPEATED): the number
// of levels of each subject and within-subject variable, the number of
// subjects, the smallest and largest number of measurements per subject and
// the order of the working correlation matrix.
#pragma once

class BpPivotTable;
class BpProcedure;
struct KVLTableContext;
struct GEEResults;

namespace KVLTableCorrelatedData {

// Null (no table) without CPS or without results.
BpPivotTable* Make(BpProcedure& procedure, const KVLTableContext& context, const GEEResults* results);

} // namespace KVLTableCorrelatedData
