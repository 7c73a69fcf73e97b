/*
 * Builds the working-correlation pivot table from a fit's results. Footnotes follow the settings'
 * structure, the ridge and none-estimated flags, and the multinomial case. A row axis and a column
 * axis are then built the same way, and every cell is filled from R in axis order. Both axes list
 * positions in order, each split into J′ cumulative categories when the multinomial has more than
 * one, so axis index k·J′ + c matches row k·J′ + c of R. Pairs of positions marked in the
 * unestimated matrix show a missing value with a cell note instead of their element.
 */
#include "frontend/tables/KVLTableWorkingCorrelation.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/settings/QVRSettings.h"
#include "frontend/tables/KVLTableContext.h"
#include "frontend/tables/KVLTableLabels.h"
#include "component/GEEResults.h"
#include "host/procedure/output/BpPivotTable.h"
#include "host/procedure/output/BpProcedure.h"
#include "host/math/MCMV.h"
#include "host/procedure/output/BpSplitValue.h"

namespace KVLTableWorkingCorrelation {
namespace {

// "[ a = 1* b = 2 ]" for position k, or its number.
std::string MeasurementLabel(const KVLTableContext& context, const GEEResults& results, int32_t k) {
  const std::vector<int32_t>& columns = context.fSettings.GetWithinSubjects();
  // Falls back to the one-based position number when there are no within-subject variables or
  // position k has no stored combination; k = 2 gives "3".
  if (columns.empty() || k >= static_cast<int32_t>(results.fvCombinations.size())) return std::to_string(k + 1);
  const std::vector<int32_t>& codes = results.fvCombinations[static_cast<size_t>(k)];
  std::string label = "[ ";
  // Stops at the shorter of the variable list and the combination's codes; each term after the
  // first is preceded by "* ", which gives "[ a = 1* b = 2 ]".
  for (size_t i = 0; i < columns.size() && i < codes.size(); ++i) {
    if (i > 0) label += "* ";
    label += context.fLabels.GetName(columns[i]) + " = " + context.fLabels.GetCategoryText(columns[i], codes[i]);
  }
  return label + " ]";
}

// One category per row or column of R: the measurements, each split into
// its cumulative categories for the multinomial.
std::vector<BpCategory*> Axis(BpGroup& dimension, const KVLTableContext& context, const GEEResults& results) {
  std::vector<BpCategory*> axis;
  const int32_t jp = results.fNCategoriesPerPosition;
  for (int32_t k = 0; k < results.fNPositions; ++k) {
    const BpString label = BpString::Verbatim(MeasurementLabel(context, results, k));
    // With at most one category per position, each measurement is a single category and the axis
    // index equals the position.
    if (jp <= 1) {
      axis.push_back(&dimension.Category(label));
      continue;
    }
    BpGroup& group = dimension.Group(label);
    // The thresholds lead the parameters: the label of threshold c names
    // its cumulative category.
    for (int32_t c = 0; c < jp; ++c) axis.push_back(&group.Category(context.ParameterLabel(c)));
  }
  return axis;
}

} // namespace

BpPivotTable* Make(BpProcedure& procedure, const KVLTableContext& context, const GEEResults* results) {
  if (!context.Prints(KVLPrintOption::WorkingCorr) || results == nullptr) return nullptr;
  const MCSymMatrix& r = results->fWorkingCorrelation;
  // R must be present and of the order the results declare; otherwise the axes built below would
  // not line up with its rows.
  if (r.GetNRows() == 0 || r.GetNRows() != results->fCorrelationDimension) return nullptr;
  const QVR::QVRSettings& settings = context.fSettings;

  BpPivotTable& table = procedure.PivotTable("WorkingCorrelationMatrix", "Working Correlation Matrix");
  table.Note(context.ModelNote());
  using W = QVR::WorkCorrType;
  if (settings.GetWorkCorrType() == W::AR1) {
    table.Note(BpAnnotation("Equally spaced measurements for type ^1...", {procedure.Text(BpString("AR(^1)", {"1"}))}));
  } else if (settings.GetWorkCorrType() == W::MDependent) {
    const std::string m = std::to_string(static_cast<int>(settings.GetMDependent()));
    table.Note(BpAnnotation("Equally spaced measurements for type ^1...", {procedure.Text(BpString("^1-dependent", {m}))}));
  }
  if (results->fbRidgeAdded) {
    // Without split variables the ridge note has no split list to name.
    if (procedure.GetSplit().empty()) {
      table.Note("Ridge value added ...");
    } else {
      table.Note(BpAnnotation("Ridge value added for split [%1 = %2:,^1 = ^2:]2 ...",
                              {SplitListArgument(procedure.GetSplit())}));
    }
  }
  // Correlations without a pair of measurements to estimate them were taken
  // as 0 in the fit; the table leaves them empty and says why.
  if (results->fbNoneEstimated) {
    table.Note(
        "No correlation could be estimated: no subject has a pair of measurements that the structure uses. The "
        "measurements were taken as independent (identity working correlation).");
  }
  if (results->fNCategoriesPerPosition > 1) {
    table.Note("Diagonal blocks differ ...");
    table.Note(BpAnnotation("Dependent name ^1 ...", {context.fLabels.GetName(settings.GetDepIndex())}));
  }
  BpDimension& rows = table.Dimension("Measurement", BpPlace::Row);
  BpDimension& cols = table.Dimension("Measurement2", BpPlace::Column);
  const std::vector<BpCategory*> rowAxis = Axis(rows, context, *results);
  const std::vector<BpCategory*> colAxis = Axis(cols, context, *results);
  const BpFormatSpec format = BpProcedure::Coefficient();
  // Clamped to 1 so the division below works even when the results hold zero or one category per
  // position.
  const int32_t jp = std::max<int32_t>(1, results->fNCategoriesPerPosition);
  const MCSymMatrix& unestimated = results->fUnestimated;
  for (size_t j = 0; j < rowAxis.size(); ++j) {
    for (size_t k = 0; k < colAxis.size(); ++k) {
      // Element (j, k) belongs to the pair of positions (j / J′, k / J′).
      const int pj = static_cast<int>(j) / jp;
      const int pk = static_cast<int>(k) / jp;
      // Only off-diagonal pairs inside the unestimated matrix are blanked, and diagonal blocks are
      // always printed. With jp = 2, element (3, 0) belongs to pair (1, 0) and is blanked when
      // that pair is marked.
      if (pj != pk && pj < unestimated.GetNRows() && pk < unestimated.GetNRows() &&
          unestimated.GetElem(pj, pk) != 0.0) {
        rowAxis[j]->Cell(*colAxis[k], BpNumber(MCMV::gMissingValue, format));
        rowAxis[j]->CellNote(*colAxis[k],
                             "Not estimated: no subject has the pair of measurements that estimates this "
                             "correlation; 0 was used in the fit.");
        continue;
      }
      // Every other element comes straight from R, which as a symmetric matrix gives the same
      // value for (j, k) and (k, j).
      rowAxis[j]->Cell(*colAxis[k], BpNumber(r.GetElem(static_cast<int>(j), static_cast<int>(k)), format));
    }
  }
  return &table;
}

} // namespace KVLTableWorkingCorrelation
