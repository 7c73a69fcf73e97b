// "Iteration History" (identifier "IterationHistory") of the main fit, with
// PRINT HISTORY, or without it when the fit ended with invalid cases
// (statuses 130072 and 130073), so that the user sees where that happened.
//
// One row per collected iteration along "Iteration", labelled with its
// number. Columns ("Statistics"): "Update Type" ("Initial" on the first row,
// then "Scoring" for Fisher-scoring steps and "Newton" for Newton-Raphson
// steps, as METHOD and its number of Fisher steps decide), "Number of
// Step-halvings", "Log Likelihood" (footnoted full or kernel), the
// non-redundant parameters under "Threshold" and "Parameter", "(Scale)" and
// "(Negative binomial)" when estimated by maximum likelihood, and "Number of
// Invalid Cases" when any iteration met cases invalid for the link
// (footnoted "Cases invalid for ^1 link function ..." with the link's name).
//
// The last row carries how the estimation ended (the optimizer's stopping
// code): 1 converged, 11 converged without the Hessian criterion, 7 the
// iteration limit, 3 and 4 a singular Hessian, 2 step-halving without
// improvement, 8 a log-likelihood approaching zero, 5 a Hessian singular by
// the scale, 9 quasi-complete separation, 6 the log-likelihood at a zero
// scale, 10 the closed form; and "The maximum number of iterations is zero."
// when MAXITERATIONS is 0. The model description takes its "Redundant
// parameters..." form when parameters were left out.
#pragma once

#include "engine/optimizer/QVRStoppingCriterion.h"

#include <cstdint>

class BpPivotTable;
class BpProcedure;
class KVLIterationData;
class MCBitSet;
struct KVLTableContext;

namespace KVLTableIterationHistory {

// `nonRedundant` is the fit's final set of non-redundant parameters (empty:
// every parameter shown); `stopping` the optimizer's. `force` makes the
// table without PRINT HISTORY. Null when the history has no rows.
BpPivotTable* Make(BpProcedure& procedure, const KVLTableContext& context, const KVLIterationData& history,
                   QVR::QVRStoppingCriterion stopping, const MCBitSet& nonRedundant, bool force = false);

} // namespace KVLTableIterationHistory
