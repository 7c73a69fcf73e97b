/*
 * Builds the columns an iteration-history table shares and fills them row by row. The constructor
 * footnotes the table and scans all rows for invalid cases. AddColumns then makes the categories
 * and keeps a pointer to each. Fill writes cells only into columns whose pointers AddColumns set,
 * so AddColumns must run before Fill.
 */
#include "frontend/tables/KVLHistoryColumns.h"

#include <algorithm>

#include "engine/settings/QVRSettings.h"
#include "frontend/tables/KVLIterationData.h"
#include "frontend/tables/KVLTableContext.h"
#include "frontend/tables/KVLTableLabels.h"
#include "host/math/MCBitSet.h"
#include "host/procedure/output/BpPivotTable.h"
#include "host/procedure/output/BpProcedure.h"

KVLHistoryColumns::KVLHistoryColumns(const KVLTableContext& context, BpPivotTable& table,
                                     const std::vector<KVLIterationRow>& rows, const MCBitSet& nonRedundant)
    : fContext(context), fNonRedundant(nonRedundant) {
  // An empty set means every parameter is shown, so no parameter counts as redundant then.
  bool anyRedundant = false;
  for (int j = 0; j < context.GetNParameters(); ++j)
    anyRedundant = anyRedundant || (nonRedundant.Size() > 0 && !nonRedundant.IsIn(j));
  table.Note(anyRedundant ? context.ModelNoteRedundant() : context.ModelNote());
  // Decided over all rows at once, so once any iteration met invalid cases the column appears for
  // every row.
  fbAnyInvalid = std::any_of(rows.begin(), rows.end(), [](const KVLIterationRow& r) { return r.badCases > 0; });
}

void KVLHistoryColumns::AddColumns(BpProcedure& procedure, BpGroup& columns) {
  const QVR::QVRSettings& settings = fContext.fSettings;
  // The estimating equations of a GEE model have no likelihood to show.
  if (!settings.IsGEE()) {
    fpLogLikelihood = &columns.Category("Log Likelihood");
    fpLogLikelihood->Note(settings.GetLLFuncType() == QVR::LogLikeType::Full
                              ? "The full log likelihood function is displayed."
                              : "The kernel of the log likelihood function is displayed.");
  }
  const MCBitSet& nonRedundant = fNonRedundant;
  fvParameters =
      fContext.AddParameters(columns, [&nonRedundant](int j) { return nonRedundant.Size() == 0 || nonRedundant.IsIn(j); });
  // "(Scale)" is made only when the scale is estimated by maximum likelihood.
  if (settings.GetScaleType() == QVR::ScaleType::MLE) fpScale = &columns.Category("(Scale)");
  if (settings.GetDistType() == QVR::DistributionType::NegativeBinomial &&
      settings.GetDistParamType() == QVR::DistParamType::MLE && !settings.IsGEE()) {
    fpK = &columns.Category("(Negative binomial)");
  }
  if (fbAnyInvalid) {
    fpInvalid = &columns.Category("Number of Invalid Cases");
    fpInvalid->Note(BpAnnotation("Cases invalid for ^1 link function ...",
                                 {procedure.Text(KVLTableLabels::LinkName(settings.GetLinkType(),
                                                                          settings.GetLinkParam()))}));
  }
}

void KVLHistoryColumns::Fill(BpCategory& row, const KVLIterationRow& it) const {
  const BpFormatSpec coefficient = BpProcedure::Coefficient();
  if (fpLogLikelihood != nullptr) row.Cell(*fpLogLikelihood, BpNumber(it.loglike, BpProcedure::GeneralStat()));
  for (size_t j = 0; j < fvParameters.size(); ++j) {
    if (fvParameters[j] == nullptr) continue;
    // A row with fewer estimates than parameters shows missing for the parameters it lacks.
    const double value = j < it.paramEstim.size() ? it.paramEstim[j] : MCMV::gMissingValue;
    row.Cell(*fvParameters[j], BpNumber(value, coefficient));
  }
  if (fpScale != nullptr) row.Cell(*fpScale, BpNumber(it.scale, coefficient));
  if (fpK != nullptr) row.Cell(*fpK, BpNumber(it.distParameter, coefficient));
  if (fpInvalid != nullptr) row.Cell(*fpInvalid, BpNumber(it.badCases, BpProcedure::Count()));
}
