/*
 * Lays out the estimated marginal means of each request. Make walks the requests, asks the
 * component for each result, opens a heading and issues the request's warnings. It then adds the
 * estimation coefficients, the estimates and, when a factor is compared, the pairwise or contrast
 * tables. Every table builder reads the same KVLEmmeansView, which bundles the procedure, heading,
 * context, result and request. AddCellDimensions gives the cell keys in fvCells order, and this
 * order ties row i of the L matrix to the estimates of cell i.
 */
#include "frontend/emmeans/KVLTableEmmeans.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "engine/IQVRAlgorithm.h"
#include "engine/settings/QVRSettings.h"
#include "frontend/tables/KVLTableLabels.h"
#include "frontend/command/KVLValidSpecs.h"
#include "frontend/emmeans/KVLEmmeansView.h"
#include "host/procedure/output/BpPivotTable.h"

namespace {

// The levels of the request's factor f that have a cell, in code order.
std::vector<int32_t> CellLevels(const QVREmmeansResult& result, size_t f) {
  std::vector<int32_t> levels;
  for (const QVREmmeansStats& cell : result.fvCells) levels.push_back(cell.fvCategories[f]);
  // Sorting and removing duplicates keeps each level code once. Cells with codes 3, 1, 3, 2 give
  // 1, 2, 3, which is also the order of the categories.
  std::sort(levels.begin(), levels.end());
  levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
  return levels;
}

// One dimension per factor of the request (levels as value labels), or a
// dimension "Value" with the single category "Grand Mean"; for each cell its
// categories.
std::vector<std::vector<const BpCategory*>> AddCellDimensions(BpPivotTable& table, const KVLEmmeansView& view,
                                                              BpPlace place) {
  const QVREmmeansResult& result = view.fResult;
  const std::vector<int32_t>& factors = view.Spec().fvFactors;
  // There is one key per cell, in fvCells order. Keys are filled one factor at a time, so entry f
  // of a key is factor f's category.
  std::vector<std::vector<const BpCategory*>> cells(result.fvCells.size());
  // With no factors, every cell shares the single "Grand Mean" category.
  if (factors.empty()) {
    const BpCategory& grand = table.Dimension("Value", place).Category("Grand Mean");
    for (auto& c : cells) c.push_back(&grand);
    return cells;
  }
  for (size_t f = 0; f < factors.size(); ++f) {
    BpDimension& dimension = table.Dimension(view.fContext.fLabels.GetVariableText(factors[f]), place);
    std::map<int32_t, const BpCategory*> byLevel;
    for (const int32_t level : CellLevels(result, f)) {
      byLevel[level] = &dimension.Category(view.fContext.fLabels.GetCategoryCell(factors[f], level));
    }
    // Every cell's code is in byLevel, because CellLevels was built from these same cells.
    for (size_t i = 0; i < cells.size(); ++i) cells[i].push_back(byLevel[result.fvCells[i].fvCategories[f]]);
  }
  return cells;
}

void MakeEstimationCoefficients(const KVLEmmeansView& view) {
  const KVLTableContext& context = view.fContext;
  // The table is shown only under PRINT LMATRIX and when the model has parameters.
  if (!context.Prints(KVLPrintOption::LMatrix) || context.GetNParameters() == 0) return;
  BpPivotTable& table = view.fHeading.PivotTable("EstimationCoefficients", "Estimation Coefficients");
  table.Note(context.ModelNote());
  BpDimension& rows = table.Dimension("Parameter", BpPlace::Row);
  // The predicate accepts every parameter, so parameters[j] lines up with column j of the L
  // matrix.
  const std::vector<BpCategory*> parameters = context.AddParameters(rows, [](int) { return true; });
  const std::vector<std::vector<const BpCategory*>> cells = AddCellDimensions(table, view, BpPlace::Column);
  const MCRectMatrix& l = view.fResult.fLMatrix;
  for (size_t i = 0; i < cells.size(); ++i) {
    for (int j = 0; j < context.GetNParameters(); ++j) {
      std::vector<const BpCategory*> at = cells[i];
      at.push_back(parameters[static_cast<size_t>(j)]);
      // Row i of the L matrix belongs to cell i, and column j belongs to parameter j.
      table.Cell(at, BpNumber(l.GetElem(static_cast<int>(i), j), BpProcedure::CountOrCoefficent()));
    }
  }
}

// "Covariates in model [%1=%2:, ^1=^2:]1": each covariate of the model with
// the value it is held at (the split form leads with the split values).
void CovariateCaption(BpPivotTable& table, const KVLEmmeansView& view) {
  const QVR::QVRSettings& settings = view.fContext.fSettings;
  // There is no caption without covariates.
  if (settings.GetCovariates().empty()) return;
  std::vector<std::vector<std::string>> values;
  for (const int32_t column : settings.GetCovariates()) {
    // A covariate with no value in the spec shows as missing. If a column appears more than once
    // in fvCovariates, the last pair wins.
    double value = MCMV::gMissingValue;
    for (const auto& [c, v] : view.Spec().fvCovariates) {
      if (c == column) value = v;
    }
    values.push_back({view.Name(column), BpProcedure::Mean().Format(value)});
  }
  const std::vector<BpSplitValue>& split = view.fProcedure.GetSplit();
  if (split.empty()) {
    table.Caption(BpString("Covariates in model [%1=%2:, ^1=^2:]1", {TextArgument::List(values)}));
  } else {
    // The split form puts the split values first as ^1 and the covariate list second as ^2.
    table.Caption(BpString("Split [%1 = %2:,^1 = ^2:]1...Covariates in model [%1=%2:, ^1=^2:]2",
                           {SplitListArgument(split), TextArgument::List(values)}));
  }
}

void MakeEstimates(const KVLEmmeansView& view) {
  BpPivotTable& table = view.fHeading.PivotTable("Estimates", "Estimates");
  table.Note(view.fContext.ModelNote());
  const std::vector<std::vector<const BpCategory*>> cells = AddCellDimensions(table, view, BpPlace::Row);
  BpDimension& statistics = table.Dimension("Statistics", BpPlace::Column);
  const BpCategory& mean = statistics.Category("Mean");
  const BpCategory& se = statistics.Category("Std. Error");
  BpGroup& interval = statistics.Group(view.IntervalLabel(false));
  const BpCategory& lower = interval.Category("Lower");
  const BpCategory& upper = interval.Category("Upper");
  // Takes the key by value, so each call adds its statistic's category to a fresh copy of the cell
  // key.
  const auto set = [&table](std::vector<const BpCategory*> at, const BpCategory& column, double value) {
    at.push_back(&column);
    table.Cell(at, BpNumber(value, BpProcedure::Mean()));
  };
  for (size_t i = 0; i < cells.size(); ++i) {
    const QVREmmeansStats& cell = view.fResult.fvCells[i];
    set(cells[i], mean, cell.fMean);
    set(cells[i], se, cell.fStdError);
    set(cells[i], lower, cell.fLower);
    set(cells[i], upper, cell.fUpper);
  }
  // The caption is added after all cells are filled.
  CovariateCaption(table, view);
}

BpHeading& MakeHeading(BpProcedure& procedure, const KVLTableContext& context, const QVREmmeansResult& result,
                       int nRequests) {
  std::vector<std::vector<std::string>> names;
  for (const int32_t column : result.fSpec.fvFactors) names.push_back({context.fLabels.GetName(column)});
  // A request with no factors is headed by the translated "Grand Mean" instead of factor names.
  if (names.empty()) names.push_back({procedure.Text(BpString("Grand Mean"))});
  // The request number appears only when the command has more than one request.
  if (nRequests == 1) {
    return procedure.Heading(BpString("Estimated Marginal Means [%1:* ^1:]1", {TextArgument::List(names)}));
  }
  return procedure.Heading(BpString("Estimated Marginal Means ^1 [%1:* ^1:]2",
                                    {std::to_string(result.fIndex + 1), TextArgument::List(names)}));
}

} // namespace

