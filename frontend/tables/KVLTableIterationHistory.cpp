/*
 * Builds the iteration history table from the collected rows. KVLHistoryColumns is set up from the
 * rows and the non-redundant set, and its columns are added after "Update Type" and "Number of
 * Step-halvings". Each row gets its update type, step-halving count and the helper's cells. The
 * last row also carries the footnotes about how the estimation ended.
 */
#include "frontend/tables/KVLTableIterationHistory.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/settings/QVRSettings.h"
#include "frontend/tables/KVLHistoryColumns.h"
#include "frontend/tables/KVLIterationData.h"
#include "frontend/tables/KVLTableContext.h"
#include "frontend/tables/KVLTableLabels.h"
#include "host/math/MCBitSet.h"
#include "host/procedure/output/BpPivotTable.h"
#include "host/procedure/output/BpProcedure.h"

namespace KVLTableIterationHistory {
namespace {

// The footnote of the optimizer's final state, or null for none.
const char* FinalStateNote(QVR::QVRStoppingCriterion stopping) {
  using Stop = QVR::QVRStoppingCriterion;
  // Both singular-Hessian codes share one text. NoneSatisfied and any value outside the cases give
  // null, so no footnote is added.
  switch (stopping) {
    case Stop::Converged: return "All convergence criteria are satisfied.";
    case Stop::MaxStepHalving: return "The maximum number of step-halvings was reached, no improvement.";
    case Stop::HessianNotPositiveDefinite:
    case Stop::SingularHessian: return "The Hessian matrix is singular.";
    case Stop::SingularScaleHessian: return "Hessian singular due to scale ...";
    case Stop::PerfectFit: return "Log likelihood for zero scale ...";
    case Stop::MaxIterations: return "The maximum number of iterations was reached but convergence was not achieved.";
    case Stop::LogLikelihoodToZero: return "The log likelihood value is approaching zero.";
    case Stop::QuasiCompleteSeparation: return "A quasi-complete separation may exist in the data.";
    case Stop::NoIterations: return "Final estimates in closed form ...";
    case Stop::HessianConvergenceNotMet: return "All specified criteria satisfied, Hessian not ...";
    case Stop::NoneSatisfied: return nullptr;
  }
  return nullptr;
}

// Iteration k ≥ 1 takes a Fisher-scoring step with the expected Hessian, or
// a Newton-Raphson step with the observed one; the hybrid method scores for
// its first Fisher steps.
const char* UpdateType(const QVR::QVRSettings& settings, int32_t iteration) {
  // The GEE iterations are Fisher scoring on the estimating equations.
  if (settings.IsGEE()) return "Scoring";
  switch (settings.GetOptimMethod()) {
    case QVR::OptimizationMethod::Fisher: return "Scoring";
    case QVR::OptimizationMethod::NewtonRaphson: return "Newton";
    // With 3 Fisher iterations, iterations 1 to 3 show "Scoring" and later ones "Newton". A method
    // outside the cases gives an empty text.
    case QVR::OptimizationMethod::Hybrid: return iteration <= settings.GetFisherIters() ? "Scoring" : "Newton";
  }
  return "";
}

} // namespace

BpPivotTable* Make(BpProcedure& procedure, const KVLTableContext& context, const KVLIterationData& history,
                   QVR::QVRStoppingCriterion stopping, const MCBitSet& nonRedundant, bool force) {
  // `force` bypasses only the PRINT check; an empty history always yields null.
  if ((!force && !context.Prints(KVLPrintOption::History)) || history.GetNRows() == 0) return nullptr;
  const QVR::QVRSettings& settings = context.fSettings;
  const std::vector<KVLIterationRow>& rows = history.GetRows();
  BpPivotTable& table = procedure.PivotTable("IterationHistory", "Iteration History");
  KVLHistoryColumns columns(context, table, rows, nonRedundant);
  BpDimension& rowDim = table.Dimension("Iteration", BpPlace::Row);
  BpDimension& cols = table.Dimension("Statistics", BpPlace::Column);
  BpCategory& update = cols.Category("Update Type");
  BpCategory& halvings = cols.Category("Number of Step-halvings");
  columns.AddColumns(procedure, cols);

  for (size_t r = 0; r < rows.size(); ++r) {
    const KVLIterationRow& it = rows[r];
    // Rows are labelled by the stored iteration number, not by their position in the list.
    BpCategory& row = rowDim.Category(BpString::Verbatim(std::to_string(it.iterNum)));
    // The first row is "Initial" whatever its number; the update type applies only from the second
    // row on.
    row.Cell(update, BpString(r == 0 ? "Initial" : UpdateType(settings, it.iterNum)));
    row.Cell(halvings, BpNumber(it.stepHalving, BpProcedure::Count()));
    columns.Fill(row, it);
    if (r + 1 == rows.size()) {
      // GEE fits are checked against their own iteration limit.
      const int32_t maxIter = settings.IsGEE() ? settings.GetGEEMaxIter() : settings.GetMaxIter();
      // The zero-limit note is left out when the fit ended with the closed-form code, which has
      // its own note.
      if (maxIter == 0 && stopping != QVR::QVRStoppingCriterion::NoIterations) {
        row.Note("The maximum number of iterations is zero.");
      }
      if (const char* note = FinalStateNote(stopping)) row.Note(note);
    }
  }
  return &table;
}

} // namespace KVLTableIterationHistory
