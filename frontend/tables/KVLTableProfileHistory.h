// "Iteration History for PLCI ..." (identifier
// "IterationHistoryForProfileLikelihoodConfidenceIntervals"), with PRINT
// HISTORY and CITYPE=PROFILE: the searches of the profile-likelihood limits.
// Rows along "Parameter": a group per parameter (its label, or "(Scale)" and
// "(Negative binomial)" for the ancillary parameter), within it a group per
// "Confidence Interval Bound" ("Lower", "Upper"), within that one row per
// reported iteration. Columns as in the main history after its leading two
// (KVLHistoryColumns).
//
// Footnotes on a bound: "The maximum number of iterations was reached but
// convergence was not achieved." when its search hit the limit, "No
// convergence due error ..." when it ended otherwise without the limit; on
// the table "The maximum number of iterations is zero." when the search
// limit is 0.
#pragma once

class BpPivotTable;
class BpProcedure;
class KVLIterationData;
class MCBitSet;
class QVROutputStats;
struct KVLTableContext;

namespace KVLTableProfileHistory {

// Null without PRINT HISTORY, without profile intervals or without rows.
BpPivotTable* Make(BpProcedure& procedure, const KVLTableContext& context, const KVLIterationData& history,
                   const QVROutputStats& stats);

} // namespace KVLTableProfileHistory