std::string KVLEmmeansView::Name(int column) const { return fContext.fLabels.GetName(column); }

// With CILEVEL 95 this gives 1 − 0.95 = 0.05.
double KVLEmmeansView::Alpha() const { return 1.0 - fContext.fSpecs.GetCILevel() / 100.0; }

BpString KVLEmmeansView::IntervalLabel(bool difference) const {
  const std::string level = KVLTableLabels::PercentText(fContext.fSpecs.GetCILevel());
  return BpString(difference ? "^1 Wald Confidence Interval for Difference" : "^1 Wald Confidence Interval", {level});
}

namespace KVLTableEmmeans {

void Make(BpProcedure& procedure, const KVLTableContext& context, const IQVRAlgorithm& component) {
  const std::vector<KVLEmmeansRequest>& requests = context.fSpecs.GetEmmeans();
  const int n = static_cast<int>(requests.size());
  // Stops at the smaller of the command's request count and the settings' request count.
  for (int i = 0; i < n && i < context.fSettings.GetNEmmeans(); ++i) {
    const QVREmmeansResult* result = component.GetEmmeans(i);
    // A request without a result gets no heading and no tables.
    if (result == nullptr) continue;
    BpHeading& heading = MakeHeading(procedure, context, *result, n);
    const KVLEmmeansView view{procedure, heading, context, *result, requests[static_cast<size_t>(i)]};
    // Warnings come under the heading before any table, and they are issued even when the request
    // has no cells.
    KVLEmmeansTables::IssueWarnings(view);
    // A request with no cells keeps only its heading and warnings.
    if (result->fvCells.empty()) continue;
    MakeEstimationCoefficients(view);
    MakeEstimates(view);
    // Without a compared factor, only the coefficients and estimates are shown.
    if (result->fCompareSlot < 0) continue;
    if (result->fSpec.fContrastType == QVR::ContrastType::Pairwise) {
      KVLEmmeansTables::MakePairwise(view);
    } else if (!result->fvBlocks.empty()) {
      KVLEmmeansTables::MakeContrasts(view);
    }
  }
}

} // namespace KVLTableEmmeans
