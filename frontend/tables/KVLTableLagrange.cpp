/*
 * Builds the Lagrange multiplier test table from a fitted model's statistics, or returns null when
 * PRINT LAGRANGE is off, the model is GEE, or the statistic is missing. Whether the model tests an
 * ancillary parameter decides the layout. A negative binomial model, or a Poisson model with
 * GetNegBinK0 set, gets an "Ancillary Parameter" row with one-sided and non-directional p-values
 * from fLagrangeMultResults. Any other model gets a "Scale Parameter" row with the single
 * fLagrangeMultSig.
 */
#include "frontend/tables/KVLTableLagrange.h"

#include "engine/settings/QVRSettings.h"
#include "frontend/tables/KVLTableContext.h"
#include "frontend/tables/KVLTableLabels.h"
#include "host/procedure/output/BpPivotTable.h"
#include "host/procedure/output/BpProcedure.h"
#include "inference/QVROutputStats.h"

namespace KVLTableLagrange {

BpPivotTable* Make(BpProcedure& procedure, const KVLTableContext& context, const QVROutputStats& stats) {
  const QVR::QVRSettings& settings = context.fSettings;
  if (!context.Prints(KVLPrintOption::Lagrange) || settings.IsGEE() || MCMV::IsMissing(stats.fLagrangeMultDist)) {
    return nullptr;
  }
  using D = QVR::DistributionType;
  const bool negBin = settings.GetDistType() == D::NegativeBinomial;
  // A Poisson model counts as ancillary only when GetNegBinK0 is set; its footnote then shows 0
  // instead of a fitted k.
  const bool ancillary = negBin || (settings.GetDistType() == D::Poisson && settings.GetNegBinK0());

  BpPivotTable& table = procedure.PivotTable("LagrangeMultiplierTest", "Lagrange Multiplier Test");
  table.Note(context.ModelNote());
  BpDimension& rows = table.Dimension("Test", BpPlace::Row);
  BpDimension& cols = table.Dimension("Statistics", BpPlace::Column);
  BpCategory& chi = cols.Category("Chi-Square");
  BpCategory& df = cols.Category("df");

  const QVRLagrangeMultiplierResults& lm = stats.fLagrangeMultResults;
  // The scale branch adds its own "Sig." column and returns early, so the "Significance by ..."
  // group is never created for it.
  if (!ancillary) {
    BpCategory& sig = cols.Category("Sig.");
    BpCategory& row = rows.Category("Scale Parameter");
    row.Note(BpAnnotation("Tests the null hypothesis that the scale parameter equals ^1",
                          {KVLTableLabels::NumberText(settings.GetScaleValue())}));
    row.Cell(chi, BpNumber(stats.fLagrangeMultDist, BpProcedure::GeneralStat()));
    row.Cell(df, BpNumber(stats.fLagrangeMultDF, BpProcedure::Count()));
    row.Cell(sig, BpNumber(stats.fLagrangeMultSig, BpProcedure::Significance()));
    return &table;
  }
  BpGroup& bySide = cols.Group("Significance by ...");
  BpCategory& lower = bySide.Category("Parameter < 0");
  BpCategory& upper = bySide.Category("Parameter > 0");
  BpCategory& twoSided = bySide.Category("Non-directional");
  BpCategory& row = rows.Category("Ancillary Parameter");
  // The footnote value is the distribution parameter for a negative binomial model and 0.0 for the
  // Poisson case.
  row.Note(BpAnnotation(
      "Tests the null hypothesis that the negative binomial distribution ancillary parameter equals ^1",
      {KVLTableLabels::NumberText(negBin ? settings.GetDistParam() : 0.0)}));
  row.Cell(chi, BpNumber(stats.fLagrangeMultDist, BpProcedure::GeneralStat()));
  row.Cell(df, BpNumber(stats.fLagrangeMultDF, BpProcedure::Count()));
  row.Cell(lower, BpNumber(lm.fPValueLower, BpProcedure::Significance()));
  row.Cell(upper, BpNumber(lm.fPValueUpper, BpProcedure::Significance()));
  // A score test without direction reports its one p-value as two-sided.
  const double nonDirectional = MCMV::IsMissing(lm.fPValueTwoSided) ? stats.fLagrangeMultSig : lm.fPValueTwoSided;
  // When fPValueTwoSided is missing, the overall fLagrangeMultSig fills this cell, so the cell is
  // never left empty just because the two-sided value was not stored.
  row.Cell(twoSided, BpNumber(nonDirectional, BpProcedure::Significance()));
  return &table;
}

} // namespace KVLTableLagrange
