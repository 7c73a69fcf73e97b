/*
 * Builds the likelihood-ratio omnibus table from the output statistics. It returns null when the
 * summary is not printed, when the model is GEE, or when the df is missing and the null fit did
 * not fail. A failed null-model fit still yields the table, with all three cells missing and a
 * footnote on the chi-square cell.
 */
#include "frontend/tables/KVLTableOmnibus.h"

#include "engine/settings/QVRSettings.h"
#include "frontend/tables/KVLTableContext.h"
#include "host/procedure/output/BpPivotTable.h"
#include "host/procedure/output/BpProcedure.h"
#include "inference/QVROutputStats.h"

namespace KVLTableOmnibus {

BpPivotTable* Make(BpProcedure& procedure, const KVLTableContext& context, const QVROutputStats& stats) {
  const QVR::QVRSettings& settings = context.fSettings;
  if (!context.Prints(KVLPrintOption::Summary) || settings.IsGEE()) return nullptr;
  const bool failed = stats.fbOmnibusFailedInitModel;
  // A missing df with no failure means the test was not computed, so no table is made; a failure
  // always produces the table.
  if (!failed && MCMV::IsMissing(stats.fOmnibusDF)) return nullptr;

  BpPivotTable& table = procedure.PivotTable("OmnibusTest", "Omnibus Test");
  table.Note(context.ModelNote());
  // The multinomial check comes first, so the thresholds-only wording wins over the intercept
  // setting.
  if (context.IsMultinomial()) {
    table.Note("Compares the fitted model against the thresholds-only model.");
  } else if (settings.GetIntercept()) {
    table.Note("Compares the fitted model against the intercept-only model.");
  } else {
    table.Note("Compares the fitted model against the null model.");
  }
  BpDimension& cols = table.Dimension("Statistics", BpPlace::Column);
  BpCategory& chi = cols.Category("Likelihood Ratio Chi-Square");
  BpCategory& df = cols.Category("df");
  BpCategory& sig = cols.Category("Sig.");
  // When the null fit failed, every cell gets the system-missing value instead of the stored
  // statistics.
  const double m = MCMV::gMissingValue;
  chi.Cell(BpNumber(failed ? m : stats.fOmnibusDist, BpProcedure::GeneralStat()));
  df.Cell(BpNumber(failed ? m : stats.fOmnibusDF, BpProcedure::Count()));
  sig.Cell(BpNumber(failed ? m : stats.fOmnibusSig, BpProcedure::Significance()));
  if (failed) chi.CellNote("Initial model log-likelihood failed");
  return &table;
}

} // namespace KVLTableOmnibus
