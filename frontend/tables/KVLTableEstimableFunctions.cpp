/*
 * Builds the transposed estimable-function tables, where each row of an L matrix becomes one table
 * column whose cells are that row's coefficients over the parameter rows. MakeGeneral takes the
 * single general matrix and labels its columns by the positions of the non-redundant parameters.
 * MakeType walks the effect tests' per-term L matrices, warns about each term whose matrix has no
 * rows, and groups the remaining columns by term. Both use NewTable for the notes and dimensions,
 * so the parameter rows exist before FillColumn writes any cell.
 */
#include "frontend/tables/KVLTableEstimableFunctions.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/settings/QVRSettings.h"
#include "frontend/tables/KVLTableContext.h"
#include "frontend/tables/KVLTableLabels.h"
#include "host/math/MCBitSet.h"
#include "host/math/MCRectMatrix.h"
#include "host/procedure/output/BpComposite.h"
#include "host/procedure/output/BpError.h"
#include "host/procedure/output/BpPivotTable.h"
#include "host/procedure/output/BpProcedure.h"
#include "inference/QVRModelTestStats.h"

namespace KVLTableEstimableFunctions {
namespace {

// Verbatim keeps the label out of translation; index 3 gives "L3".
BpString ContrastLabel(int parameterIndex1Based) {
  return BpString::Verbatim("L" + std::to_string(parameterIndex1Based));
}

BpPivotTable& NewTable(BpProcedure& procedure, const KVLTableContext& context, const char* id, const char* title,
                       BpDimension*& rows, BpDimension*& cols, std::vector<BpCategory*>& parameterRows) {
  BpPivotTable& table = procedure.PivotTable(id, title);
  table.Note(context.ModelNote());
  table.Note(BpAnnotation("Display matrix is transpose of the ^1 matrix", {"L"}));
  rows = &table.Dimension("Parameter", BpPlace::Row);
  cols = &table.Dimension("Contrast", BpPlace::Column);
  // The predicate accepts every index, so parameterRows holds one category per parameter in
  // parameter order, which lets FillColumn use position j as the matrix column.
  parameterRows = context.AddParameters(*rows, [](int) { return true; });
  return table;
}

// Column `column` of the table holds row `r` of `l` (coefficients over the parameters).
void FillColumn(const std::vector<BpCategory*>& parameterRows, BpCategory& column, const MCRectMatrix& l, int r) {
  // `l` needs at least parameterRows.size() columns, because column j of row r goes to parameter
  // row j.
  for (size_t j = 0; j < parameterRows.size(); ++j) {
    parameterRows[j]->Cell(column, BpNumber(l.GetElem(r, static_cast<int>(j)), BpProcedure::CountOrCoefficent()));
  }
}

void WarnZeroDF(const BpProcedure& procedure, const char* type, const std::string& term) {
  // Without split variables the short warning is used; otherwise the split form also lists the
  // current split's values through SplitList.
  if (procedure.GetSplit().empty()) {
    BpError(procedure, MessageLevel::Warning)
        .Show(BpComposite("Type ^1 EF for ^2 has zero df").Add(type).Add(term).Finish());
  } else {
    BpError(procedure, MessageLevel::Warning)
        .Show(BpComposite("Type ^1 EF for ^2 has zero df in split [%1 = %2:,^1 = ^2:]3")
                  .Add(type)
                  .Add(term)
                  .SplitList(procedure.GetSplit())
                  .Finish());
  }
}

} // namespace

BpPivotTable* MakeGeneral(BpProcedure& procedure, const KVLTableContext& context, const MCRectMatrix& gef,
                          const MCBitSet& nonRedundant) {
  // There is no table when GEF was not requested, the matrix is empty, or the model has no
  // parameters.
  if (!context.Prints(KVLPrintOption::GEF) || gef.GetNRows() == 0 || context.GetNParameters() == 0) return nullptr;
  // Row r of the general function belongs to the r-th non-redundant parameter.
  std::vector<int> positions;
  nonRedundant.InRangeS(0, context.GetNParameters(), positions);
  BpDimension* rows = nullptr;
  BpDimension* cols = nullptr;
  std::vector<BpCategory*> parameterRows;
  BpPivotTable& table =
      NewTable(procedure, context, "GeneralEstimableFunction", "General Estimable Function", rows, cols, parameterRows);
  for (int r = 0; r < gef.GetNRows(); ++r) {
    // The label is the parameter's 0-based position plus one. If positions holds 0, 2 and 3, gef
    // row 1 becomes "L3". Rows beyond the list fall back to r + 1.
    const int label = r < static_cast<int>(positions.size()) ? positions[static_cast<size_t>(r)] + 1 : r + 1;
    FillColumn(parameterRows, cols->Category(ContrastLabel(label)), gef, r);
  }
  return &table;
}

BpPivotTable* MakeType(BpProcedure& procedure, const KVLTableContext& context, const QVRModelTestStats* stats,
                       bool typeIII) {
  // Null when LMATRIX was not requested, the effect tests produced no statistics, or the model has
  // no parameters.
  if (!context.Prints(KVLPrintOption::LMatrix) || stats == nullptr || context.GetNParameters() == 0) return nullptr;
  const QVR::QVRSettings& settings = context.fSettings;
  std::vector<std::string> terms = KVLTableLabels::ModelTerms(settings, context.fLabels);
  const int nEffects = settings.GetNModelEffects();
  // ModelTerms puts "(Intercept)" or "(Threshold)" in front of the effects when present. With 2
  // effects and an intercept, terms has 3 entries, so a leading constant is detected.
  const bool hasConstant = static_cast<int>(terms.size()) > nEffects;
  const bool constantTested = hasConstant && stats->GetConstant() != nullptr;
  // When there is a constant but it was not tested, its name is dropped so that terms[t] lines up
  // with results[t].
  if (hasConstant && !constantTested) terms.erase(terms.begin());
  const char* type = typeIII ? "III" : "I";
  const std::vector<const QVREffectTestResult*> results = stats->GetTerms();
  // Capping at the shorter list keeps both terms[t] and results[t] in range.
  const size_t nTerms = std::min(results.size(), terms.size());

  bool anyRows = false;
  for (const QVREffectTestResult* result : results) anyRows = anyRows || result->fL.GetNRows() > 0;
  // The zero-df warnings are issued before the null check below, so they appear even when no table
  // is built.
  for (size_t t = 0; t < nTerms; ++t) {
    if (results[t]->fL.GetNRows() == 0) WarnZeroDF(procedure, type, terms[t]);
  }
  if (!anyRows) return nullptr;

  BpDimension* rows = nullptr;
  BpDimension* cols = nullptr;
  std::vector<BpCategory*> parameterRows;
  BpPivotTable& table =
      NewTable(procedure, context, "TypeIOrIIIEstimableFunctions",
               typeIII ? "Type III Estimable Functions" : "Type I Estimable Functions", rows, cols, parameterRows);
  for (size_t t = 0; t < nTerms; ++t) {
    const MCRectMatrix& l = results[t]->fL;
    if (l.GetNRows() == 0) continue;
    // After the erase above, a constant can only remain at position 0, and only when it was
    // tested.
    const bool constant = constantTested && t == 0;
    // The constant's name is a catalogue key and is translated; effect names are data and are
    // shown verbatim.
    BpGroup& group = cols->Group(constant ? BpString(terms[t]) : BpString::Verbatim(terms[t]));
    const std::vector<int32_t>& indices = results[t]->fvRowIndices;
    for (int r = 0; r < l.GetNRows(); ++r) {
      // Row indices from the test result are used as stored, with no + 1; r + 1 is used only when
      // the index list is short.
      const int label = r < static_cast<int>(indices.size()) ? indices[static_cast<size_t>(r)] : r + 1;
      FillColumn(parameterRows, group.Category(ContrastLabel(label)), l, r);
    }
  }
  return &table;
}

} // namespace KVLTableEstimableFunctions
