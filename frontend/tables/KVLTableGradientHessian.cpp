/*
 * Builds the gradient and Hessian table from the fit statistics. Make first gathers a list of
 * entries: each non-redundant parameter, plus the extra position p when an ancillary parameter is
 * estimated. It then fills one gradient cell for each entry and one Hessian cell for each pair of
 * entries. Rows and Hessian columns come from the same list, so the block is square and in the
 * same order both ways.
 */
#include "frontend/tables/KVLTableGradientHessian.h"

#include <vector>

#include "engine/settings/QVRSettings.h"
#include "frontend/tables/KVLTableContext.h"
#include "host/procedure/output/BpPivotTable.h"
#include "host/procedure/output/BpProcedure.h"
#include "inference/QVROutputStats.h"

namespace KVLTableGradientHessian {
namespace {

// The rows of the table: parameter positions in the gradient and Hessian,
// with the extra position p for log φ or log k.
struct Entry {
  // An index into both the gradient vector and the Hessian; p stands for the ancillary parameter.
  int fPosition;
  BpCategory* fpRow;
  BpCategory* fpColumn;
};

// A scale estimated by maximum likelihood takes precedence over k. When neither applies, null
// means there is no ancillary row.
const char* AncillaryLabel(const QVR::QVRSettings& settings) {
  if (settings.GetScaleType() == QVR::ScaleType::MLE) return "ln(Scale)";
  if (settings.GetDistType() == QVR::DistributionType::NegativeBinomial &&
      settings.GetDistParamType() == QVR::DistParamType::MLE) {
    return "ln(Negative binomial)";
  }
  return nullptr;
}

} // namespace

BpPivotTable* Make(BpProcedure& procedure, const KVLTableContext& context, const QVROutputStats& stats) {
  if (!context.Prints(KVLPrintOption::History) || stats.fpHessianMatrix == nullptr) return nullptr;
  const MCSymMatrix& hessian = *stats.fpHessianMatrix;
  const int p = context.GetNParameters();
  // An empty redundancy set means every parameter counts as non-redundant.
  auto nonRedundant = [&stats](int j) { return stats.fRedundancy.Size() == 0 || stats.fRedundancy.IsIn(j); };
  const char* ancillary = AncillaryLabel(context.fSettings);

  BpPivotTable& table = procedure.PivotTable("GradientVectorAndHessianMatrix", "Gradient Vector and Hessian Matrix");
  table.Note(context.ModelNote());
  table.Note(context.fSettings.IsGEE()
                 ? "The last evaluation of the generalized gradient and Hessian matrix are displayed."
                 : "The last evaluation of the gradient vector and Hessian matrix are displayed.");
  BpDimension& rows = table.Dimension("Parameter", BpPlace::Row);
  BpDimension& cols = table.Dimension("Contents", BpPlace::Column);
  BpCategory& gradient = cols.Category("Gradient Vector");
  BpGroup& hessianGroup = cols.Group("Hessian Matrix");

  const std::vector<BpCategory*> rowCats = context.AddParameters(rows, nonRedundant);
  const std::vector<BpCategory*> colCats = context.AddParameters(hessianGroup, nonRedundant);
  std::vector<Entry> entries;
  bool anyRedundant = false;
  for (int j = 0; j < p; ++j) {
    // AddParameters leaves a null category for an excluded index, and rowCats and colCats are
    // indexed up to p.
    if (rowCats[static_cast<size_t>(j)] != nullptr) {
      entries.push_back({j, rowCats[static_cast<size_t>(j)], colCats[static_cast<size_t>(j)]});
    } else {
      anyRedundant = true;
    }
  }
  // The ancillary row is added only when the Hessian actually has a row beyond the p parameters.
  if (ancillary != nullptr && hessian.GetNRows() > p) {
    entries.push_back({p, &rows.Category(ancillary), &hessianGroup.Category(ancillary)});
  }
  if (anyRedundant) table.Note("Redundant parameters are not displayed.");

  const BpFormatSpec format = BpProcedure::Coefficient();
  for (const Entry& row : entries) {
    // When the gradient is shorter than the position, the cell shows the missing value.
    const double g = row.fPosition < static_cast<int>(stats.fGradientVector.size())
                         ? stats.fGradientVector[static_cast<size_t>(row.fPosition)]
                         : MCMV::gMissingValue;
    row.fpRow->Cell(gradient, BpNumber(g, format));
    for (const Entry& column : entries) {
      // Cells are taken by matrix position, not by table order, so skipped parameters leave no
      // gaps.
      row.fpRow->Cell(*column.fpColumn, BpNumber(hessian.GetElem(row.fPosition, column.fPosition), format));
    }
  }
  return &table;
}

} // namespace KVLTableGradientHessian
