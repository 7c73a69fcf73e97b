// The iteration histories of the likelihood-ratio tests, with PRINT HISTORY
// when the analysis type is tested with likelihood-ratio statistics:
//   "Iteration History for Type I ..." (identifier "IterationHistoryTypeI"):
//     the nested models, one group per model along "Effect", labelled
//     "(Intercept)" (or "(Threshold)", or "(Null Model)" for a model without
//     either) for the first, the effect each later model adds, and "(Full
//     Model)" for the last;
//   "Iteration History for Type III ..." (identifier
//     "IterationHistoryTypeIII"): one group per effect's constrained fit.
// Within a group one row per reported iteration, labelled with its number.
// Columns ("Statistics") as in the main history after its leading two (see
// KVLHistoryColumns), for the full model's non-redundant parameters (a
// nested model leaves the parameters of later effects empty).
//
// Footnotes: a group whose fit could not be computed "Unable to compute
// ..."; one that ended with a zero scale "Log likelihood for zero scale
// ..."; "The maximum number of iterations is zero." when MAXITERATIONS is 0.
#pragma once

class BpPivotTable;
class BpProcedure;
class KVLIterationData;
class MCBitSet;
class QVRTypeILRStats;
class QVRTypeIIILRStats;
struct KVLTableContext;

namespace KVLTableTestHistory {

// Null without PRINT HISTORY, without the test results or without rows.
BpPivotTable* MakeTypeI(BpProcedure& procedure, const KVLTableContext& context, const KVLIterationData& history,
                        const QVRTypeILRStats* stats, const MCBitSet& nonRedundant);
BpPivotTable* MakeTypeIII(BpProcedure& procedure, const KVLTableContext& context, const KVLIterationData& history,
                          const QVRTypeIIILRStats* stats, const MCBitSet& nonRedundant);

} // namespace KVLTableTestHistory
