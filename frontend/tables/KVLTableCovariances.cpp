/*
 * Builds the covariance and correlation tables of the parameter estimates, each shown only under
 * its own PRINT option. Both go through Square, which lays the same parameter categories along
 * rows and columns, leaves out redundant parameters and copies the matrix elements of the kept
 * pairs.
 */
#include "frontend/tables/KVLTableCovariances.h"

#include <string_view>
#include <vector>

#include "frontend/tables/KVLTableContext.h"
#include "host/math/MCSymMatrix.h"
#include "host/procedure/output/BpPivotTable.h"
#include "host/procedure/output/BpProcedure.h"
#include "inference/QVROutputStats.h"

namespace KVLTableCovariances {
namespace {

BpPivotTable* Square(BpProcedure& procedure, const KVLTableContext& context, const QVROutputStats& stats,
                     const MCSymMatrix& matrix, std::string_view id, const char* title, const BpFormatSpec& format) {
  const int p = context.GetNParameters();
  // No table when there are no parameters or the matrix has fewer rows than parameters, which
  // keeps GetElem within the matrix.
  if (matrix.GetNRows() < p || p == 0) return nullptr;
  // An empty redundancy set keeps every parameter.
  auto nonRedundant = [&stats](int j) { return stats.fRedundancy.Size() == 0 || stats.fRedundancy.IsIn(j); };

  BpPivotTable& table = procedure.PivotTable(id, title);
  table.Note(context.ModelNote());
  BpDimension& rows = table.Dimension("Parameter", BpPlace::Row);
  BpDimension& cols = table.Dimension("Parameter2", BpPlace::Column);
  // Rows and columns use the same filter, so a parameter is left out of both or of neither.
  const std::vector<BpCategory*> rowCats = context.AddParameters(rows, nonRedundant);
  const std::vector<BpCategory*> colCats = context.AddParameters(cols, nonRedundant);
  bool anyRedundant = false;
  for (int i = 0; i < p; ++i) {
    BpCategory* row = rowCats[static_cast<size_t>(i)];
    // A null row marks a redundant parameter, which adds the extra footnote after the loop.
    if (row == nullptr) {
      anyRedundant = true;
      continue;
    }
    for (int j = 0; j < p; ++j) {
      if (colCats[static_cast<size_t>(j)] != nullptr) {
        // Indexed by parameter numbers i and j, so matrix positions follow the full parameter list
        // even when some parameters are left out.
        row->Cell(*colCats[static_cast<size_t>(j)], BpNumber(matrix.GetElem(i, j), format));
      }
    }
  }
  if (anyRedundant) table.Note("Parameter estimates was redundant");
  return &table;
}

} // namespace

BpPivotTable* MakeCovariances(BpProcedure& procedure, const KVLTableContext& context, const QVROutputStats& stats) {
  if (!context.Prints(KVLPrintOption::CovB)) return nullptr;
  return Square(procedure, context, stats, stats.fCovariance, "CovariancesOfParameterEstimates",
                "Covariances of Parameter Estimates", BpProcedure::CoefficientVar());
}

BpPivotTable* MakeCorrelations(BpProcedure& procedure, const KVLTableContext& context, const QVROutputStats& stats) {
  if (!context.Prints(KVLPrintOption::CorB)) return nullptr;
  return Square(procedure, context, stats, stats.fCorrelation, "CorrelationsOfParameterEstimates",
                "Correlations of Parameter Estimates", BpProcedure::Correlation());
}

} // namespace KVLTableCovariances
