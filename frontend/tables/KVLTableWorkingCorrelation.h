// The table "Working Correlation Matrix" (PRINT WORKINGCORR, with REPEATED):
// R at the estimates, one row and one column per measurement (combination of
// the within-subject levels, labelled "[ a = 1* b = 2 ]"; the position number
// without within-subject variables). An ordinal multinomial model has one row
// and column per measurement and cumulative category. Footnotes: the equal
// spacing that AR(1) and m-dependent assume, a ridge added to make R positive
// definite, and for the multinomial the identity diagonal blocks and the
// dependent variable. A correlation that could not be estimated (no subject
// has the pair of measurements that estimates it; the fit took it as 0) is
// an empty cell with its footnote, and a structure of which no correlation
// could be estimated says so under the table.
#pragma once

class BpPivotTable;
class BpProcedure;
struct KVLTableContext;
struct GEEResults;

namespace KVLTableWorkingCorrelation {

// Null (no table) without WORKINGCORR or without an estimated R.
BpPivotTable* Make(BpProcedure& procedure, const KVLTableContext& context, const GEEResults* results);

} // namespace KVLTableWorkingCorrelation
