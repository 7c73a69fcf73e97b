/*
 * Lays out the profile-likelihood interval searches from the recorded iteration rows as nested row
 * groups: one per parameter, one per bound within it, and one row per iteration. The rows must
 * arrive grouped, because a new group is opened whenever the parameter or bound differs from the
 * previous row. Each bound's end status from the statistics adds its footnote, and
 * KVLHistoryColumns builds the columns and fills each row.
 */
#include "frontend/tables/KVLTableProfileHistory.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/settings/QVRSettings.h"
#include "frontend/tables/KVLHistoryColumns.h"
#include "frontend/tables/KVLIterationData.h"
#include "frontend/tables/KVLTableContext.h"
#include "host/procedure/output/BpPivotTable.h"
#include "host/procedure/output/BpProcedure.h"
#include "inference/QVROutputStats.h"

namespace KVLTableProfileHistory {
namespace {

// The footnote of how one search ended, or null.
const char* EndNote(const QVR::QVRStatus& status) {
  // The iteration-limit code is checked first, so a status carrying it gets that note even when
  // the status is also not OK.
  if (status.HasCode(QVR::ErrorCode::LoopIterLargeMaxIter))
    return "The maximum number of iterations was reached but convergence was not achieved.";
  if (!status.IsOK()) return "No convergence due error ...";
  return nullptr;
}

} // namespace

BpPivotTable* Make(BpProcedure& procedure, const KVLTableContext& context, const KVLIterationData& history,
                   const QVROutputStats& stats) {
  const QVR::QVRSettings& settings = context.fSettings;
  if (!context.Prints(KVLPrintOption::History) || settings.GetCIType() != QVR::CIType::Profile ||
      history.GetNRows() == 0) {
    return nullptr;
  }
  const std::vector<KVLIterationRow>& rows = history.GetRows();
  const int p = context.GetNParameters();
  BpPivotTable& table = procedure.PivotTable("IterationHistoryForProfileLikelihoodConfidenceIntervals",
                                             "Iteration History for PLCI ...");
  KVLHistoryColumns columns(context, table, rows, stats.fRedundancy);
  if (settings.GetPLCIMaxIter() == 0) table.Note("The maximum number of iterations is zero.");
  BpDimension& rowDim = table.Dimension("Parameter", BpPlace::Row);
  BpDimension& cols = table.Dimension("Statistics", BpPlace::Column);
  columns.AddColumns(procedure, cols);

  BpGroup* parameter = nullptr;
  BpGroup* bound = nullptr;
  // Starting values that no row is expected to match; the null group pointers force new groups for
  // the first row in any case.
  int currentParameter = -2;
  int currentBound = -1;
  for (const KVLIterationRow& it : rows) {
    // A change of parameter resets currentBound, so a fresh bound group opens under the new
    // parameter even when the bound value is unchanged.
    if (parameter == nullptr || it.paramIndex != currentParameter) {
      currentParameter = it.paramIndex;
      currentBound = -1;
      BpString label = BpString::Verbatim("");
      // Indexes outside the regression parameters, such as -1 or p, name the ancillary row: an MLE
      // scale type gives "(Scale)", anything else gives "(Negative binomial)".
      if (it.paramIndex >= 0 && it.paramIndex < p) {
        label = context.ParameterLabel(it.paramIndex);
      } else {
        label = BpString(settings.GetScaleType() == QVR::ScaleType::MLE ? "(Scale)" : "(Negative binomial)");
      }
      parameter = &rowDim.Group(label);
    }
    if (bound == nullptr || it.upperBoundary != currentBound) {
      currentBound = it.upperBoundary;
      bound = &parameter->Group(it.upperBoundary != 0 ? "Upper" : "Lower");
      // A negative parameter index is clamped to 0 for the status lookup; an index past the
      // recorded statuses adds no footnote.
      const size_t i = static_cast<size_t>(std::max(it.paramIndex, 0));
      if (i < stats.fvPLCIStatuses.size()) {
        const auto& [lower, upper] = stats.fvPLCIStatuses[i];
        if (const char* note = EndNote(it.upperBoundary != 0 ? upper : lower)) bound->Note(note);
      }
    }
    BpCategory& row = bound->Category(BpString::Verbatim(std::to_string(it.iterNum)));
    columns.Fill(row, it);
  }
  return &table;
}

} // namespace KVLTableProfileHistory
